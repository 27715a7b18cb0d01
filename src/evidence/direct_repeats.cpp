#include "evidence/direct_repeats.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "composition/kmer_codes.hpp"

namespace tarnevo {
namespace {

// The base code of a letter, either case, or -1 for any other byte.
int codeOf(char letter)
{
    const std::uint8_t code = baseCode[static_cast<unsigned char>(letter)];
    return code == noBase ? -1 : code;
}

char upper(char letter) { return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter; }

Span clipped(Span span, std::int64_t length)
{
    span.start = std::clamp<std::int64_t>(span.start, 0, length);
    span.end = std::clamp<std::int64_t>(span.end, span.start, length);
    return span;
}

// The seed words of a span: (2-bit code of the word starting there, start),
// sorted. Words holding a letter other than A, C, G, T are left out.
std::vector<std::pair<std::uint32_t, std::int64_t>> seedWords(std::string_view letters, Span span)
{
    std::vector<std::pair<std::uint32_t, std::int64_t>> words;
    std::uint32_t code = 0;
    int valid = 0;
    constexpr std::uint32_t mask = (1u << (2 * shortestRepeat)) - 1;
    for (std::int64_t i = span.start; i < span.end; ++i) {
        const int letter = codeOf(letters[static_cast<std::size_t>(i)]);
        if (letter < 0) {
            valid = 0;
            continue;
        }
        code = ((code << 2) | static_cast<std::uint32_t>(letter)) & mask;
        if (++valid >= shortestRepeat) words.emplace_back(code, i + 1 - shortestRepeat);
    }
    std::sort(words.begin(), words.end());
    return words;
}

bool same(std::string_view letters, std::int64_t a, std::int64_t b)
{
    return upper(letters[static_cast<std::size_t>(a)]) == upper(letters[static_cast<std::size_t>(b)]);
}

}  // namespace

std::optional<DirectRepeat> longestDirectRepeat(std::string_view letters, Span left, Span right, int minLength,
                                                std::int64_t minDistance, std::span<const Span> anchors,
                                                AnchorRule rule)
{
    const auto length = static_cast<std::int64_t>(letters.size());
    left = clipped(left, length);
    right = clipped(right, length);
    minLength = std::max(minLength, shortestRepeat);
    const auto words = seedWords(letters, left);
    std::optional<DirectRepeat> best;
    std::uint32_t code = 0;
    int valid = 0;
    constexpr std::uint32_t mask = (1u << (2 * shortestRepeat)) - 1;
    for (std::int64_t i = right.start; i < right.end; ++i) {
        const int letter = codeOf(letters[static_cast<std::size_t>(i)]);
        if (letter < 0) {
            valid = 0;
            continue;
        }
        code = ((code << 2) | static_cast<std::uint32_t>(letter)) & mask;
        if (++valid < shortestRepeat) continue;
        const std::int64_t p = i + 1 - shortestRepeat;  // start of the right copy
        auto [from, to] = std::equal_range(words.begin(), words.end(), std::pair{code, std::int64_t{-1}},
                                           [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto at = from; at != to; ++at) {
            const std::int64_t q = at->second;  // start of the left copy
            if (p - q < std::max<std::int64_t>(minDistance, shortestRepeat)) continue;
            // Only the leftmost seed of a repeat extends it.
            if (q > left.start && p > right.start && same(letters, q - 1, p - 1)) continue;
            std::int64_t extent = shortestRepeat;
            const std::int64_t most = std::min({left.end - q, right.end - p, p - q});
            while (extent < most && same(letters, q + extent, p + extent)) ++extent;
            if (extent < minLength || (best && extent <= best->length)) continue;
            const Span leftCopy{q, q + extent}, rightCopy{p, p + extent};
            if (!anchors.empty()) {
                const auto atAnchor = [&anchors](const Span& copy) {
                    return std::any_of(anchors.begin(), anchors.end(),
                                       [&copy](const Span& anchor) { return anchor.overlaps(copy); });
                };
                const bool leftAt = atAnchor(leftCopy), rightAt = atAnchor(rightCopy);
                if (rule == AnchorRule::oneCopy ? leftAt == rightAt : !leftAt && !rightAt) continue;
            }
            best = DirectRepeat{q, p, static_cast<int>(extent), {}};
        }
    }
    if (best) {
        best->sequence.assign(letters.substr(static_cast<std::size_t>(best->leftStart),
                                             static_cast<std::size_t>(best->length)));
        std::transform(best->sequence.begin(), best->sequence.end(), best->sequence.begin(), upper);
    }
    return best;
}

double letterMatchProbability(std::string_view letters)
{
    std::array<double, 4> counts{};
    double total = 0;
    for (const char letter : letters)
        if (const int code = codeOf(letter); code >= 0) {
            ++counts[static_cast<std::size_t>(code)];
            ++total;
        }
    if (total == 0) return 0.25;
    double sum = 0;
    for (const double count : counts) sum += (count / total) * (count / total);
    return sum;
}

double chanceRepeats(double leftStarts, double rightStarts, double matchProbability, int length)
{
    return leftStarts * rightStarts * std::pow(matchProbability, length);
}

int meaningfulRepeatLength(double leftStarts, double rightStarts, double matchProbability, double chanceLimit)
{
    int length = shortestRepeat;
    while (length < 1000 && chanceRepeats(leftStarts, rightStarts, matchProbability, length) > chanceLimit) ++length;
    return length;
}

}  // namespace tarnevo
