#include "evidence/contig_joins.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace tarnevo {
namespace {

char complementOf(char base)
{
    switch (base) {
        case 'A':
            return 'T';
        case 'C':
            return 'G';
        case 'G':
            return 'C';
        default:
            return 'A';
    }
}

// The letters that leave and enter each end of one record, longestContigOverlap
// at most, in upper case: leaving by the right end, its last letters forwards;
// by the left end, its first letters reverse complemented. Entering at the left
// end, its first letters; at the right end, its last letters reverse
// complemented. So a leaving end and an entering end join at length L when the
// last L letters of the one are the first L of the other.
struct RecordEnds {
    std::string leaveRight, leaveLeft, enterLeft, enterRight;
};

RecordEnds endsOf(const std::string& letters)
{
    const std::size_t n = std::min<std::size_t>(letters.size(), longestContigOverlap);
    std::string first = letters.substr(0, n), last = letters.substr(letters.size() - n);
    for (char& c : first) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : last) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto reverseComplement = [](std::string s) {
        std::reverse(s.begin(), s.end());
        for (char& c : s) c = complementOf(c);
        return s;
    };
    return {last, reverseComplement(first), first, reverseComplement(last)};
}

std::vector<ContigJoin> joinsAtLength(const std::vector<std::size_t>& members,
                                      const std::vector<RecordEnds>& ends, std::size_t length)
{
    std::unordered_map<std::string_view, std::vector<std::pair<std::size_t, bool>>> entering;
    for (const std::size_t r : members) {
        const RecordEnds& e = ends[r];
        if (e.enterLeft.size() < length) continue;
        entering[std::string_view(e.enterLeft).substr(0, length)].push_back({r, false});
        entering[std::string_view(e.enterRight).substr(0, length)].push_back({r, true});
    }
    std::vector<ContigJoin> joins;
    for (const std::size_t r : members) {
        const RecordEnds& e = ends[r];
        if (e.leaveRight.size() < length) continue;
        for (const bool right : {false, true}) {
            const std::string& leaving = right ? e.leaveRight : e.leaveLeft;
            const auto found = entering.find(std::string_view(leaving).substr(leaving.size() - length));
            if (found == entering.end() || found->second.size() > mostJoinsOfAnEnd) continue;
            for (const auto& [to, toRight] : found->second)
                if (to != r) joins.push_back({r, right, to, toRight});
        }
    }
    return joins;
}

}  // namespace

std::vector<ContigJoin> findContigJoins(const std::vector<SequenceRecord>& records,
                                        const std::vector<std::string>& replicons)
{
    std::map<std::string, std::vector<std::size_t>> members;
    for (std::size_t r = 0; r < records.size() && r < replicons.size(); ++r)
        members[replicons[r]].push_back(r);
    std::vector<RecordEnds> ends(records.size());
    std::vector<ContigJoin> joins;
    for (const auto& [name, replicon] : members) {
        if (replicon.size() < 2 || replicon.size() > mostJoinedRecords) continue;
        for (const std::size_t r : replicon) ends[r] = endsOf(records[r].letters);
        // The assembler's overlap, from the first records; then every join at it.
        const std::vector<std::size_t> sample(
            replicon.begin(),
            replicon.begin() + static_cast<std::ptrdiff_t>(std::min(replicon.size(), overlapSampleRecords)));
        std::size_t overlap = 0, most = 0;
        for (std::size_t length = shortestContigOverlap; length <= longestContigOverlap; ++length) {
            const std::size_t found = joinsAtLength(sample, ends, length).size();
            if (found > most) std::tie(overlap, most) = std::pair(length, found);
        }
        // Each join is found from both of its ends; two pairs of ends at least.
        if (most < 4) continue;
        const std::vector<ContigJoin> found = joinsAtLength(replicon, ends, overlap);
        joins.insert(joins.end(), found.begin(), found.end());
    }
    std::sort(joins.begin(), joins.end(), [](const ContigJoin& a, const ContigJoin& b) {
        return std::tie(a.from, a.fromRight, a.to, a.toRight) <
               std::tie(b.from, b.fromRight, b.to, b.toRight);
    });
    return joins;
}

namespace {

// Each record is reached once, by the first way found: a repeat that the
// assembly joins to many contigs does not multiply the stretches.
void reachFrom(const std::vector<ContigJoin>& joins, const std::vector<std::int64_t>& lengths,
               std::size_t record, bool right, std::int64_t left, int depth, std::vector<bool>& reachedRecord,
               std::vector<ReachedStretch>& reached)
{
    if (left <= 0 || depth > 3) return;
    const auto from = std::lower_bound(joins.begin(), joins.end(), std::pair(record, right),
                                       [](const ContigJoin& join, const std::pair<std::size_t, bool>& end) {
                                           return std::pair(join.from, join.fromRight) < end;
                                       });
    for (auto join = from; join != joins.end() && join->from == record && join->fromRight == right; ++join) {
        if (reachedRecord[join->to]) continue;
        reachedRecord[join->to] = true;
        const std::int64_t length = lengths[join->to];
        const std::int64_t n = std::min(left, length);
        reached.push_back({join->to, join->toRight ? length - n : 0, join->toRight ? length : n});
        // Through the whole record and out at its other end.
        if (length < left)
            reachFrom(joins, lengths, join->to, !join->toRight, left - length, depth + 1, reachedRecord,
                      reached);
    }
}

}  // namespace

std::vector<ReachedStretch> reachAcrossJoins(const std::vector<ContigJoin>& joins,
                                             const std::vector<std::int64_t>& lengths, std::size_t record,
                                             std::int64_t start, std::int64_t end, std::int64_t flank)
{
    std::vector<ReachedStretch> reached;
    if (joins.empty()) return reached;
    std::vector<bool> reachedRecord(lengths.size(), false);
    reachedRecord[record] = true;
    reachFrom(joins, lengths, record, false, flank - start, 1, reachedRecord, reached);
    reachFrom(joins, lengths, record, true, flank - (lengths[record] - end), 1, reachedRecord, reached);
    return reached;
}

}  // namespace tarnevo
