#include "evidence/island_evidence.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>

#include "core/failure.hpp"
#include "core/parallel_for.hpp"
#include "evidence/aragorn.hpp"
#include "evidence/barrnap.hpp"
#include "evidence/child_process.hpp"
#include "evidence/replicate_consensus.hpp"

namespace tarnevo {
namespace {

// Bounds on what the programs may write: a few hundred bytes per gene.
constexpr std::size_t outputLimit = 64u << 20;
// The first few unexpected lines of a tool are quoted; the rest are counted.
constexpr std::size_t quotedLines = 3;

// The programs of the RNA search, as the run found them.
struct RnaTools {
    std::optional<std::filesystem::path> aragorn;
    std::optional<std::filesystem::path> barrnap;
};

// The version line of what a program wrote: the first line of standard
// output, then of standard error, that holds a letter or a digit.
std::string versionLine(const ProgramOutput& output)
{
    for (const std::string* text : {&output.out, &output.err})
        for (const std::string_view line : tool_text::linesOf(*text)) {
            const std::string_view trimmed = tool_text::trimmed(line);
            if (std::any_of(trimmed.begin(), trimmed.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
                return std::string(trimmed.substr(0, 200));
        }
    return "unknown (it printed no version)";
}

// A program that says its version at all says it at once.
constexpr double versionSeconds = 10;

ToolRecord toolRecord(const std::string& name, const std::filesystem::path& path, const std::vector<std::string>& arguments,
                      ToolBounds bounds)
{
    bounds.seconds = std::min(bounds.seconds, versionSeconds);
    std::string version;
    try {
        version = versionLine(runProgram(path, arguments, 1u << 16, 4096, bounds));
    } catch (const Failure& failure) {
        version = std::string("unknown (") + failure.what() + ")";
    }
    return {name, path.string(), version};
}

// One run of a tool on one batch, and what came of it.
struct SearchTask {
    bool aragorn = true;
    ToolBatch batch;
    BatchGenes found;
    std::string failure;  // why the program failed on it; empty when it did not
};

std::vector<SearchTask> searchTasks(const std::vector<SequenceRecord>& records, const RnaTools& tools,
                                    const EvidenceOptions& options, const RnaStretches& stretches,
                                    RnaGenes& found)
{
    std::vector<SearchTask> tasks;
    auto add = [&](bool aragorn, const ChunkRule& rule, const std::string& what) {
        Batches batches = batchesOf(records, rule, aragorn ? stretches.transferRna : stretches.ribosomalRna);
        for (ToolBatch& batch : batches.batches) tasks.push_back({aragorn, std::move(batch), {}, {}});
        if (batches.skippedRecords > 0)
            found.notices.push_back(std::string(aragorn ? "aragorn" : "barrnap") + ": " +
                                    std::to_string(batches.skippedRecords) + " of " + std::to_string(records.size()) +
                                    " records skipped (" + what + "): their " +
                                    (aragorn ? "tRNA and tmRNA genes" : "rRNA genes") + " not searched");
    };
    // barrnap first: of genes that begin and end together, its come first.
    if (tools.barrnap)
        add(false, barrnapChunks(options.barrnapChunk),
            "fewer than " + std::to_string(barrnapMinimumBases) + " bases, or not all of A, C, G and T");
    if (tools.aragorn) add(true, aragornChunks(options.aragornChunk), "no base A, C, G or T");
    return tasks;
}

// Runs every task, at most `threads` threads of the tools at once: a worker
// per task up to the budget. When every task runs at once, barrnap's nhmmer
// (the slowest of them, a few times aragorn's cost a letter) shares the
// threads that the aragorn tasks leave; otherwise each task has one.
void runTasks(std::vector<SearchTask>& tasks, const std::vector<SequenceRecord>& records, const RnaTools& tools,
              int threads, const ToolBounds& bounds)
{
    const int budget = std::max(1, threads);
    const int workers = static_cast<int>(std::min<std::size_t>(tasks.size(), static_cast<std::size_t>(budget)));
    const auto barrnapTasks = static_cast<int>(
        std::count_if(tasks.begin(), tasks.end(), [](const SearchTask& task) { return !task.aragorn; }));
    const int aragornTasks = static_cast<int>(tasks.size()) - barrnapTasks;
    const int barrnapThreads = workers == static_cast<int>(tasks.size()) && barrnapTasks > 0
                                   ? std::max(1, (budget - aragornTasks) / barrnapTasks)
                                   : 1;
    parallelFor(tasks.size(), workers, [&](std::size_t index, int) {
        SearchTask& task = tasks[index];
        try {
            const TemporaryFile fasta(".fa");
            fasta.write(batchFasta(task.batch, records));
            const std::vector<std::string> arguments =
                task.aragorn ? aragornArguments(fasta.path())
                             : barrnapArguments(task.batch, records, barrnapThreads, fasta.path());
            const std::string output = runProgram(task.aragorn ? *tools.aragorn : *tools.barrnap, arguments, outputLimit, 4096, bounds).out;
            task.found = genesOfBatch(task.batch, records, task.aragorn ? parseAragorn(output) : parseBarrnap(output),
                                      task.aragorn ? "aragorn" : "barrnap");
        } catch (const Failure& failure) {
            task.found = {};
            task.failure = failure.what();
        }
    });
}

// Gives the path of a program to run, or nothing. A search turned off by the user is silent, while
// one that was wanted but has no program adds a notice, so that missing genes are not taken for a
// finding.
std::optional<std::filesystem::path> program(bool wanted, const std::string& name, const std::string& option,
                                             const std::string& off, const std::string& what,
                                             std::vector<std::string>& notices)
{
    if (!wanted) return std::nullopt;
    auto found = findProgram(name);
    if (!found)
        notices.push_back(name + " not found (install it, name it with " + option + ", or turn it off with " + off +
                          "): " + what + " not searched");
    return found;
}

// The warnings of one tool's tasks: the first few lines quoted, the rest
// counted, and the genes clipped to their sequences counted.
void addWarnings(const std::vector<SearchTask>& tasks, bool aragorn, std::vector<std::string>& notices)
{
    const std::string name = aragorn ? "aragorn" : "barrnap";
    std::size_t lines = 0, clipped = 0;
    for (const SearchTask& task : tasks) {
        if (task.aragorn != aragorn) continue;
        clipped += task.found.clipped;
        for (const std::string& warning : task.found.warnings)
            if (++lines <= quotedLines) notices.push_back(warning);
    }
    if (lines > quotedLines)
        notices.push_back(name + ": " + std::to_string(lines - quotedLines) + " more lines of its output passed over");
    if (clipped > 0)
        notices.push_back(name + ": " + std::to_string(clipped) + (clipped == 1 ? " gene" : " genes") +
                          " running past an end of its sequence (a partial gene at a contig end) clipped to it");
}

// The reference points into records, which must outlive its use. When a name occurs twice the
// first record is given.
const SequenceRecord& recordNamed(const std::vector<SequenceRecord>& records, const std::string& name)
{
    for (const SequenceRecord& record : records)
        if (record.name == name) return record;
    throw Failure("island on record " + name + ", which is not among the records read");
}

Span lettersOf(const SequenceRecord& record, const IslandResult& island)
{
    return {record.letterIndex(island.start), record.letterIndex(island.end)};
}

std::string geneName(const RnaGene& gene)
{
    return gene.anticodon.empty() ? gene.product : gene.product + "(" + gene.anticodon + ")";
}

// Islands of one record and phase, from every scan, as the consensus and the
// edge placement take them.
struct Group {
    std::string record;
    ScanPhase phase;
    // These point into results.islands and the other scans, so neither may be changed while groups
    // are in use.
    std::vector<std::vector<const IslandResult*>> scans;  // scan 0 is results' own
};

std::vector<Group> groupsOf(const GenomeResults& results, const std::vector<std::vector<IslandResult>>& otherScans)
{
    std::vector<Group> groups;
    const std::size_t scanCount = 1 + otherScans.size();
    for (const ScanPhase phase : {ScanPhase::first, ScanPhase::refinement})
        for (const RecordResult& record : results.records) {
            Group group{record.name, phase, std::vector<std::vector<const IslandResult*>>(scanCount)};
            for (std::size_t s = 0; s < scanCount; ++s)
                for (const IslandResult& island : s == 0 ? results.islands : otherScans[s - 1])
                    if (island.record == record.name && island.phase == phase) group.scans[s].push_back(&island);
            groups.push_back(std::move(group));
        }
    return groups;
}

// The consensus islands of a group, with the windows and best P of the scans'
// islands that overlap them: the most windows any one scan merged there, and
// the smallest P of any.
std::vector<IslandResult> consensusOf(const Group& group)
{
    std::vector<std::vector<Span>> spans;
    for (const auto& scan : group.scans) {
        spans.emplace_back();
        for (const IslandResult* island : scan) spans.back().push_back({island->start, island->end});
    }
    std::vector<IslandResult> islands;
    for (const ConsensusIsland& agreed : consensusIslands(spans)) {
        IslandResult island;
        island.record = group.record;
        island.phase = group.phase;
        island.start = agreed.span.start;
        island.end = agreed.span.end;
        for (const auto& scan : group.scans) {
            int windows = 0;
            for (const IslandResult* other : scan)
                if (other->start < island.end && island.start < other->end) {
                    windows += other->windows;
                    island.bestPValue = std::min(island.bestPValue, other->bestPValue);
                }
            island.windows = std::max(island.windows, windows);
        }
        island.evidence.scansCalling = agreed.scansCalling;
        island.evidence.scans = agreed.scans;
        islands.push_back(std::move(island));
    }
    return islands;
}

double gcOf(const SequenceRecord& record, Span letters)
{
    return gcFraction(std::string_view(record.letters)
                          .substr(static_cast<std::size_t>(letters.start), static_cast<std::size_t>(letters.length())));
}

// The islands of one group with their edges placed and their evidence.
std::vector<IslandResult> placed(const std::vector<IslandResult>& islands, const SequenceRecord& record,
                                 const std::vector<RnaGene>& genes, const GenomeResults& results, const EvidenceOptions& options)
{
    std::vector<Span> spans;
    for (const IslandResult& island : islands) spans.push_back(lettersOf(record, island));
    const double recordGc = results.records[recordIndex(results, record.name)].gcFraction;  // counted once, with the record
    std::vector<IslandResult> out;
    for (const PlacedIsland& place : placeEdges(record.letters, spans, genes, options.edges)) {
        IslandResult island;
        island.record = record.name;
        island.phase = islands[place.pieces.front()].phase;
        island.start = record.writtenPosition(place.placed.start);
        island.end = record.writtenEnd(place.placed.end);
        IslandEvidence& evidence = island.evidence;
        evidence.present = true;
        evidence.scansCalling = 0;
        evidence.scans = islands[place.pieces.front()].evidence.scans;
        for (const std::size_t piece : place.pieces) {
            island.windows += islands[piece].windows;
            island.bestPValue = std::min(island.bestPValue, islands[piece].bestPValue);
            evidence.scansCalling = std::max(evidence.scansCalling, islands[piece].evidence.scansCalling);
        }
        island.gcFraction = gcOf(record, place.placed);
        evidence.gcDeviation = island.gcFraction - recordGc;
        evidence.compositionalStart = record.writtenPosition(place.compositional.start);
        evidence.compositionalEnd = record.writtenEnd(place.compositional.end);
        evidence.leftPlaced = place.leftPlaced;
        evidence.rightPlaced = place.rightPlaced;
        evidence.pieces = static_cast<int>(place.pieces.size());
        if (place.leftGene) evidence.leftGene = geneName(genes[*place.leftGene]);
        if (place.rightGene) evidence.rightGene = geneName(genes[*place.rightGene]);
        if (place.repeat) {
            evidence.repeat = place.repeat->sequence;
            evidence.repeatLeftStart = record.writtenPosition(place.repeat->leftStart);
            evidence.repeatRightStart = record.writtenPosition(place.repeat->rightStart);
            evidence.repeatChance = place.repeatChance;
            evidence.repeatMeaningful = place.repeatMeaningful;
            evidence.repeatAtGene = place.repeatAtGene;
        }
        // The island's share of each rRNA gene, counted in the record as
        // written (what the reader skipped inside the shared part counts).
        for (const RnaGene& gene : genes) {
            if (gene.kind != RnaKind::rRNA) continue;
            const std::int64_t shared = std::min(record.writtenEnd(gene.end), island.end) -
                                        std::max(record.writtenPosition(gene.start), island.start);
            if (shared <= 0) continue;
            evidence.rrnaLetters += shared;
            if (evidence.rrna.find(gene.product) == std::string::npos)
                evidence.rrna += (evidence.rrna.empty() ? "" : ",") + gene.product;
        }
        evidence.confidence = confidenceClass(evidence);
        out.push_back(std::move(island));
    }
    return out;
}

}  // namespace

// Grades an island from its evidence alone, so the fields it reads must be complete before the
// call.
std::string confidenceClass(const IslandEvidence& evidence)
{
    // Any shared rRNA letter decides the class, whatever the repeats and genes say, because rRNA
    // operons also stand out by composition without being acquired.
    if (evidence.rrnaLetters > 0) return "rRNA";
    // A repeat at a gene gives 2. One weaker sign gives 1: a gene near either edge, even if the
    // edge did not move onto it, or a repeat too long for chance.
    int level = evidence.repeatAtGene ? 2
                : (!evidence.leftGene.empty() || !evidence.rightGene.empty() || evidence.repeatMeaningful) ? 1
                                                                                                           : 0;
    // Support from too small a share of the scans costs one level, so a repeat at a gene falls
    // from high to medium, and low stays low. With a single scan there is no agreement to judge.
    if (evidence.scans > 1 && evidence.scansCalling < steadySupport * evidence.scans) level = std::max(0, level - 1);
    return level == 2 ? "high" : level == 1 ? "medium" : "low";
}

RnaGenes findRnaGenes(const std::vector<SequenceRecord>& records, const EvidenceOptions& options)
{
    std::vector<SearchStretch> whole;
    for (std::size_t r = 0; r < records.size(); ++r) whole.push_back({r, 0, records[r].writtenLength});
    RnaGenes found = findRnaGenes(records, options, {whole, whole});
    found.nearIslands = false;
    found.stretches = {};
    return found;
}

namespace {

// Spans of letters as written positions, merged where they meet, clipped to the record.
std::vector<SearchStretch> writtenStretches(std::size_t r, const SequenceRecord& record, std::vector<Span> spans)
{
    for (Span& span : spans) {
        span.start = std::max<std::int64_t>(0, span.start);
        span.end = std::min(record.baseCount(), span.end);
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return std::tie(a.start, a.end) < std::tie(b.start, b.end); });
    std::vector<Span> merged;
    for (const Span& span : spans) {
        if (span.end <= span.start) continue;
        if (!merged.empty() && span.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, span.end);
        else
            merged.push_back(span);
    }
    std::vector<SearchStretch> stretches;
    for (const Span& span : merged) {
        // From the written place of the first letter (or the record's start)
        // to just past the last letter (or the record's end), so that a
        // stretch reaching a record's end holds what is written there.
        const std::int64_t start = span.start == 0 ? 0 : record.writtenPosition(span.start);
        const std::int64_t end = span.end == record.baseCount() ? record.writtenLength : record.writtenEnd(span.end);
        if (end > start) stretches.push_back({r, start, end});
    }
    return stretches;
}

}  // namespace

RnaStretches rnaSearchStretches(const std::vector<SequenceRecord>& records,
                                const std::vector<const std::vector<IslandResult>*>& islands,
                                const EvidenceOptions& options)
{
    const std::int64_t flank = std::max<std::int64_t>(0, options.edges.flank);
    const std::int64_t edgeReach = flank + transferRnaReach, islandReach = flank + ribosomalRnaReach;
    std::map<std::string, std::size_t> index;
    for (std::size_t r = 0; r < records.size(); ++r) index.emplace(records[r].name, r);
    std::vector<std::vector<Span>> edges(records.size()), wholes(records.size());
    for (const std::vector<IslandResult>* list : islands)
        for (const IslandResult& island : *list) {
            const auto found = index.find(island.record);
            if (found == index.end()) continue;
            const Span span = lettersOf(records[found->second], island);
            edges[found->second].push_back({span.start - edgeReach, span.start + edgeReach});
            edges[found->second].push_back({span.end - edgeReach, span.end + edgeReach});
            wholes[found->second].push_back({span.start - islandReach, span.end + islandReach});
        }
    RnaStretches stretches;
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (const SearchStretch& stretch : writtenStretches(r, records[r], std::move(edges[r])))
            stretches.transferRna.push_back(stretch);
        for (const SearchStretch& stretch : writtenStretches(r, records[r], std::move(wholes[r])))
            stretches.ribosomalRna.push_back(stretch);
    }
    return stretches;
}

RnaToolVersions askRnaToolVersions(const EvidenceOptions& options)
{
    RnaToolVersions asked;
    if (options.searchTransferRna)
        if (const auto aragorn = findProgram(options.aragorn))
            asked.aragorn = toolRecord("aragorn", *aragorn, aragornVersionArguments(), options.tools);
    if (options.searchRibosomalRna)
        if (const auto barrnap = findProgram(options.barrnap))
            asked.barrnap = toolRecord("barrnap", *barrnap, barrnapVersionArguments(), options.tools);
    return asked;
}

RnaGenes findRnaGenes(const std::vector<SequenceRecord>& records, const EvidenceOptions& options,
                      RnaStretches stretches)
{
    return findRnaGenes(records, options, std::move(stretches), RnaToolVersions{});
}

RnaGenes findRnaGenes(const std::vector<SequenceRecord>& records, const EvidenceOptions& options,
                      RnaStretches stretches, const RnaToolVersions& asked)
{
    RnaGenes found;
    found.nearIslands = true;
    found.stretches = std::move(stretches);
    RnaTools tools;
    tools.aragorn = program(options.searchTransferRna, options.aragorn, "--aragorn", "--no-trna",
                            "tRNA and tmRNA genes", found.notices);
    tools.barrnap =
        program(options.searchRibosomalRna, options.barrnap, "--barrnap", "--no-rrna", "rRNA genes", found.notices);
    found.transferRna = tools.aragorn ? GeneSearch::searched : GeneSearch::off;
    found.ribosomalRna = tools.barrnap ? GeneSearch::searched : GeneSearch::off;

    std::vector<SearchTask> tasks = searchTasks(records, tools, options, found.stretches, found);
    runTasks(tasks, records, tools, options.threads, options.tools);

    // A program that fails leaves its genes not searched, as a missing one does.
    for (const bool aragornTask : {true, false}) {
        const auto failed = std::find_if(tasks.begin(), tasks.end(), [&](const SearchTask& task) {
            return task.aragorn == aragornTask && !task.failure.empty();
        });
        if (failed == tasks.end()) {
            addWarnings(tasks, aragornTask, found.notices);
            continue;
        }
        found.notices.push_back(failed->failure + ": " + (aragornTask ? "tRNA and tmRNA genes" : "rRNA genes") +
                                " not searched");
        (aragornTask ? found.transferRna : found.ribosomalRna) = GeneSearch::off;
    }
    // The versions of the programs whose genes are used, for the provenance,
    // asked once the search is done.
    // (or before, when the caller asked them of the same programs).
    const auto versionOf = [&](const std::optional<ToolRecord>& before, const char* name,
                               const std::filesystem::path& path, const std::vector<std::string>& arguments) {
        if (before && before->path == path.string()) return *before;
        return toolRecord(name, path, arguments, options.tools);
    };
    if (found.transferRna == GeneSearch::searched)
        found.tools.push_back(versionOf(asked.aragorn, "aragorn", *tools.aragorn, aragornVersionArguments()));
    if (found.ribosomalRna == GeneSearch::searched)
        found.tools.push_back(versionOf(asked.barrnap, "barrnap", *tools.barrnap, barrnapVersionArguments()));
    std::vector<RecordGene> genes;
    for (const SearchTask& task : tasks) {
        if ((task.aragorn ? found.transferRna : found.ribosomalRna) == GeneSearch::off) continue;
        genes.insert(genes.end(), task.found.genes.begin(), task.found.genes.end());
    }
    std::stable_sort(genes.begin(), genes.end(), [](const RecordGene& a, const RecordGene& b) {
        return std::tuple(a.record, a.gene.start, a.gene.end) < std::tuple(b.record, b.gene.start, b.gene.end);
    });
    found.genes = std::move(genes);
    return found;
}

std::vector<RnaGeneResult> resultGenes(const std::vector<SequenceRecord>& records, const std::vector<RecordGene>& genes)
{
    std::vector<RnaGeneResult> kept;
    kept.reserve(genes.size());
    for (const auto& [r, gene] : genes)
        kept.push_back({records.at(r).name, gene.kind, gene.start, gene.end, gene.strand, gene.product, gene.anticodon});
    return kept;
}

void annotateIslands(GenomeResults& results, const std::vector<SequenceRecord>& records, RnaGenes genes,
                     const EvidenceOptions& options, const std::vector<std::vector<IslandResult>>& otherScans)
{
    results.genes = resultGenes(records, genes.genes);
    results.rnaSearchedNearIslands = genes.nearIslands;
    for (auto [from, to] : {std::pair{&genes.stretches.transferRna, &results.transferRnaSearched},
                            std::pair{&genes.stretches.ribosomalRna, &results.ribosomalRnaSearched}}) {
        to->clear();
        for (const SearchStretch& stretch : *from) to->push_back({records[stretch.record].name, stretch.start, stretch.end});
    }
    results.transferRnaSearch = genes.transferRna;
    results.ribosomalRnaSearch = genes.ribosomalRna;
    results.evidence = true;
    const int scans = 1 + static_cast<int>(otherScans.size());
    std::vector<IslandResult> annotated;
    for (const Group& group : groupsOf(results, otherScans)) {
        const SequenceRecord& record = recordNamed(records, group.record);
        std::vector<IslandResult> islands;
        if (scans > 1) {
            islands = consensusOf(group);
        } else {
            for (const IslandResult* island : group.scans[0]) islands.push_back(*island);
        }
        if (islands.empty()) continue;
        std::sort(islands.begin(), islands.end(),
                  [](const IslandResult& a, const IslandResult& b) { return a.start < b.start; });
        // The record's genes, in its letters as the edge placement takes them.
        const auto r = static_cast<std::size_t>(&record - records.data());
        std::vector<RnaGene> recordGenes;
        for (const RecordGene& gene : genes.genes)
            if (gene.record == r) recordGenes.push_back(gene.gene);
        for (IslandResult& island : placed(islands, record, recordGenes, results, options))
            annotated.push_back(std::move(island));
    }
    results.islands = std::move(annotated);
}

}  // namespace tarnevo
