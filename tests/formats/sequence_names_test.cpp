// The naming rules of sequence files: a record's name from its title, a
// genome's name from its file name, a record's name as a folder.
#include "formats/sequence_names.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/test_names.hpp"

namespace tarnevo {
namespace {

// One row serves all three suites, so what the given text stands for depends on the suite: a file
// path, a record's name or a title.
struct NamePair {
    const char* given;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NamePair. Without it a failing row would be shown as raw bytes.
void PrintTo(const NamePair& pair, std::ostream* os)
{
    *os << testing_support::quoted(pair.given) << " -> " << testing_support::quoted(pair.expected);
}

// The row's number and its given name, since several given names differ only in punctuation.
std::string pairName(const testing::TestParamInfo<NamePair>& info)
{
    // GoogleTest needs a distinct name for each row of a suite. The number gives that even where
    // the given name is empty, as in row 7 of the folder names.
    return std::to_string(info.index) + "_" + testing_support::testName(info.param.given);
}

class GenomeNameTest : public testing::TestWithParam<NamePair> {};

TEST_P(GenomeNameTest, StripsDirectoryAndSequenceAndCompressionEndings)
{
    EXPECT_EQ(genomeNameOf(GetParam().given), GetParam().expected);
}

// Endings come off one after another and in either case: x.fas.txt.gz loses three and leaves x. An
// unknown ending stops this, so a.b.fa keeps a.b, and .fa stays whole because nothing would be
// left of it.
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

// Each byte outside the portable set becomes one underscore, so the two UTF-8 bytes of the
// accented letter give two. The names . and .. mean directories and get an underscore in front,
// while ... is an ordinary name and stays.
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

// Spaces, tabs, carriage returns, vertical tabs and form feeds all end a word, and leading ones
// are skipped. Bars belong to the name. A title of blanks alone gives an empty name, not an error.
INSTANTIATE_TEST_SUITE_P(Names, RecordNameTest,
                         testing::Values(NamePair{"chr1 Escherichia coli", "chr1"}, NamePair{"chr1", "chr1"},
                                         NamePair{"  \tplasmid\tpX", "plasmid"}, NamePair{"a\rb", "a"},
                                         NamePair{"a\vb\fc", "a"}, NamePair{"gi|4|ref|NC_1| x", "gi|4|ref|NC_1|"},
                                         NamePair{"", ""}, NamePair{" \t ", ""}),
                         pairName);

}  // namespace
}  // namespace tarnevo
