// The options of `tarnevo run`, parsed from the command line. Every value is
// checked before anything is read or written: a usage error is one line that
// names the option, the value and what is allowed, and exit status 2.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "evidence/island_evidence.hpp"
#include "scan/null_windows.hpp"
#include "scan/scan_parameters.hpp"

namespace tarnevo {

struct RunOptions {
    FirstPhaseParameters first{.kmerLength = 4,
                               .windowSize = 5000,
                               .sampleCount = 30,
                               .windowStep = 2500,
                               .windowIncrement = 5000,
                               .genomeFileName = {},
                               .measure = 4};
    double cutOffPValue = 0.0001;
    int overlapWindowCount = 4;  // fewest significant windows a first-phase island merges

    bool refine = true;
    int refineWindow = 5000;
    int refineStep = 1000;
    double refineCutOffPValue = 0.01;
    std::optional<std::filesystem::path> islandsFile;  // refinement alone, on these islands

    // Genomic control of both phases: lambda measured on null windows before
    // each window size and the refinement, every window's t corrected by it.
    std::optional<Calibration> calibration;
    // Island calling by Benjamini-Hochberg at this false discovery rate, in
    // each phase over all the windows that phase tested, instead of --cutoff
    // and --refine-cutoff.
    std::optional<double> falseDiscoveryRate;

    // The evidence beside the composition: RNA genes, repeats, placed edges.
    EvidenceOptions evidence;
    // Scans of each genome with seeds drawn from the seed; their consensus islands are called.
    // Three raise the seed-to-seed agreement of the islands from 0.73 to 0.81 (five: 0.84)
    // on the reference genomes, for three times the scan time (see the README).
    int replicates = 3;

    std::filesystem::path outputFolder = "tarnevo-results";
    int threads = 1;
    std::optional<std::uint32_t> seed;
    bool quiet = false;
    std::vector<std::filesystem::path> genomes;  // "-" is standard input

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

// The command's help text, every option with its default and meaning.
std::string runHelp();

}  // namespace tarnevo
