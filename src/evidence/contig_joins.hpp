// The joins between the contigs of a draft assembly, and how far an island's
// flank reaches across them. An assembler breaks its contigs where the
// assembly graph branches, most often at repeats it cannot place: the
// insertion sequences and transposons that carry the mobility genes of an
// island are such repeats, so a draft tends to cut an island exactly at its
// mobility genes and put them on short contigs of their own. The contigs of a
// de Bruijn graph assembler overlap where they meet by the same letters (k or
// k - 1 of the graph's k-mers, 55 on the drafts measured), and those overlaps
// tell which contig ends the assembly joins; the mobility evidence of an
// island at a contig end then reaches on across them, as it would on the
// finished genome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/sequence_file.hpp"
#include "results/genome_results.hpp"

namespace tarnevo {

// Overlaps of this many letters are looked for; shorter ones meet by chance.
inline constexpr int shortestContigOverlap = 15;
inline constexpr int longestContigOverlap = 151;
// The overlap length is chosen on the first records of a replicon, the
// joins then made at it over all; a replicon of more records than the most is
// not looked at (each record keeps about 600 bytes of its ends meanwhile).
inline constexpr std::size_t overlapSampleRecords = 2000;
inline constexpr std::size_t mostJoinedRecords = 50000;
// An end that meets more ends than this is a repeat the assembly could not
// place (many copies of one insertion sequence end alike): it says nothing of
// which contig comes next, and joining it to every copy would make the joins
// grow as the square of the contigs. It joins none.
inline constexpr std::size_t mostJoinsOfAnEnd = 32;

// The joins of the records of each replicon of several records (replicons:
// per record, the name of its replicon's first record, as
// GenomeResults::replicons), at the one overlap length, from
// shortestContigOverlap to longestContigOverlap, at which most ends of its
// first overlapSampleRecords records meet another record's end letter for
// letter (upper and lower case alike); the shorter length wins a tie. None
// when no length joins two pairs of ends or more there. An
// end never joins its own record, nor any when it meets more than
// mostJoinsOfAnEnd ends.
std::vector<ContigJoin> findContigJoins(const std::vector<SequenceRecord>& records,
                                        const std::vector<std::string>& replicons);

// Letters of other records that the flank of an island reaches across joins:
// written positions [start, end) on record.
struct ReachedStretch {
    std::size_t record = 0;
    std::int64_t start = 0, end = 0;
};

// The stretches that lie within flank letters of the island [start, end) of
// record across the joins: from an end nearer than flank to the island, flank
// less that distance into each record joined there, and on through a record
// shorter than what is left, at most three records deep; each record once,
// by the first way found (the island's own record never). joins sorted as
// findContigJoins returns them; lengths are the records' written lengths.
std::vector<ReachedStretch> reachAcrossJoins(const std::vector<ContigJoin>& joins,
                                             const std::vector<std::int64_t>& lengths, std::size_t record,
                                             std::int64_t start, std::int64_t end, std::int64_t flank);

}  // namespace tarnevo
