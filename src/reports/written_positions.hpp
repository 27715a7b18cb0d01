// The results as the files give them. The engine fills the results model in
// the letter indices of its records (the A, C, G and T letters the reader
// kept); the files give positions in the records as written, which count the
// N runs, IUPAC codes and other bytes the reader skipped, so that every
// position refers to the file the user has. writtenResults makes the one from
// the other, once, after the analysis and before anything is written; the
// dialogue's record files use the same conversions (writtenBounds,
// writtenCentre) on the scan's islands and windows.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "findings/island_list.hpp"
#include "formats/sequence_file.hpp"
#include "results/genome_results.hpp"

namespace tarnevo {

// The results with the positions of the fields the engine fills in letters
// (the windows' bounds and centres, the G+C bins' starts, the RNA genes)
// turned into written
// positions of their records. records holds every record of results.records
// (found by name); a record whose letters are its written positions (no
// skipped runs, as tarnevo report builds its genome) leaves them as they are.
GenomeResults writtenResults(GenomeResults results, const std::vector<SequenceRecord>& records);

// An island's bounds in the record as written. Letter bounds are clamped to
// the record first: a window's half can reach one letter past its end.
std::pair<std::int64_t, std::int64_t> writtenBounds(const SequenceRecord& record, const Island& island);

// A window centre (a letter index and a fraction) as a written position.
double writtenCentre(const SequenceRecord& record, double centre);

}  // namespace tarnevo
