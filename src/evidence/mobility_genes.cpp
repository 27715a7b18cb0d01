/*
 * Finds mobility genes in and around islands by running external programs, and counts them into
 * each island's evidence. prepareMobilityModels locates the programs and unpacks the HMM file,
 * learnGeneModel trains prodigal on the genome, and findMobilityGenes uses both to predict genes
 * near the islands and match their proteins to families. annotateMobility then stores the genes in
 * the results and updates the islands. A missing program or a Failure in these steps becomes a
 * notice and leaves the search off, so the rest of the run can go on without it. Base indexes into
 * the letters are used for prediction, written positions in the results, and the conversion
 * happens where the two meet.
 */
#include "evidence/mobility_genes.hpp"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

#include "core/failure.hpp"
#include "core/parallel_for.hpp"
#include "evidence/contig_joins.hpp"
#include "evidence/hmmsearch.hpp"
#include "evidence/prodigal.hpp"

namespace tarnevo {
namespace {

// The gene model is learnt from at most half a megabase of the genome, in
// ten pieces spread over it: half the cost of a megabase, the same calls on
// the reference genomes (docs/mobility-genes.md gives the measurements).
constexpr std::int64_t trainingLetters = 500000;
constexpr std::int64_t trainingPiece = 50000;
// Stretches are predicted in chunks (EvidenceOptions::mobilityChunk), each
// with this margin on both sides: genes up to the margin's length that reach
// into a stretch are predicted whole.
constexpr std::int64_t geneMargin = 5000;
// The HMM file shipped holds 6.3 MB of text.
constexpr std::size_t longestHmmFile = std::size_t{256} << 20;

// Compared whole and case-sensitively with the family name of a hit. A family listed here sets the
// gene's integrase flag, and only flagged genes give an island its integrase distance, so adding
// or removing a name changes which islands get a mark.
constexpr std::array integraseFamilies = {
    "Phage_integrase", "Phage_int_SAM_1", "Phage_int_SAM_2", "Phage_int_SAM_3", "Phage_int_SAM_4",
    "Phage_int_SAM_5", "Phage_integ_N",   "Phage_Integr_2",  "Phage_integr_3",  "Integrase_1",
    "Integrase_DNA",   "Integrase_AP2",   "DUF3701",  // phage integrase protein
    "DUF4102",                                        // the arm DNA-binding domain of tyrosine integrases
    "Recombinase",     "Resolvase",       "HTH_7",    // serine recombinases and their DNA-binding domain
    "SpecificRecomb"};

// A missing program is reported, not thrown: the caller gets an empty optional and the user a
// notice naming the option that would supply it.
std::optional<std::filesystem::path> program(const std::string& name, const std::string& option,
                                             std::vector<std::string>& notices)
{
    auto found = findProgram(name);
    if (!found)
        notices.push_back(name + " not found (install it, name it with " + option +
                          ", or turn it off with --no-mobility): mobility genes not searched");
    return found;
}

// One prodigal run: a chunk of a record and the genes it keeps.
struct GeneTask {
    // Index into the records given to findMobilityGenes.
    std::size_t record = 0;
    GeneChunk chunk;
    std::vector<PredictedGene> genes;
    // The message of the Failure that stopped the run; empty when it succeeded.
    std::string failure;
};

// Each call of the lambda writes to its own task and only reads the shared records, so no lock is
// needed. A Failure is kept as text in its task for findMobilityGenes to inspect once all have
// finished, and the notice then comes from the first failed task in task order, not from whichever
// thread failed first.
void predictInParallel(std::vector<GeneTask>& tasks, const std::vector<SequenceRecord>& records,
                       const std::filesystem::path& prodigal, const std::optional<std::filesystem::path>& trainingFile,
                       const EvidenceOptions& options)
{
    parallelFor(tasks.size(), options.threads, [&](std::size_t t, int) {
        GeneTask& task = tasks[t];
        const SequenceRecord& record = records[task.record];
        try {
            const std::string_view letters = std::string_view(record.letters)
                                                 .substr(static_cast<std::size_t>(task.chunk.start),
                                                         static_cast<std::size_t>(task.chunk.end - task.chunk.start));
            task.genes = keptGenes(predictGenes(prodigal, trainingFile, letters, options.tools), task.chunk,
                                   record.baseCount());
        } catch (const Failure& failure) {
            task.failure = failure.what();
        }
    });
}

// Zero when the point lies within the gene. For a gene at 100..400, the point 1000 is 600 away,
// the point 50 is 50 away and the point 200 gives 0.
std::int64_t distanceToPoint(const MobilityGeneResult& gene, std::int64_t point)
{
    if (gene.end <= point) return point - gene.end;
    if (gene.start >= point) return gene.start - point;
    return 0;
}

// Adds a family to a comma-separated list unless it is there already.
void addFamily(std::string& families, const std::string& family)
{
    // The commas put around both sides make only whole names match: "Integrase" is not taken as
    // present because "Integrase_1" is.
    if (("," + families + ",").find("," + family + ",") == std::string::npos)
        families += (families.empty() ? "" : ",") + family;
}

}  // namespace

bool isIntegraseFamily(std::string_view family)
{
    return std::find(integraseFamilies.begin(), integraseFamilies.end(), family) != integraseFamilies.end();
}

// gzread hands a file that is not gzipped through unchanged, so a plain text file works too. The
// limit is tested after each block of 64 KiB, which bounds the memory a small but highly
// compressed file can claim to the limit plus about one block; a text of exactly limit bytes is
// accepted.
std::string decompressedFile(const std::filesystem::path& path, std::size_t limit)
{
    gzFile file = ::gzopen(path.c_str(), "rb");
    if (file == nullptr) throw Failure(path.string() + ": cannot open the file");
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const int got = ::gzread(file, buffer, sizeof buffer);
        if (got < 0) {
            int code = 0;
            // Copied into a string before gzclose, because the message belongs to the open file
            // and is gone once it is closed.
            const std::string reason = ::gzerror(file, &code);
            ::gzclose(file);
            throw Failure(path.string() + ": cannot be read: " + reason);
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > limit) {
            ::gzclose(file);
            throw Failure(path.string() + ": longer than " + std::to_string(limit) + " bytes once decompressed");
        }
    }
    ::gzclose(file);
    return text;
}

// Made once per run: each hmmsearch reads the binary form in a quarter of the
// time it takes to parse the text (0.01 s against 0.04 s, of the 0.1 s one
// search of a few hundred proteins costs). Without it the text serves, only
// slower.
std::unique_ptr<TemporaryFile> binaryHmmFile(const std::filesystem::path& hmmsearch, const std::filesystem::path& text,
                                             const ToolBounds& bounds)
{
    // hmmconvert is looked for first in the directory of the hmmsearch in use, so that the binary
    // form tends to come from the same installation as its reader. When hmmsearch has no directory
    // part, the path tested would be relative to the working directory, hence the has_parent_path
    // condition; the search by name follows.
    std::optional<std::filesystem::path> hmmconvert;
    if (const std::filesystem::path beside = hmmsearch.parent_path() / "hmmconvert";
        hmmsearch.has_parent_path() && ::access(beside.c_str(), X_OK) == 0)
        hmmconvert = beside;
    else
        hmmconvert = findProgram("hmmconvert");
    if (!hmmconvert) return nullptr;
    try {
        const ProgramOutput converted = runProgram(*hmmconvert, {"hmmconvert", "-b", text.string()}, longestHmmFile,
                                                   4096, bounds);
        // An empty output would make an HMM file without models, so it is treated like a failed
        // conversion.
        if (converted.out.empty()) return nullptr;
        auto binary = std::make_unique<TemporaryFile>(".h3m");
        binary->write(converted.out);
        return binary;
    } catch (const Failure&) {
        // No notice is given: a null result makes hmmFile fall back on the text, and the search
        // loses only time.
        return nullptr;
    }
}

const std::filesystem::path& MobilityModels::hmmFile() const
{
    // get waits for the conversion if it is still running, or runs it here if it was deferred. A
    // null result leads to the text file. The path returned belongs to a file held by the models,
    // so they must outlive its use, and hmmText must be set, which it is once ready is true.
    if (hmmBinary.valid())
        if (const std::unique_ptr<TemporaryFile>& binary = hmmBinary.get()) return binary->path();
    return hmmText->path();
}

MobilityModels prepareMobilityModels(const EvidenceOptions& options)
{
    MobilityModels models;
    if (!options.enabled || !options.searchMobility) return models;
    // All three requirements are checked before the return below, so a user who lacks several
    // learns of them in one run.
    models.prodigal = program(options.prodigal, "--prodigal", models.notices);
    models.hmmsearch = program(options.hmmsearch, "--hmmsearch", models.notices);
    if (options.mobilityHmm.empty())
        models.notices.push_back("no mobility-gene HMM file found beside the program (name one with --mobility-hmm, "
                                 "or turn the search off with --no-mobility): mobility genes not searched");
    if (!models.prodigal || !models.hmmsearch || options.mobilityHmm.empty()) return models;
    try {
        // hmmsearch reads plain text: the gzip file is decompressed once.
        const std::string text = decompressedFile(options.mobilityHmm, longestHmmFile);
        if (!text.starts_with("HMMER3"))
            throw Failure(options.mobilityHmm + ": not an HMM file of HMMER 3 (its first line should begin HMMER3)");
        models.hmmText = std::make_unique<TemporaryFile>(".hmm");
        models.hmmText->write(text);
        // 0.04 s, which the scan need not wait for.
        models.hmmBinary = std::async(options.threads > 1 ? std::launch::async : std::launch::deferred,
                                      binaryHmmFile, *models.hmmsearch, models.hmmText->path(), options.tools)
                               .share();
        // Set last, so that a Failure above leaves it false and the later steps return at once.
        models.ready = true;
    } catch (const Failure& failure) {
        models.notices.push_back(std::string(failure.what()) + ": mobility genes not searched");
    }
    return models;
}

GeneModel learnGeneModel(const MobilityModels& models, const std::vector<SequenceRecord>& records,
                         const ToolBounds& bounds)
{
    // The model is ready in two forms: with a training file, or without one when the genome has
    // fewer than shortestTrainingSample bases. findMobilityGenes then gives predictGenes no file.
    // It stays not ready if the models are not or if training fails.
    GeneModel model;
    if (!models.ready) return model;
    std::vector<std::string_view> letters;
    std::int64_t total = 0;
    for (const SequenceRecord& record : records) {
        letters.push_back(record.letters);
        total += record.baseCount();
    }
    try {
        if (total >= shortestTrainingSample) {
            model.training = std::make_unique<TemporaryFolder>("genes.trn");
            trainProdigal(*models.prodigal, trainingSample(letters, trainingLetters, trainingPiece),
                          model.training->file(), bounds);
        }
        model.ready = true;
    } catch (const Failure& failure) {
        model.notices.push_back(std::string(failure.what()) + ": mobility genes not searched");
    }
    return model;
}

std::vector<LetterStretch> searchStretches(std::vector<LetterStretch> islands, std::int64_t flank, std::int64_t join,
                                           std::int64_t recordLength)
{
    for (LetterStretch& stretch : islands) {
        stretch.start = std::max<std::int64_t>(0, stretch.start - flank);
        stretch.end = std::min(recordLength, stretch.end + flank);
    }
    // The merge below compares each stretch with the last one kept only, which is enough when
    // starts ascend.
    std::sort(islands.begin(), islands.end(),
              [](const LetterStretch& a, const LetterStretch& b) { return std::tie(a.start, a.end) < std::tie(b.start, b.end); });
    std::vector<LetterStretch> merged;
    for (const LetterStretch& stretch : islands) {
        // Empty stretches are dropped here, or they could bridge two others or be searched for
        // nothing.
        if (stretch.end <= stretch.start) continue;
        if (!merged.empty() && stretch.start - merged.back().end < join)
            merged.back().end = std::max(merged.back().end, stretch.end);
        else
            merged.push_back(stretch);
    }
    return merged;
}

namespace {

// Per record, the letters (base indexes) of joined contigs that the islands'
// flanks reach across contig ends.
std::vector<std::vector<LetterStretch>> joinedStretches(const std::vector<SequenceRecord>& records,
                                                        const GenomeResults& results,
                                                        const std::vector<ContigJoin>& joins,
                                                        std::int64_t flank)
{
    std::vector<std::vector<LetterStretch>> reached(records.size());
    if (joins.empty()) return reached;
    std::vector<std::int64_t> lengths;
    for (const SequenceRecord& record : records) lengths.push_back(record.writtenLength);
    for (const IslandResult& island : results.islands) {
        // This index comes from results.records but is used on lengths, which is built from
        // records, so both lists must hold the same records in the same order.
        const std::size_t r = recordIndex(results, island.record);
        for (const ReachedStretch& stretch :
             reachAcrossJoins(joins, lengths, r, island.start, island.end, flank)) {
            const SequenceRecord& record = records[stretch.record];
            // Filed under the joined contig, not the island's own, since that is where the letters
            // are to be searched.
            reached[stretch.record].push_back(
                {record.letterIndex(stretch.start), record.letterIndex(stretch.end)});
        }
    }
    return reached;
}

// The mobility genes of joined contigs within the island's flank reached
// across its contig's ends.
std::vector<const MobilityGeneResult*> joinedGenes(const GenomeResults& results, const IslandResult& island,
                                                   const std::vector<std::int64_t>& lengths,
                                                   std::int64_t flank)
{
    // The pointers refer to results.mobilityGenes and hold only until that vector changes.
    std::vector<const MobilityGeneResult*> genes;
    if (results.contigJoins.empty()) return genes;
    const std::size_t r = recordIndex(results, island.record);
    for (const ReachedStretch& stretch :
         reachAcrossJoins(results.contigJoins, lengths, r, island.start, island.end, flank))
        for (const MobilityGeneResult& gene : results.mobilityGenes)
            if (gene.record == results.records[stretch.record].name && gene.end > stretch.start &&
                gene.start < stretch.end)
                genes.push_back(&gene);
    return genes;
}

}  // namespace

MobilityGenes findMobilityGenes(const MobilityModels& models, const GeneModel& geneModel,
                                const std::vector<SequenceRecord>& records, const GenomeResults& results,
                                const EvidenceOptions& options)
{
    MobilityGenes found;
    if (!models.ready || !geneModel.ready) return found;
    // Set before anything is run, so that a genome without islands or without hits reads as
    // searched with nothing found, as distinct from a search that did not take place.
    found.search = GeneSearch::searched;
    found.joins = findContigJoins(records, results.replicons);
    const std::vector<std::vector<LetterStretch>> reached =
        joinedStretches(records, results, found.joins, options.mobilityFlank);
    std::vector<GeneTask> tasks;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const SequenceRecord& record = records[r];
        std::vector<LetterStretch> islands;
        for (const IslandResult& island : results.islands)
            if (island.record == record.name)
                islands.push_back({record.letterIndex(island.start), record.letterIndex(island.end)});
        // The join distance is two margins: each chunk may extend by geneMargin beyond its
        // stretch, so stretches 10000 letters or more apart have chunks that at most touch.
        std::vector<LetterStretch> stretches =
            searchStretches(std::move(islands), options.mobilityFlank, 2 * geneMargin, record.baseCount());
        if (!reached[r].empty()) {
            stretches.insert(stretches.end(), reached[r].begin(), reached[r].end());
            // The reached stretches may overlap the record's own, so all are merged again. The
            // flank is 0 this time because both sets already include it, and widening twice would
            // search beyond it.
            stretches = searchStretches(std::move(stretches), 0, 2 * geneMargin, record.baseCount());
        }
        // Stretches whose chunks would overlap are searched as one.
        for (const LetterStretch& stretch : stretches)
            for (const GeneChunk& chunk :
                 geneChunks(stretch.start, stretch.end, record.baseCount(), options.mobilityChunk, geneMargin))
                tasks.push_back({r, chunk, {}, {}});
    }
    // With nothing to search, neither program is started.
    if (tasks.empty()) return found;
    std::optional<std::filesystem::path> trainingFile;
    if (geneModel.training) trainingFile = geneModel.training->file();
    predictInParallel(tasks, records, *models.prodigal, trainingFile, options);
    // One failed chunk gives up the whole search. Keeping the genes of the others would make the
    // unsearched islands look as if they had no mobility genes, and the score depends on that
    // difference.
    for (const GeneTask& task : tasks)
        if (!task.failure.empty()) {
            found.notices.push_back(task.failure + ": mobility genes not searched");
            found.search = GeneSearch::off;
            return found;
        }

    std::vector<std::string> proteins;
    // Runs parallel to proteins: entry i tells where protein i came from. The pointers refer to
    // the genes inside tasks, which must not be changed from here on.
    std::vector<std::pair<std::size_t, const PredictedGene*>> genes;  // record, gene
    for (const GeneTask& task : tasks)
        for (const PredictedGene& gene : task.genes) {
            proteins.push_back(gene.protein);
            genes.emplace_back(task.record, &gene);
        }
    if (genes.empty()) return found;
    std::vector<std::optional<FamilyHit>> families;
    try {
        families = searchFamilies(*models.hmmsearch, models.hmmFile(), proteins, options.threads, options.tools);
    } catch (const Failure& failure) {
        found.notices.push_back(std::string(failure.what()) + ": mobility genes not searched");
        found.search = GeneSearch::off;
        return found;
    }
    for (std::size_t i = 0; i < genes.size(); ++i) {
        // families answers proteins by position; a gene without a family is no mobility gene and
        // is left out of the results.
        if (!families[i]) continue;
        const SequenceRecord& record = records[genes[i].first];
        const PredictedGene& gene = *genes[i].second;
        const FamilyHit& hit = *families[i];
        // From here on the gene is in written positions, like the islands it will be compared
        // with. It counts as partial if either of its ends is open.
        found.genes.push_back({record.name, record.writtenPosition(gene.start), record.writtenEnd(gene.end),
                               gene.strand, gene.openLeft || gene.openRight, hit.family, hit.accession, hit.score,
                               isIntegraseFamily(hit.family)});
    }
    // Genes are ordered by their record's place in the input, which sorting by name would not
    // keep: "contig10" sorts before "contig2".
    std::map<std::string, std::size_t> order;
    for (std::size_t r = 0; r < records.size(); ++r) order[records[r].name] = r;
    std::sort(found.genes.begin(), found.genes.end(), [&](const MobilityGeneResult& a, const MobilityGeneResult& b) {
        return std::tuple(order[a.record], a.start, a.end) < std::tuple(order[b.record], b.start, b.end);
    });
    return found;
}

// Counts are added to what the islands already hold, so an island that was annotated before must
// have its mobility fields reset first. genes is taken by value, which lets reachMobilityGenes
// pass the results' own lists back in while they are being replaced.
void annotateMobility(GenomeResults& results, MobilityGenes genes, std::int64_t flank)
{
    results.mobilitySearch = genes.search;
    results.mobilityFlank = flank;
    // Genes and joins are stored before the loop because joinedGenes reads them from results.
    results.mobilityGenes = std::move(genes.genes);
    results.contigJoins = std::move(genes.joins);
    std::vector<std::int64_t> lengths;
    for (const RecordResult& record : results.records) lengths.push_back(record.length);
    for (IslandResult& island : results.islands) {
        IslandEvidence& evidence = island.evidence;
        // Genes across a contig end count as flank genes and add their family, but give no
        // integrase distance: their positions are on another record and cannot be compared with
        // this island's edges.
        for (const MobilityGeneResult* gene : joinedGenes(results, island, lengths, flank)) {
            ++evidence.mobilityFlanks;
            addFamily(evidence.mobilityFamilies, gene->family);
        }
        for (const MobilityGeneResult& gene : results.mobilityGenes) {
            if (gene.record != island.record) continue;
            if (gene.end <= island.start - flank || gene.start >= island.end + flank) continue;
            // A gene belongs inside if its middle does. Doubling both sides avoids halving an odd
            // sum: for an island starting at 1000, a gene at 900..1101 gives 2001, at least 2000,
            // and is inside, while 900..1099 gives 1999 and counts as a flank gene.
            const std::int64_t twiceMiddle = gene.start + gene.end;
            const bool inside = twiceMiddle >= 2 * island.start && twiceMiddle < 2 * island.end;
            ++(inside ? evidence.mobilityInside : evidence.mobilityFlanks);
            addFamily(evidence.mobilityFamilies, gene.family);
            if (!gene.integrase) continue;
            const std::int64_t distance =
                std::min(distanceToPoint(gene, island.start), distanceToPoint(gene, island.end));
            // Keeps the distance of the integrase nearest to either edge; a negative value means
            // none has been seen yet.
            if (evidence.integraseEdgeDistance < 0 || distance < evidence.integraseEdgeDistance)
                evidence.integraseEdgeDistance = distance;
        }
        // Uses the flank of the search, not scoreIntegraseReach. With a flank of 10000, an
        // integrase 7000 letters from an edge sets this flag but makes no mark in scoreFacts,
        // which reads the distance itself.
        evidence.integraseAtEdge = evidence.integraseEdgeDistance >= 0 && evidence.integraseEdgeDistance < flank;
    }
}

}  // namespace tarnevo
