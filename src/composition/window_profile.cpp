/*
 * Turns the word counts a caller has left in the scratch into profile values. The Markov model
 * first derives prefix and suffix hits from those counts, overwriting the previous window's; the
 * plain model leaves them alone.
 */
#include "composition/window_profile.hpp"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <string>

#include "composition/kmer_codes.hpp"

namespace tarnevo {

namespace {

std::size_t checkedWordCount(int kmerLength)
{
    if (kmerLength < 1 || kmerLength > longestKmerLength)
        throw std::out_of_range("k-mer length " + std::to_string(kmerLength) + " is outside 1 to 7");
    return wordCount(kmerLength);
}

}  // namespace

// Members initialise in declaration order, so the range check in counts throws before wordCount
// sees k - 1 below 0.
ProfileScratch::ProfileScratch(int kmerLength)
    : kmerLength(kmerLength),
      counts(checkedWordCount(kmerLength)),
      prefixHits(wordCount(kmerLength - 1)),
      suffixHits(wordCount(kmerLength - 1))
{
}

void computeProfile(int windowLength, ProfileModel model, ProfileScratch& scratch, std::span<double> profile)
{
    const int k = scratch.kmerLength;
    assert(profile.size() == scratch.counts.size());
    const int wordsInWindow = windowLength - k + 1;
    if (wordsInWindow <= 0) {
        std::ranges::fill(profile, 0.0);
        return;
    }
    const double w = wordsInWindow;
    if (model == ProfileModel::plain) {
        // Both divisors are 1, giving 2c / w: 10 letters with k = 3 make w = 8, so c = 2 yields
        // 0.5.
        for (std::size_t code = 0; code < profile.size(); ++code) {
            const double c = scratch.counts[code];
            profile[code] = profileValue(c, 1, 1, w);
        }
        return;
    }
    countPrefixesAndSuffixes(scratch.counts, scratch.prefixHits, scratch.suffixHits);
    const std::uint32_t suffixMask = codeMask(k - 1);
    for (std::uint32_t code = 0; code < profile.size(); ++code) {
        const double c = scratch.counts[code];
        // The shift drops the last letter, the mask the first: cgt, code 27, has prefix 6 (cg) and
        // suffix 11 (gt).
        const int prefixCount = 1 + static_cast<int>(scratch.prefixHits[code >> 2]);
        const int suffixCount = 1 + static_cast<int>(scratch.suffixHits[code & suffixMask]);
        profile[code] = profileValue(c, suffixCount, prefixCount, w);
    }
}

}  // namespace tarnevo
