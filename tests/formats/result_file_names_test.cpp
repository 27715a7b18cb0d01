// The four result file names of each distance measure: 4..6 share the names
// of 1..3, and any number outside 1..6 takes the Kullback-Leibler names.
#include "formats/result_file_names.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tarnevo {
namespace {

// One row of expectations. The members point at string literals, which live for the whole run and
// let the builders below be constexpr.
struct NamesCase {
    int measure;
    const char* firstResult;
    const char* firstIslands;
    const char* refinementResult;
    const char* refinementIslands;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NamesCase; a failing row then prints as "measure 4" instead of raw bytes.
void PrintTo(const NamesCase& c, std::ostream* os)
{
    *os << "measure " << c.measure;
}

class ResultFileNames : public testing::TestWithParam<NamesCase> {};

TEST_P(ResultFileNames, FollowTheMeasuresFamily)
{
    const NamesCase& c = GetParam();
    EXPECT_EQ(firstPhaseResultFileName(c.measure), c.firstResult);
    EXPECT_EQ(firstPhaseIslandsFileName(c.measure), c.firstIslands);
    EXPECT_EQ(refinementResultFileName(c.measure), c.refinementResult);
    EXPECT_EQ(refinementIslandsFileName(c.measure), c.refinementIslands);
}

// Takes the number as a parameter because 1 and 4 expect the same names: absolute(1) and
// absolute(4) differ in that field alone.
constexpr NamesCase absolute(int measure)
{
    return {measure, "Absolute-first.txt", "Ab-first-Islands.txt", "Absolute-refinement.txt",
            "Ab-refinement-Islands.txt"};
}

constexpr NamesCase euclidean(int measure)
{
    return {measure, "Euclidean-first.txt", "Eu-first-Islands.txt", "Euclidean-refinement.txt",
            "Eu-refinement-Islands.txt"};
}

constexpr NamesCase kullbackLeibler(int measure)
{
    return {measure, "KL-first.txt", "KL-first-Islands.txt", "KL-refinement.txt", "KL-refinement-Islands.txt"};
}

INSTANTIATE_TEST_SUITE_P(Measures, ResultFileNames,
                         testing::Values(absolute(1), euclidean(2), kullbackLeibler(3), absolute(4), euclidean(5),
                                         kullbackLeibler(6), kullbackLeibler(0), kullbackLeibler(7),
                                         kullbackLeibler(-1), kullbackLeibler(10)),
                         [](const testing::TestParamInfo<NamesCase>& info) {
                             const int measure = info.param.measure;
                             // A test-name suffix may hold no minus sign, so -1 becomes "minus1"
                             // while 10 stays "10"; suffixes must also differ from each other, or
                             // registration fails.
                             return measure < 0 ? "minus" + std::to_string(-measure) : std::to_string(measure);
                         });

}  // namespace
}  // namespace tarnevo
