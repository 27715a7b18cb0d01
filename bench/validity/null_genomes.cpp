/*
 * Builds letter strings from a seed for use as island-free genomes, and lays such a string out as
 * FASTA. Each of the three generators makes its own Draws from the seed, so no state passes from
 * one call to the next. The chain takes two steps: countWords tallies a sequence, then
 * markovLetters walks the tally. The shuffle takes two as well: islandStretches reads from a table
 * what to cut, and shuffledOutside cuts it and permutes the rest.
 */
#include "null_genomes.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <numeric>

#include "core/failure.hpp"

namespace tarnevo::validity {

namespace {

constexpr std::string_view bases = "ACGT";

// Three minus a code is the code of the complement (A 0 with T 3, C 1 with G 2), which countWords
// relies on. The codes must also follow the order of bases, which turns them back into letters.
int codeOf(char letter)
{
    switch (letter) {
        case 'A':
        case 'a':
            return 0;
        case 'C':
        case 'c':
            return 1;
        case 'G':
        case 'g':
            return 2;
        case 'T':
        case 't':
            return 3;
        default:
            return -1;
    }
}

// Empty fields are kept, so a column keeps its index. The views point into the caller's line and
// last only until that line changes.
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(
            line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
        if (tab == std::string_view::npos) return fields;
        from = tab + 1;
    }
}

std::int64_t positionOf(std::string_view field, const std::filesystem::path& table, int lineNumber)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The end test refuses trailing text such as 12a, and an empty or overflowing field comes back
    // as an error from from_chars.
    if (error != std::errc() || end != field.data() + field.size() || value < 1)
        throw Failure(table.string() + " line " + std::to_string(lineNumber) + ": position '" +
                      std::string(field) + "' is not a whole number of at least 1");
    return value;
}

}  // namespace

std::uint64_t Draws::below(std::uint64_t bound)
{
    const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    // The limit is a multiple of bound, so each remainder has equally many draws behind it. For
    // bound 10 it is 18446744073709551610, and the top six raw values are drawn again.
    const std::uint64_t limit = largest - largest % bound;
    std::uint64_t value = engine_();
    while (value >= limit) value = engine_();
    return value % bound;
}

std::string uniformLetters(std::int64_t length, double gc, std::uint64_t seed)
{
    Draws draws(seed);
    std::string letters(static_cast<std::size_t>(length), 'A');
    for (char& letter : letters) {
        // Each letter takes two draws in this order; another order or number would change the
        // sequence a seed gives.
        const bool strong = draws.unit() < gc;
        const bool second = draws.bit();
        letter = strong ? (second ? 'G' : 'C') : (second ? 'T' : 'A');
    }
    return letters;
}

MarkovCounts countWords(std::string_view letters)
{
    MarkovCounts model;
    constexpr unsigned mask = MarkovCounts::words - 1;
    unsigned forward = 0;  // the last six letters, first letter highest
    unsigned reverse = 0;  // their reverse complement, first letter highest
    int run = 0;           // letters since the last break
    for (const char letter : letters) {
        const int code = codeOf(letter);
        if (code < 0) {
            // The old bits may stay in forward and reverse: six more letters push them out before
            // the next word is counted.
            run = 0;
            continue;
        }
        forward = ((forward << 2) | static_cast<unsigned>(code)) & mask;
        // The reverse strand runs backwards, so the complement of the newest letter enters at the
        // top. After AAAAAC, forward is 1 and reverse is 3071, the code of GTTTTT.
        reverse = (reverse >> 2) | (static_cast<unsigned>(3 - code) << 10);
        if (++run >= MarkovCounts::order + 1) {
            ++model.counts[forward];
            ++model.counts[reverse];
        }
    }
    return model;
}

std::string markovLetters(const MarkovCounts& model, std::int64_t length, std::uint64_t seed)
{
    Draws draws(seed);
    std::string letters;
    letters.reserve(static_cast<std::size_t>(length));
    const std::uint64_t total = std::accumulate(model.counts.begin(), model.counts.end(), std::uint64_t{0});
    unsigned word = 0;
    if (total == 0) {
        word = static_cast<unsigned>(draws.below(MarkovCounts::words));
    } else {
        // Walks the counts until pick falls inside one. With counts 3, 0, 2 and a pick of 3, word
        // 0 takes off 3, word 1 is passed over as empty, and word 2 is chosen. A pick below total
        // guarantees the walk ends.
        std::uint64_t pick = draws.below(total);
        while (pick >= model.counts[word]) pick -= model.counts[word++];
    }
    for (int shift = 10; shift >= 0 && static_cast<std::int64_t>(letters.size()) < length; shift -= 2)
        letters.push_back(bases[(word >> shift) & 3U]);
    while (static_cast<std::int64_t>(letters.size()) < length) {
        // The mask drops the oldest of the six letters, and the shift leaves room for the next
        // one.
        const unsigned context = (word & 1023U) << 2;
        std::uint64_t seen = 0;
        for (unsigned next = 0; next < 4; ++next) seen += model.counts[context | next];
        unsigned next = 0;
        if (seen == 0) {
            next = static_cast<unsigned>(draws.below(4));
        } else {
            std::uint64_t pick = draws.below(seen);
            while (pick >= model.counts[context | next]) pick -= model.counts[context | next++];
        }
        word = context | next;
        letters.push_back(bases[next]);
    }
    return letters;
}

std::string shuffledOutside(const SequenceRecord& record, const std::vector<Stretch>& removed, int blockSize,
                            std::uint64_t seed)
{
    if (blockSize < 1) throw Failure("the block size must be at least 1, not " + std::to_string(blockSize));
    // The stretches sorted and merged, so that one pass tells inside from outside.
    std::vector<Stretch> sorted = removed;
    // Order by start lets the merge look at the last cut alone. Touching stretches join too: 0 to
    // 10 and 10 to 20 become 0 to 20.
    std::sort(sorted.begin(), sorted.end(),
              [](const Stretch& a, const Stretch& b) { return a.start < b.start; });
    std::vector<Stretch> cuts;
    for (const Stretch& stretch : sorted) {
        if (!cuts.empty() && stretch.start <= cuts.back().end)
            cuts.back().end = std::max(cuts.back().end, stretch.end);
        else
            cuts.push_back(stretch);
    }
    std::string kept;
    kept.reserve(record.letters.size());
    // This index only moves forward, which needs written positions that rise with i.
    std::size_t cut = 0;
    for (std::int64_t i = 0; i < record.baseCount(); ++i) {
        const std::int64_t written = record.writtenPosition(i);
        while (cut < cuts.size() && cuts[cut].end <= written) ++cut;
        if (cut < cuts.size() && cuts[cut].start <= written) continue;
        kept.push_back(bases[static_cast<std::size_t>(codeOf(record.letters[static_cast<std::size_t>(i)]))]);
    }
    const std::size_t size = static_cast<std::size_t>(blockSize);
    // Rounds up, so 12 letters in blocks of 5 give 3 blocks, the last with 2 letters; nothing kept
    // gives no blocks.
    std::vector<std::size_t> order((kept.size() + size - 1) / size);
    std::iota(order.begin(), order.end(), std::size_t{0});
    Draws draws(seed);
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[draws.below(i)]);
    std::string shuffled;
    shuffled.reserve(kept.size());
    for (const std::size_t block : order) shuffled.append(kept, block * size, size);
    return shuffled;
}

std::vector<Stretch> islandStretches(const std::filesystem::path& table, std::string_view accession)
{
    std::ifstream in(table);
    if (!in) throw Failure("Cannot read " + table.string());
    std::vector<Stretch> stretches;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (lineNumber == 1 || line.empty()) continue;
        const auto fields = fieldsOf(line);
        if (fields.size() < 5)
            throw Failure(table.string() + " line " + std::to_string(lineNumber) +
                          ": expected at least 5 fields");
        if (fields[0] != accession || (fields[1] != "island" && fields[1] != "island-comparative")) continue;
        const std::int64_t first = positionOf(fields[3], table, lineNumber);
        const std::int64_t last = positionOf(fields[4], table, lineNumber);
        if (last < first)
            throw Failure(table.string() + " line " + std::to_string(lineNumber) +
                          ": the region ends before it starts");
        // Rows 101 to 200 become start 100 and end 200, still 100 letters.
        stretches.push_back({first - 1, last});
    }
    return stretches;
}

std::string fastaText(std::string_view name, std::string_view letters)
{
    constexpr std::size_t width = 80;
    std::string text = ">" + std::string(name) + "\n";
    text.reserve(text.size() + letters.size() + letters.size() / width + 1);
    for (std::size_t from = 0; from < letters.size(); from += width) {
        text.append(letters.substr(from, width));
        text.push_back('\n');
    }
    return text;
}

}  // namespace tarnevo::validity
