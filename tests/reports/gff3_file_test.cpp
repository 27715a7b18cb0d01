// islands.gff3: 1-based inclusive coordinates (a feature starts at the BED start
// + 1 and ends at the BED end), the attributes, GFF3's percent-encoding, and
// GenomeTools' validator with the Sequence Ontology type check.
#include "reports/gff3_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "reports/bed_file.hpp"
#include "reports/sample_results.hpp"
#include "support/external_tool.hpp"
#include "support/scratch_directory.hpp"
#include "support/test_names.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;

// Checks the text of islandsGff3Text in three ways: against literal lines, against the BED text of
// the same islands, and by handing it to GenomeTools as a file. The tests start from the sample
// results, change the fields a case needs in their own copy and render it again, so they share no
// state and can run in any order. The helper here splits a text into rows of tab-separated columns
// and leaves out lines that start with '#', so one parser serves both formats.
// resultsWithMobilityGenes builds the richer model that the later tests share. Coordinates in the
// models are 0-based with the end excluded, those in the expected text 1-based with the end
// included.
std::vector<std::vector<std::string>> featureColumns(const std::string& text)
{
    std::vector<std::vector<std::string>> features;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 can match only at the start of the line, so a '#' further along
        // does not drop a feature.
        if (line.rfind("#", 0) == 0) continue;
        std::vector<std::string> columns;
        std::istringstream fields(line);
        // An empty column between two tabs is kept, so later columns keep their index, but getline
        // gives no last field for a line that ends in a tab.
        for (std::string field; std::getline(fields, field, '\t');) columns.push_back(field);
        features.push_back(columns);
    }
    return features;
}

TEST(IslandsGff3, DirectivesThenOneFeaturePerIslandInRecordOrder)
{
    // Records keep the model's order (chr2, chr10, tiny), and within one the phases are mixed by
    // start. Numbers run on across records for each phase, so chr10 begins with first_3. refined_1
    // (1501-4500) names first_1 (1001-5000) as its parent; refined_2 has none and goes without the
    // attribute. A best P of 0 is written as a plain 0.
    EXPECT_EQ(
        islandsGff3Text(testing_support::sampleResults()),
        "##gff-version 3\n"
        "##sequence-region chr2 1 20000\n"
        "##sequence-region chr10 1 8000\n"
        "##sequence-region tiny 1 300\n"
        "chr2\ttarnevo\tgenomic_island\t1001\t5000\t1e-04\t.\t.\tID=first_1;phase=first;windows=3;"
        "best_p=1e-04;gc=0.5200\n"
        "chr2\ttarnevo\tgenomic_island\t1501\t4500\t1e-09\t.\t.\tID=refined_1;phase=refined;windows=3;"
        "best_p=1e-09;gc=0.5300;parent_first=first_1\n"
        "chr2\ttarnevo\tgenomic_island\t9001\t12000\t0.01\t.\t.\tID=first_2;phase=first;windows=2;"
        "best_p=0.01;gc=0.4400\n"
        "chr2\ttarnevo\tgenomic_island\t15001\t16000\t1e-04\t.\t.\tID=refined_2;phase=refined;windows=1;"
        "best_p=1e-04;gc=0.4000\n"
        "chr10\ttarnevo\tgenomic_island\t1\t3000\t0\t.\t.\tID=first_3;phase=first;windows=1;"
        "best_p=0;gc=0.6000\n"
        "chr10\ttarnevo\tgenomic_island\t201\t2500\t1e-12\t.\t.\tID=refined_3;phase=refined;windows=2;"
        "best_p=1e-12;gc=0.6100;parent_first=first_3\n"
        "tiny\ttarnevo\tgenomic_island\t11\t200\t0.04\t.\t.\tID=first_4;phase=first;windows=1;"
        "best_p=0.04;gc=0.5000\n");
}

TEST(IslandsGff3, EachFeatureStartsOnePastTheBedStartAndEndsAtTheBedEnd)
{
    const GenomeResults results = testing_support::sampleResults();
    auto bed = featureColumns(islandsBedText(results));
    // The two BED texts hold one phase each, so they are joined to stand against the GFF3 text,
    // which holds both.
    for (auto& line : featureColumns(islandsBedText(results, ScanPhase::first))) bed.push_back(std::move(line));
    const auto gff = featureColumns(islandsGff3Text(results));
    // The sizes are fatal checks: with equal counts, finding every BED name among the features
    // below leaves no island out on either side.
    ASSERT_EQ(bed.size(), results.islands.size());
    ASSERT_EQ(gff.size(), results.islands.size());
    for (const auto& line : bed) {
        // The closing semicolon keeps first_1 from matching an ID such as first_10.
        const std::string id = "ID=" + line[3] + ";";
        bool found = false;
        for (const auto& feature : gff) {
            // ID must be the first attribute, as only the start of column 9 is compared. This also
            // keeps a parent_first=first_1 from counting as a match.
            if (feature[8].rfind(id, 0) != 0) continue;
            found = true;
            EXPECT_EQ(feature[0], line[0]);
            EXPECT_EQ(std::stoll(feature[3]), std::stoll(line[1]) + 1) << line[3];
            // The excluded 0-based end and the included 1-based end are the same number, so the
            // texts are compared as they stand: BED 1000-5000 becomes 1001-5000.
            EXPECT_EQ(feature[4], line[2]) << line[3];
        }
        EXPECT_TRUE(found) << line[3];
    }
}

// With the evidence, contig_edge says whether an island reaches its record's end.
TEST(IslandsGff3, ContigEdgeSaysWhetherAnIslandReachesItsRecordsEnd)
{
    GenomeResults results = testing_support::sampleResults();
    results.evidence = true;
    results.contigEndMargin = 100;
    // Evidence is switched on twice, for the whole genome above and for each island here.
    for (IslandResult& island : results.islands) {
        island.evidence.present = true;
        island.evidence.confidence = "low";
    }
    const std::string gff3 = islandsGff3Text(results);
    // first_3 on chr10 starts at 0; first_4 covers tiny (10-200 of 300); first_1 lies inside chr2.
    EXPECT_NE(gff3.find("ID=first_3;"), std::string::npos);
    // Cuts one feature's attributes, from its ID to the end of its line, so that a contig_edge of
    // another island cannot satisfy the check. An id that is not in the text makes substr throw,
    // which fails the test.
    const auto attributesOf = [&](const std::string& id) {
        const std::size_t at = gff3.find("ID=" + id + ";");
        return gff3.substr(at, gff3.find('\n', at) - at);
    };
    EXPECT_NE(attributesOf("first_3").find(";contig_edge=end"), std::string::npos);
    // The margin of 100 is inclusive: first_4 begins 10 letters after the start of tiny and ends
    // exactly 300 - 200 = 100 before its end, and both ends count as reached.
    EXPECT_NE(attributesOf("first_4").find(";contig_edge=whole"), std::string::npos);
    EXPECT_NE(attributesOf("first_1").find(";contig_edge=no"), std::string::npos);
}

// One text with the two forms expected of it, since column 1 and the attributes have different
// sets of characters to encode.
struct EscapeCase {
    std::string raw;
    std::string seqid;
    std::string attribute;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EscapeCase; without it a failing case would be shown as raw bytes.
void PrintTo(const EscapeCase& c, std::ostream* os)
{
    *os << testing_support::quoted(c.raw) << " -> seqid " << testing_support::quoted(c.seqid) << ", attribute "
        << testing_support::quoted(c.attribute);
}

class GffEscaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(GffEscaping, PercentEncodesWhatEachColumnCannotHold)
{
    EXPECT_EQ(escapeGffSeqid(GetParam().raw), GetParam().seqid);
    EXPECT_EQ(escapeGffAttribute(GetParam().raw), GetParam().attribute);
}

// Blanks and '>' are encoded in the seqid alone, '>' also in the middle of a name. The percent
// sign is itself encoded, or a literal "%25" in a name could not be told from an encoded one. The
// \x7f stands last in its literal because a hex digit after it would be read as part of the
// escape.
INSTANTIATE_TEST_SUITE_P(Texts, GffEscaping,
                         ::testing::Values(EscapeCase{"chr1.2:x|y", "chr1.2:x|y", "chr1.2:x|y"},
                                           EscapeCase{"a;b=c&d,e", "a%3Bb%3Dc%26d%2Ce", "a%3Bb%3Dc%26d%2Ce"},
                                           EscapeCase{"tab\there", "tab%09here", "tab%09here"},
                                           EscapeCase{"50%", "50%25", "50%25"},
                                           EscapeCase{"two words", "two%20words", "two words"},
                                           EscapeCase{">chr", "%3Echr", ">chr"},
                                           EscapeCase{"a>b", "a%3Eb", "a>b"},
                                           EscapeCase{"line\nend\x7f", "line%0Aend%7F", "line%0Aend%7F"}),
                         [](const ::testing::TestParamInfo<EscapeCase>& info) {
                             // GoogleTest needs unique names within a suite; the index keeps them
                             // apart even if two texts give the same name.
                             return std::to_string(info.index) + "_" + testing_support::testName(info.param.raw);
                         });

TEST(IslandsGff3, GenomeToolsValidatesItWithTheSequenceOntology)
{
    TARNEVO_REQUIRE_TOOL("gt");
    GenomeResults results = testing_support::sampleResults();
    // A record name that must be escaped in column 1 and in the directive.
    results.records[1].name = "chr 10;x=1%";
    // Islands refer to their record by name, not by index, so the new name has to be set in both
    // places.
    for (IslandResult& island : results.islands)
        if (island.record == "chr10") island.record = "chr 10;x=1%";
    ScratchDirectory scratch;
    scratch.write("islands.gff3", islandsGff3Text(results));
    const auto run = testing_support::runTool(
        {"gt", "gff3validator", "-typecheck", "so", (scratch / "islands.gff3").string()}, scratch.path());
    EXPECT_EQ(run.status, 0) << run.err << scratch.read("islands.gff3");
    // The message is looked for in both streams joined, so the test does not depend on which one
    // the tool writes it to.
    EXPECT_NE((run.out + run.err).find("input is valid GFF3"), std::string::npos) << run.out << run.err;
}

// The sample results with their evidence, a tRNA gene and three mobility
// genes: an integrase at the left edge of refined_1, one that starts with the
// tRNA gene, and one cut by the end of chr10 whose family must be escaped.
GenomeResults resultsWithMobilityGenes()
{
    GenomeResults results = testing_support::sampleResults();
    results.evidence = true;
    results.transferRnaSearch = GeneSearch::searched;
    results.ribosomalRnaSearch = GeneSearch::searched;
    results.mobilityAsked = true;
    results.mobilitySearch = GeneSearch::searched;
    results.mobilityFlank = 2000;
    // The remaining mobility fields keep their defaults here; refined_1 alone gets values below.
    for (IslandResult& island : results.islands) {
        island.evidence.present = true;
        island.evidence.confidence = "low";
    }
    // The tRNA gene, the second mobility gene and first_2 all start at 9000 on purpose: the order
    // of lines with equal starts is tested with them.
    results.genes = {{"chr2", RnaKind::tRNA, 9000, 9076, '+', "tRNA-Leu", "caa"}};
    // The first gene (1300-2200) spans the start of refined_1 at 1500, which is why its edge
    // distance is set to 0 below. The third ends at 8000, the length of chr10, and is marked
    // partial.
    results.mobilityGenes = {{"chr2", 1300, 2200, '-', false, "Phage_integrase", "PF00589.18", 190.5, true},
                             {"chr2", 9000, 10200, '+', false, "DDE_Tnp_1", "PF01609.17", 80.25, false},
                             {"chr10", 7100, 8000, '+', true, "Odd;family=1", "-", 30, false}};
    // The iterator is dereferenced at once, so the sample results must go on holding an island
    // refined_1.
    IslandEvidence& refined =
        std::find_if(results.islands.begin(), results.islands.end(), [](const IslandResult& island) {
            return island.id == "refined_1";  // 1,500-4,500
        })->evidence;
    // These values are set by hand, as no search runs here; keep them in step with the genes
    // listed above.
    refined.mobilityInside = 1;
    refined.mobilityFamilies = "Phage_integrase";
    refined.integraseEdgeDistance = 0;
    refined.integraseAtEdge = true;
    return results;
}

// Genes searched near the islands: a line for each search that ran, after
// the provenance, naming every stretch searched (1-based, end included) or
// none; searched over the whole genome, no line, as before. GenomeTools
// takes the lines as comments.
TEST(IslandsGff3, SaysWhereTheRnaGenesWereSearchedNearTheIslands)
{
    TARNEVO_REQUIRE_TOOL("gt");
    const GenomeResults whole = resultsWithMobilityGenes();
    // A copy of the whole-genome model, so that the two texts can differ only through the fields
    // set next.
    GenomeResults near = whole;
    near.rnaSearchedNearIslands = true;
    // The third name is no record of the sample; it is there to show that names in these lines are
    // escaped like a seqid.
    near.transferRnaSearched = {{"chr2", 0, 6000}, {"chr2", 8000, 13000}, {"chr 10;x", 0, 8000}};
    near.ribosomalRnaSearched = {};
    const std::string text = islandsGff3Text(near);
    const std::string lines = "#!trna-searched near-islands chr2:1-6000 chr2:8001-13000 chr%2010%3Bx:1-8000\n"
                              "#!rrna-searched near-islands none\n";
    // The lines must stand directly before the first sequence-region directive, with nothing in
    // between.
    EXPECT_EQ(text.find(lines), text.find("##sequence-region")  - lines.size()) << text;
    // With the two lines cut out, the text must equal that of the whole-genome search byte for
    // byte.
    EXPECT_EQ(text.substr(0, text.find("#!trna")) + text.substr(text.find("##sequence-region")), islandsGff3Text(whole));
    // A search that ran over no stretch says "none", while one that was off has no line at all.
    near.ribosomalRnaSearch = GeneSearch::off;
    EXPECT_EQ(islandsGff3Text(near).find("#!rrna-searched"), std::string::npos);
    ScratchDirectory scratch;
    scratch.write("islands.gff3", text);
    const auto run = testing_support::runTool(
        {"gt", "gff3validator", "-typecheck", "so", (scratch / "islands.gff3").string()}, scratch.path());
    EXPECT_EQ(run.status, 0) << run.err << text;
}

TEST(IslandsGff3, MobilityGenesAreCdsFeaturesAmongTheGenesAndTheirIslandsSayWhatLiesNear)
{
    const std::string text = islandsGff3Text(resultsWithMobilityGenes());
    // The model's 1300-2200 becomes 1301-2200, and the score is written with one decimal, as the
    // 30.0 of the third gene shows.
    EXPECT_NE(text.find("chr2\tprodigal\tCDS\t1301\t2200\t190.5\t-\t0\tID=mobility_1;Name=Phage_integrase;"
                        "family=Phage_integrase;Dbxref=Pfam:PF00589.18;integrase=yes\n"),
              std::string::npos)
        << text;
    // A gene cut by its record's end, a family escaped, no accession.
    EXPECT_NE(text.find("chr10\tprodigal\tCDS\t7101\t8000\t30.0\t+\t0\tID=mobility_3;Name=Odd%3Bfamily%3D1;"
                        "family=Odd%3Bfamily%3D1;integrase=no;partial=true\n"),
              std::string::npos)
        << text;
    // Each record's lines by start: an island before the genes that start with
    // it, a mobility gene before an RNA gene that starts with it.
    const std::size_t integrase = text.find("ID=mobility_1;");
    const std::size_t refined = text.find("ID=refined_1;");
    const std::size_t transposase = text.find("ID=mobility_2;");
    const std::size_t trna = text.find("ID=tRNA_1;");
    const std::size_t first2 = text.find("ID=first_2;");
    // Starts on chr2 decide here: first_1 at 1001, mobility_1 at 1301, refined_1 at 1501. The
    // pairs that follow share the start 9001, so there the kind of feature decides.
    EXPECT_LT(text.find("ID=first_1;"), integrase);
    EXPECT_LT(integrase, refined);
    EXPECT_LT(first2, transposase);
    EXPECT_LT(transposase, trna);
    const std::string line = text.substr(refined, text.find('\n', refined) - refined);
    EXPECT_NE(line.find(";mobility_genes=1;mobility_flank_genes=0;mobility_families=Phage_integrase;"
                        "integrase_at_edge=yes;integrase_edge_distance=0;gc_deviation="),
              std::string::npos)
        << line;
    const std::string other = text.substr(first2, text.find('\n', first2) - first2);
    // mobility_2 lies within first_2 by its coordinates, yet the island says 0: the writer takes
    // the counts from the island's evidence and does not count the genes itself.
    EXPECT_NE(other.find(";mobility_genes=0;mobility_flank_genes=0;mobility_families=none;integrase_at_edge=no;"
                         "integrase_edge_distance=none;"),
              std::string::npos)
        << other;

    GenomeResults off = resultsWithMobilityGenes();
    // mobilityAsked stays true, so this is a search that was asked for but did not run.
    off.mobilitySearch = GeneSearch::off;
    off.mobilityGenes.clear();
    const std::string notSearched = islandsGff3Text(off);
    EXPECT_EQ(notSearched.find("\tCDS\t"), std::string::npos);
    // A 0 would claim that a search found nothing, so it must not appear when none ran.
    EXPECT_EQ(notSearched.find("mobility_genes=0"), std::string::npos);
    EXPECT_NE(notSearched.find(";mobility_genes=not searched;gc_deviation="), std::string::npos);
}

TEST(IslandsGff3, GenomeToolsValidatesTheMobilityGenesWithTheSequenceOntology)
{
    TARNEVO_REQUIRE_TOOL("gt");
    ScratchDirectory scratch;
    scratch.write("islands.gff3", islandsGff3Text(resultsWithMobilityGenes()));
    const auto run = testing_support::runTool(
        {"gt", "gff3validator", "-typecheck", "so", (scratch / "islands.gff3").string()}, scratch.path());
    EXPECT_EQ(run.status, 0) << run.err << scratch.read("islands.gff3");
}

TEST(IslandsGff3, GenomeToolsRejectsAFeaturePastItsSequenceRegion)
{
    // The validator does check the coordinates: an island that runs past the
    // record's end is flagged. The writer itself refuses one, so the file is
    // edited by hand here.
    TARNEVO_REQUIRE_TOOL("gt");
    ScratchDirectory scratch;
    std::string text = islandsGff3Text(testing_support::sampleResults());
    // The tabs around the coordinates are part of the key, so the replacement changes the end
    // column of this one feature and leaves the rest of the line alone.
    const std::string tinyLine = "tiny\ttarnevo\tgenomic_island\t11\t200\t";
    // tiny is 300 letters long, so an end of 301 is the smallest step outside its region.
    text.replace(text.find(tinyLine), tinyLine.size(), "tiny\ttarnevo\tgenomic_island\t11\t301\t");
    scratch.write("bad.gff3", text);
    const auto run =
        testing_support::runTool({"gt", "gff3validator", (scratch / "bad.gff3").string()}, scratch.path());
    EXPECT_NE(run.status, 0) << run.out;
}

}  // namespace
}  // namespace tarnevo
