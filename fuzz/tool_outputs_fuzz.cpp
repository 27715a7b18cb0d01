// The readers of what prodigal and hmmsearch write, on arbitrary text: the
// first byte picks the reader ('p' prodigal's, any other hmmsearch's), the
// rest is its input. What prodigal's reader
// accepts are genes with a start of 0 or more before their end and a strand;
// what hmmsearch's accepts are hits named by a protein and a family, of which
// each protein keeps one, its best; whatever either refuses, it refuses with
// a Failure.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.hpp"
#include "evidence/hmmsearch.hpp"
#include "evidence/prodigal.hpp"

namespace {

void readProdigal(std::string_view text)
{
    for (const tarnevo::PredictedGene& gene : tarnevo::parseProdigalProteins(text)) {
        if (gene.start < 0 || gene.end <= gene.start) std::abort();
        if (gene.strand != '+' && gene.strand != '-') std::abort();
        if (!gene.protein.empty() && gene.protein.back() == '*') std::abort();
    }
}

void readHmmsearch(std::string_view text)
{
    const std::vector<tarnevo::FamilyHit> hits = tarnevo::parseHmmsearchTable(text);
    std::set<std::string> proteins;
    for (const tarnevo::FamilyHit& hit : hits) {
        if (hit.protein.empty() || hit.family.empty() || hit.protein.starts_with('#')) std::abort();
        proteins.insert(hit.protein);
    }
    const std::vector<tarnevo::FamilyHit> best = tarnevo::bestHitPerProtein(hits);
    if (best.size() != proteins.size()) std::abort();
    for (const tarnevo::FamilyHit& kept : best)
        for (const tarnevo::FamilyHit& hit : hits)
            if (hit.protein == kept.protein && hit.score > kept.score) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        if (data[0] == 'p')
            readProdigal(text);
        else
            readHmmsearch(text);
    } catch (const tarnevo::Failure&) {
    }
    return 0;
}
