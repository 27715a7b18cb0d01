// The confidence class of composition-only calling, from an island's evidence:
// every rule of confidenceClass on both sides of its boundary.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "evidence/island_evidence.hpp"

namespace tarnevo {
namespace {

struct ClassCase {
    const char* name;
    std::int64_t rrnaLetters;
    bool repeatAtGene;
    const char* leftGene;
    const char* rightGene;
    bool repeatMeaningful;
    int scansCalling;
    int scans;
    const char* confidence;
};

void PrintTo(const ClassCase& c, std::ostream* out)
{
    *out << c.name;
}

const ClassCase classCases[] = {
    // What the island holds and lies beside, one scan.
    {"CompositionAlone", 0, false, "", "", false, 1, 1, "low"},
    {"GeneAtTheLeftEdge", 0, false, "tRNA-Leu(caa)", "", false, 1, 1, "medium"},
    {"GeneAtTheRightEdge", 0, false, "", "tmRNA", false, 1, 1, "medium"},
    {"MeaningfulRepeatAlone", 0, false, "", "", true, 1, 1, "medium"},
    {"RepeatInAGene", 0, true, "tRNA-Leu(caa)", "", true, 1, 1, "high"},
    {"RepeatInAGeneWithoutTheOtherMarks", 0, true, "", "", false, 1, 1, "high"},
    // An rRNA gene outweighs everything else, by one letter.
    {"OneLetterOfRrna", 1, true, "tRNA-Leu(caa)", "tmRNA", true, 1, 1, "rRNA"},
    {"NoLetterOfRrna", 0, true, "tRNA-Leu(caa)", "tmRNA", true, 1, 1, "high"},
    // Support across replicate scans: 0.8 of them keeps the class, less takes one step off.
    {"FourOfFiveKeepHigh", 0, true, "", "", false, 4, 5, "high"},
    {"ThreeOfFiveMakeHighMedium", 0, true, "", "", false, 3, 5, "medium"},
    {"EightOfTenKeepMedium", 0, false, "tmRNA", "", false, 8, 10, "medium"},
    {"SevenOfTenMakeMediumLow", 0, false, "tmRNA", "", false, 7, 10, "low"},
    {"LowStaysLow", 0, false, "", "", false, 1, 3, "low"},
    {"RrnaStaysRrna", 500, false, "", "", false, 1, 3, "rRNA"},
    {"OneScanIsNeverWeak", 0, true, "", "", false, 0, 1, "high"},
    {"TwoOfThreeMakeHighMedium", 0, true, "", "", false, 2, 3, "medium"},
    {"ThreeOfThreeKeepHigh", 0, true, "", "", false, 3, 3, "high"},
};

class ConfidenceClass : public testing::TestWithParam<ClassCase> {};

TEST_P(ConfidenceClass, FollowsTheEvidenceAndTheScansSupport)
{
    const ClassCase& c = GetParam();
    IslandEvidence evidence;
    evidence.present = true;
    evidence.rrnaLetters = c.rrnaLetters;
    evidence.repeatAtGene = c.repeatAtGene;
    evidence.leftGene = c.leftGene;
    evidence.rightGene = c.rightGene;
    evidence.repeatMeaningful = c.repeatMeaningful;
    evidence.scansCalling = c.scansCalling;
    evidence.scans = c.scans;
    EXPECT_EQ(confidenceClass(evidence), c.confidence);
}

INSTANTIATE_TEST_SUITE_P(Table, ConfidenceClass, testing::ValuesIn(classCases),
                         [](const testing::TestParamInfo<ClassCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tarnevo
