// OrderedLog: genomes worked on at once write into streams of their own, and
// standard error reads as one genome after the other, the first unfinished
// genome live.
#include "cli/ordered_log.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tarnevo {
namespace {

TEST(OrderedLog, TheFirstUnfinishedGenomeIsLiveAndTheOthersFollowInOrder)
{
    std::ostringstream err;
    OrderedLog log(err, 3);
    auto first = std::make_unique<OrderedLog::GenomeStream>(log, 0);
    {
        OrderedLog::GenomeStream third(log, 2);
        third.stream() << "c1\n" << std::flush;
        first->stream() << "a1\n" << std::flush;
        EXPECT_EQ(err.str(), "a1\n");  // the first genome's line at once, the third's kept
        OrderedLog::GenomeStream second(log, 1);
        second.stream() << "b1\n" << std::flush;
        third.stream() << "c2\n";  // not flushed: reaches the log as the stream goes
    }
    EXPECT_EQ(err.str(), "a1\n");  // the second and third are finished, the first is not
    first->stream() << "a2\n" << std::flush;
    first.reset();
    EXPECT_EQ(err.str(), "a1\na2\nb1\nc1\nc2\n");
}

TEST(OrderedLog, LinesOfGenomesOnThreadsOfTheirOwnStayTogether)
{
    constexpr int genomes = 8;
    constexpr int lines = 200;
    std::ostringstream err;
    OrderedLog log(err, genomes);
    {
        std::vector<std::jthread> threads;
        // The last genome first, so that most genomes write while an earlier one is unfinished.
        for (int g = genomes - 1; g >= 0; --g)
            threads.emplace_back([&log, g] {
                OrderedLog::GenomeStream stream(log, static_cast<std::size_t>(g));
                for (int l = 0; l < lines; ++l) stream.stream() << "genome " << g << " line " << l << '\n' << std::flush;
            });
    }
    std::string expected;
    for (int g = 0; g < genomes; ++g)
        for (int l = 0; l < lines; ++l) expected += "genome " + std::to_string(g) + " line " + std::to_string(l) + "\n";
    EXPECT_EQ(err.str(), expected);
}

}  // namespace
}  // namespace tarnevo
