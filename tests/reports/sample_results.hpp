// A small genome's results with known islands for the result-file tests. Its
// records come in an order that differs from the byte order of their names
// (chr2 before chr10), so a file sorted by name differs from one in genome
// order, and the last record is short (under 3 % of the genome) but holds an
// island, so it gets a panel of its own in the plot.
//
//   chr2  (20,000 bp)  first_1 [1000, 5000)   refined_1 [1500, 4500) in first_1
//                      first_2 [9000, 12000)  refined_2 [15000, 16000), in none
//   chr10 (8,000 bp)   first_3 [0, 3000)      refined_3 [200, 2500) in first_3
//   tiny  (300 bp)     first_4 [10, 200)
#pragma once

#include "results/genome_results.hpp"

namespace tarnevo::testing_support {

inline GenomeResults sampleResults()
{
    GenomeResults results;
    results.name = "Sample <genome> & \"co\"";
    results.seed = 4242;
    results.version = "1.2.3";
    results.seconds = 2.5;
    results.refined = true;
    results.runSettings.emplace().islandsFile = "a < b & c";  // a setting of free text, to be escaped
    const auto record = [](std::string name, std::int64_t length, double gc) {
        RecordResult result{name, length, gc, {}};
        result.gc.binLength = 1000;
        for (std::int64_t start = 0; start < length; start += 1000) {
            result.gc.starts.push_back(start);
            result.gc.fractions.push_back(gc + (start % 3000 == 0 ? 0.05 : -0.02));
            result.gc.skews.push_back(start % 2000 == 0 ? 0.04 : -0.03);
        }
        return result;
    };
    results.records = {record("chr2", 20000, 0.48), record("chr10", 8000, 0.55), record("tiny", 300, 0.5)};
    results.windows = {
        {"chr2", ScanPhase::first, 2000, 1000, 3000, 2000, 1e-4},
        {"chr2", ScanPhase::first, 2000, 3000, 5000, 4000, 2e-3},
        {"chr2", ScanPhase::first, 4000, 1000, 5000, 3000, 5e-4},
        {"chr2", ScanPhase::first, 2000, 9000, 11000, 10000, 0.01},
        {"chr2", ScanPhase::first, 2000, 10000, 12000, 11000, 0.02},
        {"chr2", ScanPhase::refinement, 1000, 1500, 2500, 2000, 1e-9},
        {"chr2", ScanPhase::refinement, 1000, 2000, 3000, 2500, 1e-6},
        {"chr2", ScanPhase::refinement, 1000, 3500, 4500, 4000, 1e-5},
        {"chr2", ScanPhase::refinement, 1000, 15000, 16000, 15500, 1e-4},
        {"chr10", ScanPhase::first, 3000, 0, 3000, 1500, 0.0},
        {"chr10", ScanPhase::refinement, 1000, 200, 1200, 700, 1e-12},
        {"chr10", ScanPhase::refinement, 1000, 1500, 2500, 2000, 1e-8},
        {"tiny", ScanPhase::first, 190, 10, 200, 105, 0.04},
    };
    results.islands = {
        {"chr10", ScanPhase::refinement, 200, 2500, 2, 1e-12, 0.61, "", "", {}},
        {"chr2", ScanPhase::first, 9000, 12000, 2, 0.01, 0.44, "", "", {}},
        {"chr2", ScanPhase::refinement, 15000, 16000, 1, 1e-4, 0.40, "", "", {}},
        {"tiny", ScanPhase::first, 10, 200, 1, 0.04, 0.5, "", "", {}},
        {"chr2", ScanPhase::first, 1000, 5000, 3, 1e-4, 0.52, "", "", {}},
        {"chr10", ScanPhase::first, 0, 3000, 1, 0.0, 0.6, "", "", {}},
        {"chr2", ScanPhase::refinement, 1500, 4500, 3, 1e-9, 0.53, "", "", {}},
    };
    numberIslands(results);
    return results;
}

}  // namespace tarnevo::testing_support
