// GenomeResults: everything one run found in one genome, held in memory so that
// each result file (BED, GFF3, window tables, the plot and the HTML report) is
// written from the same model. Positions are those of the sequence as written
// in its file, counted from 0; an interval [start, end) includes its start and
// excludes its end. The writers in reports/ convert to their own conventions
// (GFF3 counts from 1 and includes both ends). The engine fills the windows,
// the G+C bins and the RNA genes in letter indices of their records;
// reports/written_positions turns them into written positions before the
// files are made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "findings/scan_phase.hpp"
#include "results/provenance.hpp"

namespace tarnevo {

// "first" or "refined": the word used for a phase in every file.
std::string_view phaseName(ScanPhase phase);

// G+C content of a record in consecutive bins. starts[i] is the position of
// the first letter of bin i (its letter index as the engine fills it, its
// written position in the files); fractions[i] its G+C fraction over the
// A, C, G and T letters it holds (NaN for a bin with none of them).
struct GcTrack {
    std::int64_t binLength = 0;  // letters per bin; the last bin may be shorter
    std::vector<std::int64_t> starts;
    std::vector<double> fractions;
    // GC skew of bin i, (G - C) / (G + C) over its G and C letters (NaN for a
    // bin with neither); empty when not measured.
    std::vector<double> skews;
};

// The G+C letters and all A, C, G and T letters (either case) of a stretch.
struct BaseCounts {
    std::int64_t gc = 0;
    std::int64_t bases = 0;
};

struct RecordResult {
    std::string name;
    std::int64_t length = 0;  // record length as written
    double gcFraction = 0.0;  // G+C over the A, C, G and T letters of the record
    GcTrack gc;
    BaseCounts bases{};  // the record's letters counted, from which gcFraction comes; zero when not counted
};

// One significant window of either phase.
struct WindowResult {
    std::string record;
    ScanPhase phase = ScanPhase::first;
    int size = 0;            // window length in letters
    std::int64_t start = 0;  // 0-based, included
    std::int64_t end = 0;    // excluded
    double centre = 0.0;
    double pValue = 1.0;
};

// What an island's surroundings show beside its composition (tarnevo run
// looks for it; `present` is false for islands read back from a dialogue
// session, whose files then keep their earlier form).
struct IslandEvidence {
    bool present = false;
    // The tRNA or tmRNA gene nearest each edge (within the flank searched), as
    // "tRNA-Leu(caa)" or "tmRNA"; empty for none.
    std::string leftGene;
    std::string rightGene;
    // The longest exact direct repeat with a copy near each edge; empty for none.
    std::string repeat;
    std::int64_t repeatLeftStart = 0;   // 0-based written start of each copy
    std::int64_t repeatRightStart = 0;
    double repeatChance = 0;      // repeats this long expected by chance in the search
    bool repeatMeaningful = false;  // repeatChance at most the limit (docs/evidence.md)
    bool repeatAtGene = false;      // a copy lies in a tRNA/tmRNA gene: the attachment sites
    std::string rrna;               // rRNA genes the island overlaps ("16S_rRNA,5S_rRNA"); empty for none
    std::int64_t rrnaLetters = 0;   // letters of the island in rRNA genes
    double gcDeviation = 0;         // G+C of the island minus G+C of its record
    int scansCalling = 1;           // replicate scans calling any of its letters
    int scans = 1;                  // replicate scans in all
    std::int64_t compositionalStart = 0;  // the edges the scan gave, before placement
    std::int64_t compositionalEnd = 0;
    bool leftPlaced = false;   // the left edge moved onto a gene or an attachment site
    bool rightPlaced = false;
    int pieces = 1;            // scan islands merged into this one
    // Mobility genes (integrases, transposases, recombinases, excisionases,
    // phage proteins; see MobilityGeneResult): those whose middle lies in the
    // island, those outside it that reach into the mobilityFlank letters
    // beside an edge, the families of both (distinct, by position,
    // comma-separated), and the integrase or recombinase among them nearest an
    // edge: its distance to that edge in letters (0 when it spans it; -1 for
    // none), and whether it lies within the flank of the edge (a distance
    // below mobilityFlank, inside the island or out).
    int mobilityInside = 0;
    int mobilityFlanks = 0;
    std::string mobilityFamilies;
    std::int64_t integraseEdgeDistance = -1;
    bool integraseAtEdge = false;
    std::string confidence;    // high, medium, low or rRNA (docs/calling.md gives the rules)
    // The island score (evidence/island_score.hpp) when the calls were made by
    // it; scored is false for the classes of composition-only calling.
    bool scored = false;
    int score = 0;
    // The relatives given (tarnevo run --relatives, --relatives-within-run;
    // none: 0 and the files keep their form without them), those covering at
    // least half of the island, those covering less while covering at least
    // half of each 5 kb flank, and the island's letters covered summed over
    // the relatives, as a share of given × its letters (docs/relatives.md).
    int relativesGiven = 0;
    int relativesWith = 0;
    // Which relatives carry it: their numbers from 1 in the order given (the
    // picture's "relative N" rows), as many as relativesWith.
    std::vector<int> relativesCarrying;
    // Of relativesWith, those that carry it at their identity with the
    // genome's backbone (evidence/relatives.hpp): what the score counts.
    int relativesWithAtBackbone = 0;
    int relativesWithout = 0;
    double relativesAligned = 0;
    // A stretch that the relatives lack (a comparative island) lies in the
    // island; with windows 0 the island was called on that comparison alone.
    bool comparative = false;
};

struct IslandResult {
    std::string record;
    ScanPhase phase = ScanPhase::first;
    std::int64_t start = 0;  // 0-based, included
    std::int64_t end = 0;    // excluded
    int windows = 0;         // significant windows merged into the island
    double bestPValue = 1.0;
    double gcFraction = 0.0;
    std::string id;           // first_1, refined_1, ... (see numberIslands)
    std::string parentFirst;  // id of the first-phase island a refined one lies in; empty otherwise
    IslandEvidence evidence;
};

// The kinds of structural RNA gene: tRNA and tmRNA genes (by aragorn), rRNA
// genes (by barrnap).
enum class RnaKind { tRNA, tmRNA, rRNA };

// "tRNA", "tmRNA", "rRNA": the kind's word in every file.
std::string_view rnaKindName(RnaKind kind);

// A structural RNA gene of a record: tRNA and tmRNA genes by aragorn, rRNA
// genes by barrnap. 0-based, end exclusive: letter indices as the engine
// fills them, written positions in the files.
struct RnaGeneResult {
    std::string record;
    RnaKind kind = RnaKind::tRNA;
    std::int64_t start = 0;
    std::int64_t end = 0;
    char strand = '+';
    std::string product;    // tRNA-Leu, tmRNA, 16S_rRNA, ...
    std::string anticodon;  // a tRNA's, as aragorn writes it; empty otherwise
};

// Written positions [start, end) of a record.
struct RecordStretch {
    std::string record;
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// A protein-coding gene (predicted by prodigal) whose protein belongs to a
// family of mobility genes (hmmsearch with Pfam's gathering cut-offs; the
// family of its best hit). Written positions, 0-based, end exclusive.
struct MobilityGeneResult {
    std::string record;
    std::int64_t start = 0;
    std::int64_t end = 0;
    char strand = '+';
    bool partial = false;    // it runs off an end of its record
    std::string family;      // the Pfam family's name: "Phage_integrase"
    std::string accession;   // "PF00589.18"
    double score = 0;        // hmmsearch's bit score
    bool integrase = false;  // a family of integrases or site-specific recombinases
};

// Two record ends that a draft assembly joins: the letters leaving record
// `from` at that end are the letters entering record `to` at its end, for the
// assembler's contigs overlap by the same letters where they meet. Leaving a
// record by its right end reads it forwards; by its left end, reverse
// complemented. Entering `to` at its left end reads it forwards from its
// start; at its right end, reverse complemented from its end. Every join is
// listed in both directions. Record indexes are of GenomeResults::records.
struct ContigJoin {
    std::size_t from = 0;
    bool fromRight = false;
    std::size_t to = 0;
    bool toRight = false;
};

// Whether a kind of gene was looked for: a program that is missing or turned
// off leaves its genes "not searched", which is not the same as none found.
enum class GeneSearch { off, searched };

// The inflation of the window test that a calibrated run (--calibrate)
// measured on null windows for one phase and window size, and took out of
// every window's test before its P-value was recorded.
struct InflationResult {
    ScanPhase phase = ScanPhase::first;
    int size = 0;            // window length in letters
    double lambda = 1.0;     // at least 1
    long long nullWindows = 0;  // how many null windows it was measured on
    // The empirical null instead of genomic control: the location and scale
    // of the null windows' t, and P-values from its upper tail.
    bool empirical = false;
    bool fitted = true;  // false: the spread could not be measured, and no window was judged significant
    double location = 0.0;
    double scale = 1.0;
    std::string replicon;  // the replicon's first record, when the genome has several
};

// A known island given with `tarnevo run --known`: a BED line's record,
// start (0-based) and end (excluded), its name (the fourth field, or empty)
// and the line it came from.
struct KnownIsland {
    std::string record;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string name;
    int line = 0;
};

// A relative of the genome (tarnevo run --relatives): its file as given and,
// per record of the results (in their order), the stretches [start, end) of
// the record that its alignments cover, sorted, apart from each other.
struct RelativeTrack {
    std::string name;
    std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> covered;
};

// The settings of a `tarnevo run` that its files name: as given on the
// command line, or their defaults.
struct RunSettings {
    int measure = 4;
    int kmerLength = 4;
    int windowSize = 5000;
    int windowIncrement = 5000;
    int windowStep = 2500;
    int sampleCount = 30;
    std::optional<double> cutOffPValue;  // unset: the first phase calls by the false discovery rate
    int overlapWindowCount = 1;
    struct Refinement {
        int windowSize = 0;
        int windowStep = 0;
        std::optional<double> cutOffPValue;
        int overlapWindowCount = 1;
    };
    std::optional<Refinement> refinement;  // unset: no refinement
    bool byFdr = false;  // some phase calls by the false discovery rate, which is then named
    double falseDiscoveryRate = 0.1;
    std::optional<double> extendPValue;  // unset: islands of the cores alone
    std::optional<long long> nullWindows;  // unset: not calibrated
    bool empiricalNull = false;            // the calibration's empirical null rather than genomic control
    bool eachRecordAReplicon = false;      // --replicons each
    std::string islandsFile;               // the islands refined instead of the first phase's; empty for none
    int replicates = 1;                    // scans in all
    struct Relatives {
        std::string preset;
        double absentShare = 1;
    };
    std::optional<Relatives> relatives;  // unset: compared with none
};

// The settings of a dialogue session that `tarnevo report` was told, or
// assumed where it was not (the session's files do not record them).
struct SessionSettings {
    int measure = 4;
    bool measureAssumed = false;
    double cutOffPValue = 0.1;
    bool cutOffAssumed = false;
    std::optional<double> refineCutOffPValue;  // unset: the session has no refinement
    bool refineCutOffAssumed = false;
    std::string folder;  // where the session's files were read, as given
};

// How one phase called its islands in one replicon when it called them by
// the false discovery rate: the P-value its cores passed at.
struct RepliconCalling {
    ScanPhase phase = ScanPhase::first;
    std::string replicon;  // the replicon's first record, when the genome has several
    bool byFdr = false;    // false: by the fixed cut-off of the settings
    std::optional<double> coreCutOff;  // unset: no window passed
};

struct GenomeResults {
    std::string name;
    std::vector<RecordResult> records;  // in the order of the sequence file
    std::vector<WindowResult> windows;
    std::vector<IslandResult> islands;
    // Every candidate of the final phase, called or not, when the calls were
    // made by the island score (island_score.hpp); empty otherwise.
    std::vector<IslandResult> candidates;
    bool scoredCalls = false;  // the calls were made by the island score
    // The settings the results were made with: a run's, or a session's
    // (tarnevo report); neither for a model made in memory.
    std::optional<RunSettings> runSettings;
    std::optional<SessionSettings> sessionSettings;
    std::vector<RepliconCalling> callings;  // per phase and replicon scanned, in scan order
    std::uint32_t seed = 0;
    std::string version;
    double seconds = 0.0;  // run time
    bool refined = false;  // whether the refinement ran
    bool firstPhaseScanned = true;  // false when the refinement ran on islands given to it
    std::vector<InflationResult> inflations;  // in scan order; empty unless the run was calibrated
    bool evidence = false;                    // the islands carry their evidence (IslandEvidence)
    GeneSearch transferRnaSearch = GeneSearch::off;  // tRNA and tmRNA genes
    GeneSearch ribosomalRnaSearch = GeneSearch::off;
    std::vector<RnaGeneResult> genes;         // by record order, then start
    // Where the RNA genes were searched when not over the whole genome: the
    // stretches near the candidate islands, by record order, then start, for
    // aragorn's genes and for barrnap's. The genes are those found there.
    bool rnaSearchedNearIslands = false;
    std::vector<RecordStretch> transferRnaSearched;
    std::vector<RecordStretch> ribosomalRnaSearched;
    // Whether the run looks for mobility genes at all: without, the files
    // have no mobility columns, as before they were searched.
    bool mobilityAsked = false;
    GeneSearch mobilitySearch = GeneSearch::off;  // mobility genes, near the islands
    std::int64_t mobilityFlank = 0;               // the flank of each island edge searched
    std::vector<MobilityGeneResult> mobilityGenes;  // by record order, then start
    // The joins of a draft's contigs that the mobility evidence reaches across
    // (findContigJoins); empty for a genome of one record per replicon.
    std::vector<ContigJoin> contigJoins;
    Provenance provenance;                    // how the results were made; absent for a model made in memory
    // Per record of records, the name of the first record of its replicon
    // (the scan's unit, which RepliconCalling and InflationResult name); empty when the
    // results do not say.
    std::vector<std::string> replicons;
    // How near a record's end an island's edge counts as at the end: the
    // first phase's window step, for the last window of a record ends less
    // than one step before it.
    std::int64_t contigEndMargin = 0;
    // The relatives the islands were compared with, in the order given;
    // empty for none, and the files then keep their form without them.
    std::vector<RelativeTrack> relatives;
    std::string knownFile;           // the file of the known islands, as given; empty for none
    std::vector<KnownIsland> known;  // the known islands on this genome's records, in the file's order
    // Further files of the results' folder (the record folders' files,
    // summary.tsv), by their path in it, for the report to link to.
    std::vector<std::string> folderFiles;
};

// G+C fraction of the A, C, G and T letters (either case) among letters; other
// bytes are ignored. NaN when there is no such letter.
double gcFraction(std::string_view letters);

// The counts of letters, other bytes ignored, and their G+C fraction (NaN
// without a base): sums of counts give the fraction of several stretches
// exactly as of their letters end to end.
BaseCounts countBases(std::string_view letters);
double gcFraction(BaseCounts counts);

// Cuts letters into bins of binLetters letters (the last one may be shorter)
// and measures the G+C fraction and the GC skew of each. The start of a bin is
// the index of its first letter. binLetters must be positive.
GcTrack gcTrack(std::string_view letters, std::int64_t binLetters);

// Sorts the islands (first phase, then refined; within a phase by the record
// order of results.records, then start, then end) and names them first_1,
// first_2, ..., refined_1, ... in that order. A refined island's parentFirst is
// the first-phase island of the same record it overlaps most (the earlier one
// on a tie); empty when it overlaps none. An island whose record is not among
// results.records is a Failure.
void numberIslands(GenomeResults& results);

// Whether an island reaches the end of its record (a contig of a draft, a
// plasmid, the arbitrary ends of a circular chromosome), so that the assembly
// may have cut it: within contigEndMargin of either end, or of both (it covers
// the whole record).
enum class ContigEdge { none, end, whole };
ContigEdge contigEdgeOf(const GenomeResults& results, const IslandResult& island);

// The word for it in the files: "", "contig_end", "whole_contig".
std::string_view contigEdgeWord(ContigEdge edge);

// Index of the record with that name in results.records; a Failure when absent.
std::size_t recordIndex(const GenomeResults& results, std::string_view record);

}  // namespace tarnevo
