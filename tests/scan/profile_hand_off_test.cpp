// The two ways profiles reach a judgement: through the profile files, written
// and read back for every window as the dialogue does, and in memory, rounded
// as that round trip rounds them. Both must give the same scans bit for bit
// (the file hand-off window by window: tests/dialogue/file_hand_off_test.cpp).
#include "scan/profile_hand_off.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogue/file_hand_off.hpp"
#include "support/reference_scan.hpp"
#include "support/scan_recording.hpp"

namespace tarnevo {
namespace {

using testing_support::expectSameOutcomes;
using testing_support::FileScan;
using testing_support::firstPhaseInMemory;
using testing_support::genomeWithAnIsland;
using testing_support::refinementInMemory;

// ---------------------------------------------------------------------------
// Whole scans: in memory exactly as through the files

const std::string& genome()
{
    // Built on the first call and kept until the program ends, so a sequence made from it cannot
    // outlive its letters.
    static const std::string letters = genomeWithAnIsland();
    return letters;
}

// One way to divide the genome and lay windows over it. Both tests share a row: the first phase
// takes the sizes as they are, the refinement halves windowSize and windowStep.
struct Geometry {
    const char* name;
    std::vector<int> records;  // empty: one record, built as a single sequence
    int windowSize, windowStep, windowIncrement, sampleCount;
    std::vector<IslandList> islands;  // per record, for the refinement
};

// Islands are in their own record's coordinates, and lists and records match by index. The third
// record therefore still needs its empty list; it is background from end to end.
const Geometry geometries[] = {
    {"evenSize", {}, 200, 150, 333, 3, {{{200, 700}, {1100, 1500}}}},
    {"oddSize", {}, 301, 97, 500, 2, {{{0, 450}, {2600, 3000}}}},
    {"threeRecords", {1000, 1500, 500}, 151, 120, 400, 4, {{{100, 400}}, {{0, 300}, {900, 1500}}, {}}},
};

ScanSequence sequenceOf(const Geometry& geometry)
{
    return geometry.records.empty() ? ScanSequence(genome()) : ScanSequence(genome(), geometry.records);
}

struct IdentityCase {
    int measure;
    int kmerLength;
    const Geometry* geometry;
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const IdentityCase& c, std::ostream* os)
{
    *os << "measure " << c.measure << ", k " << c.kmerLength << ", " << c.geometry->name;
}

std::vector<IdentityCase> identityCases()
{
    std::vector<IdentityCase> cases;
    // Gives 6 * 3 = 18 cases without crossing them with all the geometries. Measure 1 takes
    // threeRecords for k = 1 and k = 4, since (1 + 1) % 3 = (1 + 4) % 3 = 2, and oddSize for k =
    // 3. Over the six measures each k meets all three geometries.
    for (int measure = 1; measure <= 6; ++measure)
        for (const int kmerLength : {1, 3, 4})
            cases.push_back({measure, kmerLength, &geometries[(measure + kmerLength) % 3]});
    return cases;
}

// GoogleTest accepts only letters, digits and underscores here and wants each name once, so
// geometry names must keep to those characters. The first case becomes measure1_k1_threeRecords.
std::string nameOf(const testing::TestParamInfo<IdentityCase>& info)
{
    return "measure" + std::to_string(info.param.measure) + "_k" + std::to_string(info.param.kmerLength) +
           "_" + info.param.geometry->name;
}

class MemoryAsFiles : public testing::TestWithParam<IdentityCase> {};

TEST_P(MemoryAsFiles, FirstPhase)
{
    const IdentityCase& c = GetParam();
    const Geometry& g = *c.geometry;
    const FirstPhaseParameters parameters{.kmerLength = c.kmerLength,
                                          .windowSize = g.windowSize,
                                          .sampleCount = g.sampleCount,
                                          .windowStep = g.windowStep,
                                          .windowIncrement = g.windowIncrement,
                                          .genomeFileName = "",
                                          .measure = c.measure};
    // Both scans must start from the same seed, or they would draw different samples and could not
    // agree. Measure 2 with k 3 uses 2003.
    const std::uint32_t seed =
        1000u * static_cast<std::uint32_t>(c.measure) + static_cast<std::uint32_t>(c.kmerLength);
    FileScan files;
    const auto throughFiles = files.firstPhase(sequenceOf(g), parameters, seed);
    // Guards against a comparison of two empty or very short lists, which would prove little.
    ASSERT_GT(throughFiles.size(), 20u);
    expectSameOutcomes(firstPhaseInMemory(sequenceOf(g), parameters, seed), throughFiles);
    // The scan through files has to remove both profile files by the time it returns.
    EXPECT_FALSE(files.scratch.exists(windowProfileFileName));
    EXPECT_FALSE(files.scratch.exists(sampleProfileFileName));
}

TEST_P(MemoryAsFiles, Refinement)
{
    const IdentityCase& c = GetParam();
    const Geometry& g = *c.geometry;
    // Halving rounds down, so the odd size 301 becomes 150 and 151 becomes 75; odd and even
    // windows both still occur.
    const RefinementParameters parameters{.kmerLength = c.kmerLength,
                                          .windowSize = g.windowSize / 2,
                                          .sampleCount = g.sampleCount,
                                          .windowStep = g.windowStep / 2,
                                          .genomeFileName = "",
                                          .islandsFileName = "",
                                          .measure = c.measure};
    const std::uint32_t seed =
        2000u * static_cast<std::uint32_t>(c.measure) + static_cast<std::uint32_t>(c.kmerLength);
    FileScan files;
    const auto throughFiles = files.refinement(sequenceOf(g), g.islands, parameters, seed);
    // evenSize gives the fewest windows, exactly 10. With size 100 and step 75, island 200-700
    // holds the 6 starts from 200 to 575, and 1100-1500 the 4 from 1100 to 1325, as 1400 is not
    // below 1500 - 100. Shrinking an island there breaks this bound.
    ASSERT_GE(throughFiles.size(), 10u);
    expectSameOutcomes(refinementInMemory(sequenceOf(g), g.islands, parameters, seed), throughFiles);
    EXPECT_FALSE(files.scratch.exists(windowProfileFileName));
    EXPECT_FALSE(files.scratch.exists(sampleProfileFileName));
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryAsFiles, testing::ValuesIn(identityCases()), nameOf);

}  // namespace
}  // namespace tarnevo
