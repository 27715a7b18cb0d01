// The lines and fields every BED reader of Tarnevo's takes.
#include "formats/bed_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/failure.hpp"

namespace tarnevo {
namespace {

// Copies the views into strings that own their text, so fields collected inside a callback can be
// kept and compared after it returns.
std::vector<std::string> strings(const std::vector<std::string_view>& views)
{
    return {views.begin(), views.end()};
}

TEST(BeginsBedHeader, IsAHashTrackOrBrowserAtTheStart)
{
    // The match is on the bare prefix, so "trackless" counts as a header, while a blank before the
    // # makes the line no header.
    const std::pair<std::string, bool> cases[] = {
        {"#chrom\tstart", true}, {"track name=x", true}, {"browser position chr1", true}, {"trackless", true},
        {"chr1\t1\t2", false},   {" #chr1", false},      {"", false},                     {"1\t2", false},
    };
    for (const auto& [text, header] : cases) EXPECT_EQ(beginsBedHeader(text), header) << text;
}

TEST(BedFields, SplitAtTabsWhenThereIsOneAndAtBlanksOtherwise)
{
    // A tab between fields makes tabs the only separators, which is why "my island" stays whole
    // there but blanks split the second line.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"chr1\t10\t20\tmy island", {"chr1", "10", "20", "my island"}},  // a name may hold blanks
        {"chr1  10 20", {"chr1", "10", "20"}},
        {"chr1\t10\t20\t", {"chr1", "10", "20"}},  // blanks at the line's ends make no field
        {"  chr1\t10\t20  ", {"chr1", "10", "20"}},
        {"chr1\t\t20", {"chr1", "", "20"}},  // an empty field between two tabs stays
        {"10\t20", {"10", "20"}},
    };
    for (const auto& [line, fields] : cases) EXPECT_EQ(strings(bedFields(line)), fields) << line;
}

TEST(ForEachBedLine, SkipsBlankAndHeaderLinesAndCountsEveryLine)
{
    std::vector<std::pair<int, std::vector<std::string>>> seen;
    // Skipped lines still advance the number: the track line, the empty line, the line of blanks
    // and the note are 1, 2, 4 and 5, so data arrives as 3 and 6.
    forEachBedLine("track name=x\n\nchr1\t1\t2\n  \t\n# note\nchr2 3 4\n", "k.bed",
                   [&](int line, const std::vector<std::string_view>& fields) {
                       seen.emplace_back(line, strings(fields));
                   });
    const std::vector<std::pair<int, std::vector<std::string>>> expected = {{3, {"chr1", "1", "2"}},
                                                                            {6, {"chr2", "3", "4"}}};
    EXPECT_EQ(seen, expected);
    // The three fields are fine by themselves; the CR before the line feed is what gets the text
    // refused.
    EXPECT_THROW(forEachBedLine("chr1\t1\t2\r\n", "k.bed", [](int, const std::vector<std::string_view>&) {}),
                 Failure);
}

}  // namespace
}  // namespace tarnevo
