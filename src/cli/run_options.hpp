// The options of `tarnevo run`, parsed from the command line. Every value is
// checked before anything is read or written: a usage error is one line that
// names the option, the value and what is allowed, and exit status 2.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "evidence/island_evidence.hpp"
#include "evidence/island_score.hpp"
#include "evidence/relatives.hpp"
#include "results/genome_results.hpp"
#include "scan/null_windows.hpp"
#include "scan/replicons.hpp"
#include "scan/scan_parameters.hpp"

namespace tarnevo {

// The false discovery rate of the candidates the island score calls from: a
// liberal one, for the scan's job is not to miss islands (the score keeps out
// what composition alone would call falsely).
inline constexpr double candidateFalseDiscoveryRate = 0.5;
// The rate of composition-only calling.
inline constexpr double compositionOnlyFalseDiscoveryRate = 0.1;

struct RunOptions {
    FirstPhaseParameters first{.kmerLength = 4,
                               .windowSize = 5000,
                               .sampleCount = 30,
                               .windowStep = 2500,
                               .windowIncrement = 5000,
                               .genomeFileName = {},
                               .measure = 4};
    // Each phase calls its islands either by a fixed cut-off P-value, every
    // window at or under it kept (--cutoff, --refine-cutoff), or, when none is
    // given, from cores that pass Benjamini-Hochberg at falseDiscoveryRate over
    // every window the phase tested in a replicon, extended through the
    // windows at or under extendPValue.
    std::optional<double> cutOffPValue;
    int overlapWindowCount = 4;  // fewest significant windows a first-phase island merges

    bool refine = true;
    int refineWindow = 5000;
    int refineStep = 1000;
    std::optional<double> refineCutOffPValue;
    int refineOverlapWindowCount = 2;  // fewest windows a refined island merges
    std::optional<std::filesystem::path> islandsFile;  // refinement alone, on these islands
    // --known: islands to draw beside the calls, read and checked with the
    // options; each genome keeps those on its records.
    std::optional<std::filesystem::path> knownFile;
    std::vector<KnownIsland> known;

    // The false discovery rate of the cores the scan calls: the candidates'
    // rate when the island score makes the calls, composition-only
    // calling's otherwise.
    double falseDiscoveryRate = candidateFalseDiscoveryRate;
    // How the calls are made: the island score over liberal composition
    // candidates, or composition alone (--composition-only, --no-mobility,
    // --no-evidence, or the mobility genes cannot be searched), which then
    // calls at compositionFalseDiscoveryRate.
    CallingRule calling = CallingRule::evidence;
    double compositionFalseDiscoveryRate = compositionOnlyFalseDiscoveryRate;
    // Composition alone makes the calls from here on, at its own rate.
    void callByCompositionAlone();
    std::optional<double> extendPValue = 0.1;  // unset: islands of the cores alone

    // The null distribution of both phases, fitted on null windows before each
    // window size and the refinement, every window's test judged by it; unset,
    // the window test's own P-values.
    std::optional<Calibration> calibration = Calibration{defaultNullWindows, NullModel::empirical};
    RepliconRule replicons = RepliconRule::plasmidsApart;

    // Whether a phase calls islands by Benjamini-Hochberg.
    bool firstByFdr() const { return !cutOffPValue; }
    bool refinementByFdr() const { return !refineCutOffPValue; }

    // The evidence beside the composition: RNA genes, repeats, placed edges.
    EvidenceOptions evidence;
    // Relatives of every genome (--relatives: files, read and checked with
    // the options, then read again one at a time for each genome) and
    // whether each genome of the run is also compared with the run's other
    // genomes (--relatives-within-run).
    std::vector<std::filesystem::path> relativeFiles;
    bool relativesWithinRun = false;
    RelativeSettings relatives;
    ComparativeSettings comparative;  // --relatives-absent: the share of the relatives that lack a comparative island
    // The relatives of the genome in path: the files given, then the run's other genomes.
    std::vector<std::filesystem::path> relativesOf(const std::filesystem::path& genome) const;
    // Scans of each genome with seeds drawn from the seed; their consensus islands are called.
    // Three raise the seed-to-seed agreement of the islands from 0.73 to 0.81 (five: 0.84)
    // on the reference genomes, for three times the scan time (docs/evidence.md).
    int replicates = 3;

    std::filesystem::path outputFolder = "tarnevo-results";
    int threads = 1;
    // -t as given when it was more than the machine's cores, which threads is then.
    std::optional<int> threadsAsked;
    std::optional<std::uint32_t> seed;
    bool quiet = false;
    // --check: the options are parsed and checked, and the command ends there
    // (0 when a run would take them); no genome is read, nothing is written.
    bool checkOnly = false;
    bool verbose = false;  // each phase's start and every null model fitted, besides the summary
    std::vector<std::filesystem::path> genomes;  // "-" is standard input
    std::optional<std::string> genomeName;       // --name: the name of the one genome
    // What the results' provenance records: the arguments as given (after
    // "tarnevo run"), and the date of the run, UTC, ISO 8601: the clock's
    // when the options are read, or SOURCE_DATE_EPOCH's when it is set.
    std::vector<std::string> arguments;
    std::string date;

    // The genome's name, which names its folder: --name, or the file's name
    // without its sequence extensions (genomeNameOf; "-" is "stdin").
    std::string genomeNameFor(const std::filesystem::path& genome) const;

    RefinementParameters refinement() const
    {
        return {.kmerLength = first.kmerLength,
                .windowSize = refineWindow,
                .sampleCount = first.sampleCount,
                .windowStep = refineStep,
                .genomeFileName = {},
                .islandsFileName = {},
                .measure = first.measure};
    }
};

// The seeds of the scans after the first (which uses seed itself) of
// `replicates` scans: drawn from a generator seeded with seed.
std::vector<std::uint32_t> replicateSeeds(std::uint32_t seed, int replicates);

// Throws Failure with usageErrorStatus for a usage error; for --help and
// --version it writes the text to standard output and returns nothing.
std::optional<RunOptions> parseRunOptions(const std::vector<std::string>& arguments);

}  // namespace tarnevo
