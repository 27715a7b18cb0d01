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

constexpr std::uint32_t seedMask = (1u << (2 * shortestRepeat)) - 1;

// visit(start, code) for every seed word of span, by start: each word of
// shortestRepeat letters of A, C, G and T (either case) with its 2-bit code;
// a word holding any other letter is left out.
template <typename Visit>
void forEachSeedWord(std::string_view letters, Span span, Visit visit)
{
    std::uint32_t code = 0;
    int valid = 0;
    for (std::int64_t i = span.start; i < span.end; ++i) {
        const int letter = codeOf(letters[static_cast<std::size_t>(i)]);
        if (letter < 0) {
            valid = 0;
            continue;
        }
        code = ((code << 2) | static_cast<std::uint32_t>(letter)) & seedMask;
        if (++valid >= shortestRepeat) visit(i + 1 - shortestRepeat, code);
    }
}

// The seed words of a span (words holding a letter other than A, C, G, T are
// left out), found by their 2-bit code: each bucket of a hash table chains its
// words by start, so the words of one code come in the order of their starts.
class SeedWords {
public:
    SeedWords(std::string_view letters, Span span)
    {
        forEachSeedWord(letters, span, [this](std::int64_t start, std::uint32_t code) {
            codes_.push_back(code);
            starts_.push_back(start);
        });
        // About two buckets a word, so that a chain holds few words of other codes.
        std::size_t buckets = 1024;
        while (buckets < 2 * codes_.size()) buckets *= 2;
        bucketMask_ = buckets - 1;
        heads_.assign(buckets, none);
        next_.resize(codes_.size());
        for (std::size_t w = codes_.size(); w-- > 0;) {  // from the last: each chain in the order of starts
            std::int32_t& head = heads_[bucketOf(codes_[w])];
            next_[w] = head;
            head = static_cast<std::int32_t>(w);
        }
    }

    // visit(start) for every word of this code, by start.
    template <typename Visit>
    void forEachStart(std::uint32_t code, Visit visit) const
    {
        for (std::int32_t w = heads_[bucketOf(code)]; w != none; w = next_[static_cast<std::size_t>(w)])
            if (codes_[static_cast<std::size_t>(w)] == code) visit(starts_[static_cast<std::size_t>(w)]);
    }

private:
    static constexpr std::int32_t none = -1;
    std::size_t bucketOf(std::uint32_t code) const
    {
        return static_cast<std::size_t>((code * 0x9E3779B1u) >> 8) & bucketMask_;
    }

    std::vector<std::uint32_t> codes_;
    std::vector<std::int64_t> starts_;
    std::vector<std::int32_t> heads_;
    std::vector<std::int32_t> next_;
    std::size_t bucketMask_ = 0;
};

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
    const SeedWords words(letters, left);
    std::optional<DirectRepeat> best;
    forEachSeedWord(letters, right, [&](std::int64_t p, std::uint32_t code) {  // p: start of the right copy
        words.forEachStart(code, [&](std::int64_t q) {  // q: start of the left copy
            if (p - q < std::max<std::int64_t>(minDistance, shortestRepeat)) return;
            // Only the leftmost seed of a repeat extends it.
            if (q > left.start && p > right.start && same(letters, q - 1, p - 1)) return;
            std::int64_t extent = shortestRepeat;
            const std::int64_t most = std::min({left.end - q, right.end - p, p - q});
            while (extent < most && same(letters, q + extent, p + extent)) ++extent;
            if (extent < minLength || (best && extent <= best->length)) return;
            const Span leftCopy{q, q + extent}, rightCopy{p, p + extent};
            if (!anchors.empty()) {
                const auto atAnchor = [&anchors](const Span& copy) {
                    return std::any_of(anchors.begin(), anchors.end(),
                                       [&copy](const Span& anchor) { return anchor.overlaps(copy); });
                };
                const bool leftAt = atAnchor(leftCopy), rightAt = atAnchor(rightCopy);
                if (rule == AnchorRule::oneCopy ? leftAt == rightAt : !leftAt && !rightAt) return;
            }
            best = DirectRepeat{q, p, static_cast<int>(extent), {}};
        });
    });
    if (best) {
        best->sequence.assign(letters.substr(static_cast<std::size_t>(best->leftStart),
                                             static_cast<std::size_t>(best->length)));
        std::transform(best->sequence.begin(), best->sequence.end(), best->sequence.begin(), upper);
    }
    return best;
}

double letterMatchProbability(std::string_view letters)
{
    // A count per byte value first: a loop without branches over the whole record.
    std::array<std::int64_t, 256> bytes{};
    for (const char letter : letters) ++bytes[static_cast<unsigned char>(letter)];
    std::array<double, 4> counts{};
    double total = 0;
    for (std::size_t byte = 0; byte < bytes.size(); ++byte)
        if (const int code = codeOf(static_cast<char>(byte)); code >= 0) {
            counts[static_cast<std::size_t>(code)] += static_cast<double>(bytes[byte]);
            total += static_cast<double>(bytes[byte]);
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

}  // namespace tarnevo
