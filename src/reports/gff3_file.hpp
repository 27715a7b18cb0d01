// islands.gff3: the islands of both phases as GFF3 features of type
// genomic_island (SO:0000180) from source tarnevo. A "##sequence-region NAME 1
// LENGTH" line announces each record, in the genome's record order; the
// features follow in the same record order, by start. Coordinates count from 1
// and include both ends, so a feature starts at the island's 0-based start + 1
// and ends where the island's exclusive end is. The score column is the best
// P-value; the attributes are
//   ID=first_1;phase=first;windows=N;best_p=P;gc=0.5123
// and, for a refined island lying in a first-phase one, parent_first=first_2.
// Record names and attribute values are percent-encoded as GFF3 requires.
#pragma once

#include <string>
#include <string_view>

#include "results/genome_results.hpp"

namespace tarnevo {

// A sequence id for column 1: every byte outside a-z A-Z 0-9 . : ^ * $ @ ! + _
// ? - | becomes %XX (upper-case hexadecimal), and so does a leading '>'.
std::string escapeGffSeqid(std::string_view name);

// An attribute value: ; = & , % tab and control characters become %XX.
std::string escapeGffAttribute(std::string_view value);

std::string islandsGff3Text(const GenomeResults& results);


}  // namespace tarnevo
