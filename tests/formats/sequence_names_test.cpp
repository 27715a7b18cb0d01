// The naming rules of sequence files: a record's name from its title, a
// genome's name from its file name, a record's name as a folder.
#include "formats/sequence_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_names.hpp"

namespace tarnevo {
namespace {

// One row for the three naming suites below: the text handed to the function and the exact name it
// has to return. Both are plain pointers, so a row has to be built from string literals, which
// outlive the registered tests, and not from a temporary string.
struct NamePair {
    const char* given;
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of NamePair. Without it a failing row would be printed as the raw bytes of two pointers.
void PrintTo(const NamePair& pair, std::ostream* os)
{
    *os << testing_support::quoted(pair.given) << " -> " << testing_support::quoted(pair.expected);
}

// The row's number and its given name, since several given names differ only in punctuation.
std::string pairName(const testing::TestParamInfo<NamePair>& info)
{
    // GoogleTest refuses two equal parameter names in one suite, so the index has to keep rows
    // such as ".", ".." and "..." apart.
    return std::to_string(info.index) + "_" + testing_support::testName(info.param.given);
}

class GenomeNameTest : public testing::TestWithParam<NamePair> {};

TEST_P(GenomeNameTest, StripsDirectoryAndSequenceAndCompressionEndings)
{
    EXPECT_EQ(genomeNameOf(GetParam().given), GetParam().expected);
}

// Endings come off one after another and in any letter case: "x.fas.txt.gz" loses .gz, .txt and
// .fas and leaves "x". Stripping stops at an unknown ending, so "E.coli.K12" and "x.gzip" stay
// whole, and ".fa" is kept because nothing would be left of it.
INSTANTIATE_TEST_SUITE_P(Names, GenomeNameTest,
                         testing::Values(NamePair{"dir/E_coli.fna.gz", "E_coli"}, NamePair{"-", "stdin"},
                                         NamePair{"genome.fa", "genome"}, NamePair{"/a/b/x.fasta.bgz", "x"},
                                         NamePair{"x.fas.txt.gz", "x"}, NamePair{"reads.fq.gz", "reads"},
                                         NamePair{"Plasmid.FASTA.GZ", "Plasmid"}, NamePair{"a.b.fa", "a.b"},
                                         NamePair{"genome", "genome"}, NamePair{"E.coli.K12", "E.coli.K12"},
                                         NamePair{".fa", ".fa"}, NamePair{"x.fa.fa", "x"},
                                         NamePair{"x.gzip", "x.gzip"}, NamePair{"dir/", "dir"}),
                         pairName);

class SafeFolderNameTest : public testing::TestWithParam<NamePair> {};

TEST_P(SafeFolderNameTest, KeepsOnlyPortableFileNameCharacters)
{
    EXPECT_EQ(safeRecordFolderName(GetParam().given), GetParam().expected);
}

// Replacement goes byte by byte, so the two bytes of one accented letter give two underscores. "."
// and ".." would mean the current and the parent folder and get an underscore in front, while
// "..." is an ordinary name. An empty name still has to give a folder.
INSTANTIATE_TEST_SUITE_P(Names, SafeFolderNameTest,
                         testing::Values(NamePair{"chr1", "chr1"}, NamePair{"NC_000913.3", "NC_000913.3"},
                                         NamePair{"gi|49175990|ref", "gi_49175990_ref"},
                                         NamePair{"a/b\\c", "a_b_c"}, NamePair{"x y:z*", "x_y_z_"},
                                         NamePair{"contig-7", "contig-7"}, NamePair{"caf\xc3\xa9", "caf__"},
                                         NamePair{"", "_"}, NamePair{".", "_."}, NamePair{"..", "_.."},
                                         NamePair{"...", "..."}),
                         pairName);

class RecordNameTest : public testing::TestWithParam<NamePair> {};

TEST_P(RecordNameTest, IsTheFirstWordOfTheTitle)
{
    EXPECT_EQ(recordNameOf(GetParam().given), GetParam().expected);
}

// Leading blanks are skipped and any whitespace ends the word, carriage return, vertical tab and
// form feed included. A '|' does not end it, and a title of blanks alone gives an empty name.
INSTANTIATE_TEST_SUITE_P(Names, RecordNameTest,
                         testing::Values(NamePair{"chr1 Escherichia coli", "chr1"}, NamePair{"chr1", "chr1"},
                                         NamePair{"  \tplasmid\tpX", "plasmid"}, NamePair{"a\rb", "a"},
                                         NamePair{"a\vb\fc", "a"}, NamePair{"gi|4|ref|NC_1| x", "gi|4|ref|NC_1|"},
                                         NamePair{"", ""}, NamePair{" \t ", ""}),
                         pairName);

// The record a BED line's name means: its own name first, then a word of
// exactly one title (blanks and '|' separate the words).
struct MeantCase {
    std::string name;
    // Index from zero into the lists of names and titles; empty when the name fits no record or
    // more than one.
    std::optional<std::size_t> record;
};

void PrintTo(const MeantCase& c, std::ostream* os)
{
    *os << '"' << c.name << "\" -> " << (c.record ? std::to_string(*c.record) : std::string("none"));
}

class RecordMeantTest : public testing::TestWithParam<MeantCase> {};

TEST_P(RecordMeantTest, IsTheRecordOfThatNameOrTheOneTitleHoldingItAsAWord)
{
    // The two lists run in parallel: entry i of each belongs to the same record.
    const std::vector<std::string> names = {"gi|110640213|ref|NC_008253.1|", "NC_1", "contig_2", "contig_3"};
    const std::vector<std::string> titles = {"gi|110640213|ref|NC_008253.1| Escherichia coli 536",
                                             "NC_1 plasmid pX", "contig_2 draft part", "contig_3 draft"};
    EXPECT_EQ(recordMeant(GetParam().name, names, titles), GetParam().record);
}

// "NC_008253.1" is no record's full name but is one word of the first title. "NC_008253" is only
// part of that word and "ref|NC_008253.1" spans two, so neither finds a record.
INSTANTIATE_TEST_SUITE_P(
    Names, RecordMeantTest,
    testing::Values(MeantCase{"NC_1", 1}, MeantCase{"gi|110640213|ref|NC_008253.1|", 0},
                    MeantCase{"NC_008253.1", 0}, MeantCase{"110640213", 0}, MeantCase{"pX", 1},
                    MeantCase{"part", 2}, MeantCase{"draft", std::nullopt},  // two titles hold it
                    MeantCase{"NC_008253", std::nullopt}, MeantCase{"", std::nullopt},
                    MeantCase{"ref|NC_008253.1", std::nullopt}),
    [](const testing::TestParamInfo<MeantCase>& info) { return "case" + std::to_string(info.index); });

TEST(UnmatchedRecordText, ListsTheFirstTenRecordNames)
{
    std::vector<std::string> names;
    // Twelve names are two more than the message lists, so it has to cut the list and count the
    // rest.
    for (int i = 1; i <= 12; ++i) names.push_back("c" + std::to_string(i));
    EXPECT_EQ(unmatchedRecordText("x", "g", names),
              "x names no record of g (its records: c1, c2, c3, c4, c5, c6, c7, c8, c9, c10 and 2 more), neither "
              "by the record's name nor by a word of its title");
}

}  // namespace
}  // namespace tarnevo
