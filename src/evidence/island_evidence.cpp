/*
 * Searches sequence records for RNA genes with aragorn and barrnap, then uses those genes and
 * direct repeats to settle the edges and confidence of islands. findRnaGenes cuts the records into
 * tasks, runs them on worker threads and returns the genes in written positions. annotateIslands
 * takes that result, groups the islands by record and phase, reduces several scans to a consensus
 * and has the edges placed group by group. Placement works on letter indices while results hold
 * written positions, so positions are converted on the way in and back on the way out. A program
 * that is not found or fails costs a notice and its gene search.
 */
#include "evidence/island_evidence.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <cstdio>

#include "core/failure.hpp"
#include "evidence/child_process.hpp"
#include "evidence/replicate_consensus.hpp"

namespace tarnevo {
namespace {

// Neighbouring aragorn chunks share this many letters, more than the longest tmRNA gene.
constexpr std::int64_t aragornOverlap = 2000;
// barrnap searches with windows of 3,878 letters (1.2 times its longest model)
// around each hit: a chunk holds this much more than its kept part on each
// side, so that every gene kept and the windows around it lie inside it.
constexpr std::int64_t barrnapMargin = 10000;
// barrnap's own E-value cut-off, for a whole record.
constexpr double barrnapEvalue = 1e-6;
// Bounds on what the programs may write: a few hundred bytes per gene.
constexpr std::size_t outputLimit = 64u << 20;

// Lays the letters out as one FASTA record in lines of 80; the last line may be shorter, and empty
// letters give the header alone.
std::string fastaOf(std::string_view letters)
{
    std::string text = ">sequence\n";
    // Room for the letters, their line breaks and the header, so that the text is not reallocated
    // as it grows: 200 letters need 10 + 200 + 3 = 213 of the 218 reserved.
    text.reserve(letters.size() + letters.size() / 80 + 16);
    for (std::size_t i = 0; i < letters.size(); i += 80) {
        text += letters.substr(i, 80);
        text += '\n';
    }
    return text;
}

// The arguments are taken by value because the path of the FASTA file is appended as the last one.
// Positions in the genes returned count from the first letter handed in, so a caller that passes
// part of a record has to shift them.
std::vector<RnaGene> runOnLetters(const std::filesystem::path& program, std::vector<std::string> arguments,
                                  std::string_view letters,
                                  const std::function<std::vector<RnaGene>(std::string_view)>& parse)
{
    const TemporaryFile fasta(".fa");
    fasta.write(fastaOf(letters));
    arguments.push_back(fasta.path().string());
    return parse(runProgram(program, arguments, outputLimit).out);
}

// One search of the letters start .. end-1 of a record; the genes that start
// in keepStart .. keepEnd-1 are kept, in record letter positions. A chunk of a
// record has a share of the record's E-value cut-off (chunked barrnap).
struct SearchTask {
    std::size_t record = 0;
    bool aragorn = true;
    // The kept range lies inside the searched one. For one program the kept ranges of a record's
    // tasks join without gap or overlap, so a gene that two neighbouring chunks both find is kept
    // once.
    std::int64_t start = 0, end = 0, keepStart = 0, keepEnd = 0;
    bool chunk = false;
    std::vector<RnaGene> genes;
    std::string failure;  // why the program failed on it; empty when it did not
};

// barrnap with the run's threads, on a chunk with the chunk's share of the
// cut-off: an E-value grows with the letters searched, so a hit passes in the
// chunk exactly when it passes in the whole record.
std::vector<std::string> barrnapArguments(const SearchTask& task, const SequenceRecord& record, int threads)
{
    std::vector<std::string> arguments{"barrnap", "--quiet", "--kingdom", "bac", "--threads",
                                       std::to_string(std::max(1, threads))};
    // With a chunk size of 1,000,000, a middle chunk of a 2,500,000-letter record searches
    // 1,020,000 letters with its margins, so its cut-off is 1e-6 * 1.02 / 2.5 = 4.08e-7. The
    // margins count because they are searched too. A record searched whole gets no --evalue
    // argument.
    if (task.chunk) {
        char cutOff[32];
        std::snprintf(cutOff, sizeof cutOff, "%.17g",
                      barrnapEvalue * static_cast<double>(task.end - task.start) /
                          static_cast<double>(record.baseCount()));
        arguments.insert(arguments.end(), {"--evalue", cutOff});
    }
    return arguments;
}

// Runs the tasks on up to `threads` workers and returns when all have ended. Results and failures
// are left in the tasks themselves, so their order does not depend on which worker finishes first.
void runTasks(std::vector<SearchTask>& tasks, const std::vector<SequenceRecord>& records,
              const std::filesystem::path& aragorn, const std::filesystem::path& barrnap, int threads)
{
    std::mutex lock;
    std::size_t next = 0;
    auto work = [&] {
        for (;;) {
            std::size_t t = 0;
            {
                // The lock covers only the draw of an index. Each index is drawn once, so a worker
                // fills its task without locking; this relies on the vector not being resized
                // while workers run.
                const std::lock_guard guard(lock);
                if (next == tasks.size()) return;
                t = next++;
            }
            SearchTask& task = tasks[t];
            try {
                const std::string_view letters = std::string_view(records[task.record].letters)
                                                     .substr(static_cast<std::size_t>(task.start),
                                                             static_cast<std::size_t>(task.end - task.start));
                std::vector<RnaGene> genes =
                    task.aragorn
                        ? runOnLetters(aragorn, {"aragorn", "-t", "-m", "-gcbact", "-l", "-w"}, letters, parseAragorn)
                        : runOnLetters(barrnap, barrnapArguments(task, records[task.record], threads), letters,
                                       parseBarrnap);
                // The program saw only the task's letters: a gene at 500 in a task that starts at
                // 990,000 moves to 990,500. The test on the start comes after the shift because
                // the kept range is in record positions; a gene that begins in the range but ends
                // past it is kept whole.
                for (RnaGene& gene : genes) {
                    gene.start += task.start;
                    gene.end += task.start;
                    if (gene.start >= task.keepStart && gene.start < task.keepEnd) task.genes.push_back(std::move(gene));
                }
            } catch (const Failure& failure) {
                // The failure is stored, not passed on, because an exception that leaves a
                // thread's function ends the whole process. The worker then goes on to the next
                // task.
                task.genes.clear();
                task.failure = failure.what();
            }
        }
    };
    std::vector<std::thread> workers;
    // At least one worker when there is work, and no more workers than tasks; without tasks no
    // thread is started.
    const std::size_t count = std::min<std::size_t>(tasks.size(), static_cast<std::size_t>(std::max(1, threads)));
    for (std::size_t w = 0; w < count; ++w) workers.emplace_back(work);
    for (std::thread& worker : workers) worker.join();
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

// Binary search for the first letter whose written position is at least `written`, or baseCount()
// when there is none; it needs written positions that rise with the index. If the letters had
// written positions 0, 1, 2, 10 and 11, both 3 and 10 would give index 3. Thus an end that is one
// past a letter gives the index one past that letter, even before a gap.
std::int64_t letterIndexOf(const SequenceRecord& record, std::int64_t written)
{
    std::int64_t low = 0, high = record.baseCount();
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (record.writtenPosition(middle) < written) low = middle + 1; else high = middle;
    }
    return low;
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
    return {letterIndexOf(record, island.start), letterIndexOf(record, island.end)};
}

// The product with its anticodon, when it has one, in brackets: product tRNA-Ser with anticodon
// gct gives tRNA-Ser(gct).
std::string geneName(const RnaGeneResult& gene)
{
    return gene.anticodon.empty() ? gene.product : gene.product + "(" + gene.anticodon + ")";
}

// Islands of one record and phase, from every scan, as the consensus and the
// edge placement take them.
struct Group {
    std::string record;
    IslandPhase phase;
    // These point into results.islands and the other scans, so neither may be changed while groups
    // are in use.
    std::vector<std::vector<const IslandResult*>> scans;  // scan 0 is results' own
};

// Makes a group for each phase and record even when it has no islands, all first-phase groups
// before the refined ones, records in the order of results. annotateIslands keeps this order in
// its output.
std::vector<Group> groupsOf(const GenomeResults& results, const std::vector<std::vector<IslandResult>>& otherScans)
{
    std::vector<Group> groups;
    const std::size_t scanCount = 1 + otherScans.size();
    for (const IslandPhase phase : {IslandPhase::first, IslandPhase::refined})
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
std::vector<IslandResult> consensusOf(const Group& group, const SequenceRecord& record)
{
    std::vector<std::vector<Span>> spans;
    for (const auto& scan : group.scans) {
        spans.emplace_back();
        for (const IslandResult* island : scan) spans.back().push_back({island->start, island->end});
    }
    std::vector<IslandResult> islands;
    // Spans and consensus are in written positions here; placed() converts them later.
    for (const ConsensusIsland& agreed : consensusIslands(spans)) {
        IslandResult island;
        island.record = group.record;
        island.phase = group.phase;
        island.start = agreed.span.start;
        island.end = agreed.span.end;
        for (const auto& scan : group.scans) {
            int windows = 0;
            // Islands that only touch the consensus island do not count, since ends are exclusive.
            // Windows are summed within a scan but not across scans, which cover the same
            // sequence: overlapping islands of 3 and 4 windows in one scan and one of 5 in another
            // give max(7, 5) = 7.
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
    (void)record;
    return islands;
}

double gcOf(const SequenceRecord& record, Span letters)
{
    return gcFraction(std::string_view(record.letters)
                          .substr(static_cast<std::size_t>(letters.start), static_cast<std::size_t>(letters.length())));
}

// The islands of one group with their edges placed and their evidence.
std::vector<IslandResult> placed(const std::vector<IslandResult>& islands, const SequenceRecord& record,
                                 const std::vector<RnaGene>& genes, const std::vector<RnaGeneResult>& written,
                                 const GenomeResults& results, const EvidenceOptions& options)
{
    // Spans keep the order of islands, because the piece numbers that placeEdges returns are used
    // below as indices into islands. In the same way genes and written must be parallel: a gene
    // index found in letter positions picks the name from written.
    std::vector<Span> spans;
    for (const IslandResult& island : islands) spans.push_back(lettersOf(record, island));
    const double recordGc = gcFraction(record.letters);
    std::vector<IslandResult> out;
    for (const PlacedIsland& place : placeEdges(record.letters, spans, genes, options.edges)) {
        // Built afresh, since one placed island can stand for several given ones: windows add up
        // over the pieces, while the smallest P and the highest scan support are taken.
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
        // Signed: an island at 0.42 in a record at 0.50 gives -0.08. It is measured between the
        // placed edges, not the compositional ones.
        evidence.gcDeviation = island.gcFraction - recordGc;
        evidence.compositionalStart = record.writtenPosition(place.compositional.start);
        evidence.compositionalEnd = record.writtenEnd(place.compositional.end);
        evidence.leftPlaced = place.leftPlaced;
        evidence.rightPlaced = place.rightPlaced;
        evidence.pieces = static_cast<int>(place.pieces.size());
        if (place.leftGene) evidence.leftGene = geneName(written[*place.leftGene]);
        if (place.rightGene) evidence.rightGene = geneName(written[*place.rightGene]);
        if (place.repeat) {
            evidence.repeat = place.repeat->sequence;
            evidence.repeatLeftStart = record.writtenPosition(place.repeat->leftStart);
            evidence.repeatRightStart = record.writtenPosition(place.repeat->rightStart);
            evidence.repeatChance = place.repeatChance;
            evidence.repeatMeaningful = place.repeatMeaningful;
            evidence.repeatAtGene = place.repeatAtGene;
        }
        for (const RnaGeneResult& gene : results.genes) {
            if (gene.kind != "rRNA" || gene.record != record.name) continue;
            // Both sides are in written positions, so the island's start and end must be set
            // before this. A gene at 900 .. 2400 and an island from 2000 to 50000 share 2400 -
            // 2000 = 400; zero or less means they do not overlap.
            const std::int64_t shared = std::min(gene.end, island.end) - std::max(gene.start, island.start);
            if (shared <= 0) continue;
            evidence.rrnaLetters += shared;
            // Further copies of a product add their letters but not their name.
            if (evidence.rrna.find(gene.product) == std::string::npos)
                evidence.rrna += (evidence.rrna.empty() ? "" : ",") + gene.product;
        }
        // Comes last because the class is read from the repeat, gene, scan and rRNA fields filled
        // in above.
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
    RnaGenes found;
    const auto aragorn = program(options.searchTransferRna, options.aragorn, "--aragorn", "--no-trna",
                                 "tRNA and tmRNA genes", found.notices);
    const auto barrnap =
        program(options.searchRibosomalRna, options.barrnap, "--barrnap", "--no-rrna", "rRNA genes", found.notices);
    found.transferRna = aragorn ? GeneSearch::searched : GeneSearch::off;
    found.ribosomalRna = barrnap ? GeneSearch::searched : GeneSearch::off;

    std::vector<SearchTask> tasks;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const std::int64_t length = records[r].baseCount();
        // At least 1, since a chunk size of zero would keep the loops below from advancing.
        const std::int64_t barrnapChunk = std::max<std::int64_t>(options.barrnapChunk, 1);
        const std::int64_t aragornChunk = std::max<std::int64_t>(options.aragornChunk, 1);
        // A record no longer than one full chunk with both margins is searched whole, as splitting
        // it would save nothing. With chunks of 1,000,000 that holds up to 1,020,000 letters.
        if (barrnap && length <= barrnapChunk + 2 * barrnapMargin) {
            tasks.push_back({r, false, 0, length, 0, length, false, {}, {}});
        } else if (barrnap) {
            for (std::int64_t keepStart = 0; keepStart < length; keepStart += barrnapChunk) {
                const std::int64_t keepEnd = std::min(length, keepStart + barrnapChunk);
                tasks.push_back({r, false, std::max<std::int64_t>(0, keepStart - barrnapMargin),
                                 std::min(length, keepEnd + barrnapMargin), keepStart, keepEnd, true, {}, {}});
            }
        }
        if (aragorn)
            for (std::int64_t start = 0; start < length; start += aragornChunk) {
                const std::int64_t keepEnd = std::min(length, start + aragornChunk);
                // The overlap is only on the right: a gene belongs to the chunk where it starts,
                // and the extra letters let it be seen to its end.
                tasks.push_back({r, true, start, std::min(length, keepEnd + aragornOverlap), start, keepEnd, false, {}, {}});
            }
    }
    runTasks(tasks, records, aragorn.value_or(""), barrnap.value_or(""), options.threads);

    // A program that fails leaves its genes not searched, as a missing one does.
    for (const bool aragornTask : {true, false}) {
        // One failed task turns the search off for all records, because genes from the remaining
        // chunks alone would pass for a complete search. Only the first failure of each program is
        // reported.
        const auto failed = std::find_if(tasks.begin(), tasks.end(), [&](const SearchTask& task) {
            return task.aragorn == aragornTask && !task.failure.empty();
        });
        if (failed == tasks.end()) continue;
        found.notices.push_back(failed->failure + ": " + (aragornTask ? "tRNA and tmRNA genes" : "rRNA genes") +
                                " not searched");
        (aragornTask ? found.transferRna : found.ribosomalRna) = GeneSearch::off;
    }
    std::vector<RnaGeneResult> genes;
    for (const SearchTask& task : tasks) {
        // Drops the genes of tasks that succeeded too when another task of the same program
        // failed.
        if ((task.aragorn ? found.transferRna : found.ribosomalRna) == GeneSearch::off) continue;
        const SequenceRecord& record = records[task.record];
        for (const RnaGene& gene : task.genes)
            genes.push_back({record.name, std::string(rnaKindName(gene.kind)), record.writtenPosition(gene.start),
                             record.writtenEnd(gene.end), gene.strand, gene.product, gene.anticodon});
    }
    // Sorts records by their place in the input, not by name. Every gene's record name is already
    // a key, so the lookups in the comparison add nothing to the map.
    std::map<std::string, std::size_t> order;
    for (std::size_t r = 0; r < records.size(); ++r) order[records[r].name] = r;
    std::stable_sort(genes.begin(), genes.end(), [&](const RnaGeneResult& a, const RnaGeneResult& b) {
        return std::tuple(order[a.record], a.start, a.end) < std::tuple(order[b.record], b.start, b.end);
    });
    found.genes = std::move(genes);
    return found;
}

void annotateIslands(GenomeResults& results, const std::vector<SequenceRecord>& records, RnaGenes genes,
                     const EvidenceOptions& options, const std::vector<std::vector<IslandResult>>& otherScans)
{
    // Set before the groups are handled, because the loop below and placed() read the genes from
    // results.
    results.genes = std::move(genes.genes);
    results.transferRnaSearch = genes.transferRna;
    results.ribosomalRnaSearch = genes.ribosomalRna;
    results.evidence = true;
    const int scans = 1 + static_cast<int>(otherScans.size());
    std::vector<IslandResult> annotated;
    for (const Group& group : groupsOf(results, otherScans)) {
        // Looked up before the check for empty islands, so a record in results that is absent from
        // records throws even if it has no islands.
        const SequenceRecord& record = recordNamed(records, group.record);
        std::vector<IslandResult> islands;
        if (scans > 1) {
            islands = consensusOf(group, record);
        } else {
            for (const IslandResult* island : group.scans[0]) islands.push_back(*island);
        }
        if (islands.empty()) continue;
        // placeEdges needs islands in the order of their starts to join neighbouring pieces.
        std::sort(islands.begin(), islands.end(),
                  [](const IslandResult& a, const IslandResult& b) { return a.start < b.start; });
        // The record's genes in its letter positions, for the edge placement.
        std::vector<RnaGene> letterGenes;
        // Filled in step with letterGenes, rRNA genes included, so that one index names the same
        // gene in both.
        std::vector<RnaGeneResult> written;
        for (const RnaGeneResult& gene : results.genes) {
            if (gene.record != record.name) continue;
            const RnaKind kind = gene.kind == "tRNA" ? RnaKind::tRNA : gene.kind == "tmRNA" ? RnaKind::tmRNA : RnaKind::rRNA;
            letterGenes.push_back({kind, letterIndexOf(record, gene.start), letterIndexOf(record, gene.end),
                                   gene.strand, gene.product, gene.anticodon});
            written.push_back(gene);
        }
        for (IslandResult& island : placed(islands, record, letterGenes, written, results, options))
            annotated.push_back(std::move(island));
    }
    // Replaced only after the loop, since the groups point into the old islands.
    results.islands = std::move(annotated);
}

}  // namespace tarnevo
