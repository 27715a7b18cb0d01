/*
 * Checks how sequence records are grouped by title under each rule, and which titles count as
 * naming a plasmid.
 */
#include "scan/replicons.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnevo {
namespace {

TEST(Replicons, PlasmidsByTheirTitleAndTheRestPooled)
{
    const std::vector<std::string> titles = {
        "CP003200.1 Klebsiella pneumoniae subsp. pneumoniae HS11286, complete genome",
        "CP003223.1 Klebsiella pneumoniae subsp. pneumoniae HS11286 plasmid pKPHS1, complete sequence",
        "contig_2 length=51234",
        "NZ_X01 unnamed PLASMID_2",
        "contig_3",
    };
    using Groups = std::vector<std::vector<int>>;
    // Groups hold indices into titles. The records that name no plasmid share the first group, and
    // each plasmid follows in a group of its own, in file order.
    EXPECT_EQ(groupReplicons(titles, RepliconRule::plasmidsApart), (Groups{{0, 2, 4}, {1}, {3}}));
    EXPECT_EQ(groupReplicons(titles, RepliconRule::pooled), (Groups{{0, 1, 2, 3, 4}}));
    EXPECT_EQ(groupReplicons(titles, RepliconRule::eachRecord), (Groups{{0}, {1}, {2}, {3}, {4}}));
    // A file of plasmids alone, and a file of nothing.
    EXPECT_EQ(groupReplicons({"p1 plasmid A", "p2 plasmid B"}, RepliconRule::plasmidsApart), (Groups{{0}, {1}}));
    EXPECT_TRUE(groupReplicons({}, RepliconRule::plasmidsApart).empty());
}

TEST(Replicons, PlasmidIsAWordInAnyCaseAnywhereInTheTitle)
{
    EXPECT_TRUE(namesPlasmid("x Plasmid y"));
    EXPECT_TRUE(namesPlasmid("plasmid"));
    // The letters may touch an underscore or a digit, so this is a search for a substring; a space
    // inside it breaks the match.
    EXPECT_TRUE(namesPlasmid("pKP_plasmid2"));
    EXPECT_FALSE(namesPlasmid("chromosome, complete genome"));
    EXPECT_FALSE(namesPlasmid("plasmi d"));
    EXPECT_FALSE(namesPlasmid(""));
}

}  // namespace
}  // namespace tarnevo
