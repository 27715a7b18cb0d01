// GenomeSequence: the bases of a genome as one string. Every letter is one of
// A, C, G, T, a, c, g, t, kept as it stands in the file it came from (upper
// case stays upper case). Positions count from 0. The dialogue's plain genome
// file is read into one by formats/plain_genome_file.
#pragma once

#include <string>

namespace tarnevo {

struct GenomeSequence {
    std::string letters;  // the bases in file order, case kept
    int length() const { return static_cast<int>(letters.size()); }
};

}  // namespace tarnevo
