/*
 * Measures base composition, finds records by name, and numbers and classifies islands for the
 * results model. The G+C track cuts the letters into bins and measures each by the same counting
 * that serves whole records. Island numbering and the contig edge test both rely on recordIndex,
 * which throws for a record that is not in the results. numberIslands rewrites the order, ids and
 * parents of the islands, so pointers or ids taken before it no longer hold.
 */
#include "results/genome_results.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "composition/kmer_codes.hpp"
#include "composition/vector_clones.hpp"
#include "core/failure.hpp"

namespace tarnevo {

// One pass without a branch (the bases as composition/kmer_codes.hpp
// classifies them), so the loop runs in vector registers. The sums of a
// stretch of 2^20 letters fit in 32 bits, the vector units' widest cheap lanes.
TARNEVO_VECTOR_CLONES
BaseCounts countBases(std::string_view letters)
{
    BaseCounts counts;
    constexpr std::size_t stretch = std::size_t{1} << 20;
    for (std::size_t from = 0; from < letters.size(); from += stretch) {
        const std::size_t to = std::min(letters.size(), from + stretch);
        std::uint32_t gc = 0;
        std::uint32_t at = 0;
        for (std::size_t i = from; i < to; ++i) {
            const char letter = letters[i];
            // Each comparison adds 0 or 1, so a byte that is no base, such as N, adds to neither
            // sum and bases can be less than the number of letters.
            gc += static_cast<std::uint32_t>(isBaseOfCode(letter, codeOfC)) +
                  static_cast<std::uint32_t>(isBaseOfCode(letter, codeOfG));
            at += static_cast<std::uint32_t>(isBaseOfCode(letter, codeOfA)) +
                  static_cast<std::uint32_t>(isBaseOfCode(letter, codeOfT));
        }
        counts.gc += gc;
        counts.bases += gc + at;
    }
    return counts;
}

double gcFraction(BaseCounts counts)
{
    if (counts.bases == 0) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(counts.gc) / static_cast<double>(counts.bases);
}

namespace {

// (G - C) / (G + C) over the letters, either case; NaN without G or C.
TARNEVO_VECTOR_CLONES
double gcSkew(std::string_view letters)
{
    // Signed, because the difference may be negative: 1 G and 3 C give -0.5.
    std::int64_t g = 0;
    std::int64_t c = 0;
    for (const char letter : letters) {
        g += static_cast<std::int64_t>(isBaseOfCode(letter, codeOfG));
        c += static_cast<std::int64_t>(isBaseOfCode(letter, codeOfC));
    }
    if (g + c == 0) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(g - c) / static_cast<double>(g + c);
}

// Shared letters of two intervals, assuming the same record. Zero when they touch and negative
// when they are apart: 100-200 and 250-300 give -50.
std::int64_t overlap(const IslandResult& a, const IslandResult& b)
{
    return std::min(a.end, b.end) - std::max(a.start, b.start);
}

}  // namespace

std::string_view rnaKindName(RnaKind kind)
{
    switch (kind) {
    case RnaKind::tRNA: return "tRNA";
    case RnaKind::tmRNA: return "tmRNA";
    case RnaKind::rRNA: return "rRNA";
    }
    return "rRNA";
}

std::string_view phaseName(ScanPhase phase)
{
    return phase == ScanPhase::first ? "first" : "refined";
}

double gcFraction(std::string_view letters)
{
    return gcFraction(countBases(letters));
}

GcTrack gcTrack(std::string_view letters, std::int64_t binLetters)
{
    // A bin length of zero or less would keep the loop below from ever reaching the end.
    if (binLetters <= 0) throw Failure("G+C bin length must be positive, got " + std::to_string(binLetters));
    GcTrack track;
    track.binLength = binLetters;
    const auto total = static_cast<std::int64_t>(letters.size());
    // 25 letters in bins of 10 give the starts 0, 10 and 20, the last bin holding 5 letters. Empty
    // letters give no bins. The three vectors grow together, so index i means the same bin in
    // each.
    for (std::int64_t start = 0; start < total; start += binLetters) {
        const std::int64_t length = std::min(binLetters, total - start);
        track.starts.push_back(start);
        const std::string_view bin = letters.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
        track.fractions.push_back(gcFraction(bin));
        track.skews.push_back(gcSkew(bin));
    }
    return track;
}

std::size_t recordIndex(const GenomeResults& results, std::string_view record)
{
    // A linear search that returns the first match, so a repeated name always leads to its first
    // record.
    for (std::size_t i = 0; i < results.records.size(); ++i)
        if (results.records[i].name == record) return i;
    throw Failure("record \"" + std::string(record) + "\" of a result is not among the " +
                  std::to_string(results.records.size()) + " records of genome \"" + results.name + "\"");
}

void numberIslands(GenomeResults& results)
{
    // Every record is looked up here: the sort below compares nothing when
    // there is a single island, and would let an unknown record through.
    for (const IslandResult& island : results.islands) recordIndex(results, island.record);
    auto key = [&](const IslandResult& island) {
        // The record's index, not its name, is compared, so islands follow the order of the
        // sequence file.
        return std::make_tuple(island.phase, recordIndex(results, island.record), island.start, island.end);
    };
    std::stable_sort(results.islands.begin(), results.islands.end(),
                     [&](const IslandResult& a, const IslandResult& b) { return key(a) < key(b); });
    int firstCount = 0;
    int refinedCount = 0;
    for (IslandResult& island : results.islands) {
        const int number = island.phase == ScanPhase::first ? ++firstCount : ++refinedCount;
        island.id = std::string(phaseName(island.phase)) + "_" + std::to_string(number);
        // Clears a parent left from an earlier numbering, whose id may now name another island.
        island.parentFirst.clear();
    }
    // A second pass, because the parents' ids must all be assigned first. best starts at 0 and
    // only a larger overlap replaces it, so touching islands do not count and a tie keeps the
    // earlier one: refined 100-200 shares 50 letters with both 50-150 and 150-260, and takes the
    // first.
    for (IslandResult& refined : results.islands) {
        if (refined.phase != ScanPhase::refinement) continue;
        std::int64_t best = 0;
        for (const IslandResult& first : results.islands) {
            if (first.phase != ScanPhase::first || first.record != refined.record) continue;
            const std::int64_t shared = overlap(first, refined);
            if (shared > best) {
                best = shared;
                refined.parentFirst = first.id;
            }
        }
    }
}

ContigEdge contigEdgeOf(const GenomeResults& results, const IslandResult& island)
{
    const std::int64_t length = results.records[recordIndex(results, island.record)].length;
    // With a length of 10000 and a margin of 2500, an island 2000-6000 is at one end, 2000-7500
    // counts as the whole contig and 3000-7000 as neither. A margin of 0 asks the island to reach
    // the very end.
    const bool atStart = island.start <= results.contigEndMargin;
    const bool atEnd = island.end >= length - results.contigEndMargin;
    return atStart && atEnd ? ContigEdge::whole : atStart || atEnd ? ContigEdge::end : ContigEdge::none;
}

std::string_view contigEdgeWord(ContigEdge edge)
{
    return edge == ContigEdge::whole ? "whole_contig" : edge == ContigEdge::end ? "contig_end" : "";
}

}  // namespace tarnevo
