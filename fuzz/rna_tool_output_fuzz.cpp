// aragorn's and barrnap's parsers on arbitrary text, as from a tool that
// writes what it should not, then the genes taken back to a small genome's
// records. Neither parser throws: every line is a gene or one warning. Every
// gene kept lies inside its record's letters, with a start before its end.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "evidence/aragorn.hpp"
#include "evidence/barrnap.hpp"
#include "evidence/rna_batches.hpp"

namespace {

tarnevo::SequenceRecord record(std::string name, std::string letters, std::vector<tarnevo::SkippedRunEnd> runs,
                               std::int64_t written)
{
    tarnevo::SequenceRecord r;
    r.name = std::move(name);
    r.letters = std::move(letters);
    r.skippedRunEnds = std::move(runs);
    r.writtenLength = written;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // "chr": 40 bases, ten N after the 20th (written 0..49); "contig": 12 bases.
    static const std::vector<tarnevo::SequenceRecord> records = {
        record("chr", std::string(40, 'a'), {{20, 10}}, 50), record("contig", "acgtacgtacgt", {}, 12)};
    const tarnevo::ToolBatch batches[] = {{{{0, 0, 50, 0, 50}, {1, 0, 12, 0, 12}}, false},
                                          {{{0, 10, 40, 20, 30}}, true}};
    for (const bool aragorn : {true, false}) {
        const tarnevo::ToolReport report = aragorn ? tarnevo::parseAragorn(text) : tarnevo::parseBarrnap(text);
        for (const tarnevo::ToolBatch& batch : batches) {
            const tarnevo::BatchGenes found = tarnevo::genesOfBatch(batch, records, report, aragorn ? "aragorn" : "barrnap");
            for (const tarnevo::RecordGene& gene : found.genes) {
                if (gene.record >= records.size()) std::abort();
                if (gene.gene.start < 0 || gene.gene.end <= gene.gene.start ||
                    gene.gene.end > records[gene.record].baseCount())
                    std::abort();
            }
        }
    }
    return 0;
}
