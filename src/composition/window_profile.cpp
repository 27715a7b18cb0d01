#include "composition/window_profile.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <stdexcept>

#include "composition/kmer_codes.hpp"

namespace tarnevo {

namespace {

constexpr std::string_view zeroLine = "0.000000\n";

// Room for one profile's lines, plus the room formatProfileValue asks for past
// the last one; reached once per run, then only reused.
char* profileText(std::string& text, std::size_t lines)
{
    const std::size_t needed = lines * profileLineCapacity + 350;
    if (text.size() < needed) text.resize(needed);
    return text.data();
}

std::size_t checkedWordCount(int kmerLength)
{
    if (kmerLength < 1 || kmerLength > longestKmerLength)
        throw std::out_of_range("k-mer length " + std::to_string(kmerLength) + " is outside 1 to 7");
    return wordCount(kmerLength);
}

void visitNodes(KmerNode* node, std::string_view prefix, std::string_view suffix)
{
    if (node == nullptr) return;
    if (node->prefix == prefix) ++node->prefixCount;
    if (node->suffix == suffix) ++node->suffixCount;
    visitNodes(node->left.get(), prefix, suffix);
    visitNodes(node->right.get(), prefix, suffix);
}

}  // namespace

ProfileScratch::ProfileScratch(int kmerLength)
    : kmerLength(kmerLength),
      counts(checkedWordCount(kmerLength)),
      prefixHits(wordCount(kmerLength - 1)),
      suffixHits(wordCount(kmerLength - 1))
{
    profileText(text, counts.size());
}

int writeWindowProfile(int kmerLength, std::string_view window, int windowLength, ProfileFile& file,
                       KmerDictionary& dictionary, DistanceMeasure measure, ProfileScratch& scratch)
{
    assert(scratch.kmerLength == kmerLength && dictionary.kmerLength() == kmerLength);
    (void)kmerLength;
    std::ranges::fill(scratch.counts, 0u);
    // The window's first windowLength letters (substr stops at the end of the view).
    countWindowWords(window.substr(0, static_cast<std::size_t>(std::max(windowLength, 0))),
                     scratch.kmerLength, scratch.counts);
    writeCountedProfile(windowLength, file, dictionary, measure, scratch);
    return 0;
}

void writeCountedProfile(int windowLength, ProfileFile& file, KmerDictionary& dictionary,
                         DistanceMeasure measure, ProfileScratch& scratch)
{
    const int k = scratch.kmerLength;
    assert(dictionary.kmerLength() == k && dictionary.size() == scratch.counts.size());
    const int wordsInWindow = windowLength - k + 1;
    if (wordsInWindow > 0) {
        // Adding (not storing) keeps a caller that did not reset seeing what the
        // word-by-word walk would have left: the sum of both windows' counts.
        for (std::size_t code = 0; code < scratch.counts.size(); ++code)
            dictionary.nodeOfCode(code).count += static_cast<int>(scratch.counts[code]);
        if (usesMarkovModel(measure)) {
            countPrefixesAndSuffixes(scratch.counts, k, scratch.prefixHits, scratch.suffixHits);
            const std::uint32_t suffixMask = codeMask(k - 1);
            for (std::uint32_t code = 0; code < scratch.counts.size(); ++code) {
                KmerNode& node = dictionary.nodeOfCode(code);
                node.prefixCount += static_cast<int>(scratch.prefixHits[code >> 2]);
                node.suffixCount += static_cast<int>(scratch.suffixHits[code & suffixMask]);
            }
        }
    }
    writeProfileValues(dictionary, wordsInWindow, file, scratch.text);
}

void countWord(KmerDictionary& dictionary, std::string_view word)
{
    KmerNode* node = dictionary.root();
    while (node != nullptr) {
        const int order = word.compare(node->word);
        if (order == 0) {
            ++node->count;
            return;
        }
        node = order < 0 ? node->left.get() : node->right.get();
    }
}

void countPrefixSuffix(KmerDictionary& dictionary, std::string_view prefix, std::string_view suffix)
{
    visitNodes(dictionary.root(), prefix, suffix);
}

void writeProfileValues(const KmerDictionary& dictionary, int wordsInWindow, ProfileFile& file,
                        std::string& text)
{
    char* const start = profileText(text, dictionary.size());
    char* out = start;
    if (wordsInWindow <= 0) {
        // No word to divide by: a window shorter than k has the empty profile.
        for (std::size_t code = 0; code < dictionary.size(); ++code)
            out = std::copy(zeroLine.begin(), zeroLine.end(), out);
    } else {
        const double w = wordsInWindow;
        for (std::size_t code = 0; code < dictionary.size(); ++code) {
            const KmerNode& node = dictionary.nodeOfCode(code);
            if (node.count == 0 && node.prefixCount > 0 && node.suffixCount > 0) {  // +0, the commonest line
                out = std::copy(zeroLine.begin(), zeroLine.end(), out);
                continue;
            }
            const double c = node.count;
            out = formatProfileValue((c / node.suffixCount + c / node.prefixCount) / w, out);
        }
    }
    file.write(std::string_view(start, static_cast<std::size_t>(out - start)));
}

}  // namespace tarnevo
