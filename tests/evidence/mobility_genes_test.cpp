// The mobility-gene search around the islands: which families are
// integrases, the stretches searched, each island's count, families and
// integrase at an edge, the HMM file read through zlib, and what a missing
// program or file leaves (not searched, with a notice).
#include "evidence/mobility_genes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "core/failure.hpp"
#include "support/external_tool.hpp"
#include "support/gzip_text.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;

// The names are matched exactly and with their case: "phage_integrase" with a small p is refused
// though "Phage_integrase" is accepted, and the empty name is no integrase. The retroviral core
// rve, the transposases and Exc sit among the refused, so a test on part of a name such as
// "integrase" or "Rec" would not do.
TEST(IsIntegraseFamily, TyrosineAndSerineRecombinasesAreTransposasesAndTheRetroviralCoreAreNot)
{
    const std::pair<const char*, bool> cases[] = {
        {"Phage_integrase", true}, {"Phage_int_SAM_1", true}, {"Integrase_1", true},    {"Recombinase", true},
        {"Resolvase", true},       {"SpecificRecomb", true},  {"DUF4102", true},        {"rve", false},
        {"Transposase_1", false},  {"DDE_Tnp_1", false},      {"Exc", false},           {"phage_integrase", false},
        {"", false}};
    // The family is printed with a failure, since the loop's line alone would not tell which pair
    // broke.
    for (const auto& [family, integrase] : cases) EXPECT_EQ(isIntegraseFamily(family), integrase) << family;
}

// The arguments after the islands are the flank (2,000), the join distance (10,000) and the
// record's length (100,000). Widening comes first and is clipped to 0..100,000, and the join is
// then measured between the widened stretches, not between the islands themselves.
TEST(SearchStretches, WidenEachIslandByItsFlanksWithinTheRecordAndJoinNearOnes)
{
    struct Case {
        const char* what;
        std::vector<LetterStretch> islands;
        std::vector<std::pair<std::int64_t, std::int64_t>> stretches;
    };
    // In the last case the islands are given out of order and widen to 8,000..22,000,
    // 31,000..36,000 and 48,000..62,000. The first gap is 9,000 letters, so those two become one,
    // though the islands themselves lie 13,000 apart; the second gap is 12,000 and stays. The
    // result comes back sorted by start.
    const Case cases[] = {
        {"one island", {{10000, 20000}}, {{8000, 22000}}},
        {"clipped at both record ends", {{500, 99000}}, {{0, 100000}}},
        {"nested islands of two phases", {{10000, 40000}, {15000, 30000}}, {{8000, 42000}}},
        {"apart by more than the join", {{10000, 20000}, {40000, 50000}}, {{8000, 22000}, {38000, 52000}}},
        {"apart by less than the join, in any order", {{50000, 60000}, {10000, 20000}, {33000, 34000}},
         {{8000, 36000}, {48000, 62000}}},
    };
    for (const Case& c : cases) {
        // The stretches are turned into plain pairs so that whole lists can be compared at once,
        // their number and order included.
        std::vector<std::pair<std::int64_t, std::int64_t>> got;
        for (const LetterStretch& stretch : searchStretches(c.islands, 2000, 10000, 100000))
            got.emplace_back(stretch.start, stretch.end);
        EXPECT_EQ(got, c.stretches) << c.what;
    }
}

// Makes a whole gene of the forward strand with a fixed score. The integrase flag is worked out
// from the family by the same function the first test checks, so a test gene cannot carry a flag
// that contradicts its name.
MobilityGeneResult gene(std::string record, std::int64_t start, std::int64_t end, std::string family)
{
    const bool integrase = isIntegraseFamily(family);
    return {std::move(record), start, end, '+', false, family, "-", 50, integrase};
}

// An island of the record "chr" whose evidence is marked present. A test that puts its island on
// another record has to change the name afterwards, as the draft test further down does.
IslandResult island(std::int64_t start, std::int64_t end)
{
    IslandResult result;
    result.record = "chr";
    result.start = start;
    result.end = end;
    result.evidence.present = true;
    return result;
}

// One call covers three islands with flanks of 2,000 letters. A gene belongs inside an island when
// its middle does, otherwise to the flank if it comes close enough. The distance to an edge is
// kept for integrases only, and genes of another record are passed over even where their positions
// fit.
TEST(AnnotateMobility, CountsTheGenesInsideAndInTheFlanksWithTheirFamiliesAndTheIntegraseNearestAnEdge)
{
    GenomeResults results;
    results.islands = {island(10000, 30000), island(50000, 60000), island(80000, 90000)};
    MobilityGenes found;
    found.search = GeneSearch::searched;
    // The genes stand in order of position, and the expected family lists follow that order.
    // Several are placed just on one side of a rule: the gene at 9,300..10,400 has its middle at
    // 9,850, short of the island's start at 10,000, while the one at 59,400..60,400 has its middle
    // at 59,900, before the end at 60,000.
    found.genes = {
        gene("chr", 7000, 7900, "Phage_integrase"),  // 2,100 from the first island: beyond its flank
        gene("chr", 8500, 9400, "Transposase_1"),    // in its left flank
        gene("chr", 9300, 10400, "Phage_integrase"),  // across its left edge, middle outside: a flank gene at 0
        gene("chr", 12000, 13000, "DDE_Tnp_1"),       // inside
        gene("chr", 20000, 21000, "Transposase_1"),   // inside, a family seen already
        gene("chr", 45000, 46000, "Resolvase"),       // 4,000 before the second island
        gene("chr", 55000, 56000, "Recombinase"),     // in the middle of the second: 4,000 from either edge
        gene("chr", 59400, 60400, "rve"),             // across its right edge, middle inside
        gene("plasmid", 85000, 86000, "Phage_integrase"),  // another record
        gene("chr", 89500, 90500, "Transposase_1"),   // its middle at the third island's end: outside
    };
    annotateMobility(results, found, 2000);
    EXPECT_EQ(results.mobilitySearch, GeneSearch::searched);
    EXPECT_EQ(results.mobilityFlank, 2000);
    // The results take over the whole list, also the genes that count for no island, such as the
    // one on the plasmid.
    EXPECT_EQ(results.mobilityGenes.size(), 10u);

    const IslandEvidence& first = results.islands[0].evidence;
    EXPECT_EQ(first.mobilityInside, 2);
    EXPECT_EQ(first.mobilityFlanks, 2);
    // A family is named once, where it is first met. Transposase_1 comes first because of the gene
    // in the left flank, and the second one at 20,000 adds to the count inside but not to the
    // names.
    EXPECT_EQ(first.mobilityFamilies, "Transposase_1,Phage_integrase,DDE_Tnp_1");
    // A gene that lies across an edge is at distance 0 from it, although its middle puts it in the
    // flank.
    EXPECT_EQ(first.integraseEdgeDistance, 0);
    EXPECT_TRUE(first.integraseAtEdge);

    const IslandEvidence& second = results.islands[1].evidence;
    EXPECT_EQ(second.mobilityInside, 2);
    EXPECT_EQ(second.mobilityFlanks, 0);
    EXPECT_EQ(second.mobilityFamilies, "Recombinase,rve");
    // The Recombinase gene ends at 56,000, so the nearer edge is 60,000 - 56,000 = 4,000 letters
    // away. The rve gene lies across the right edge and would give 0, but it is no integrase and
    // has no say here. The Resolvase gene, also 4,000 letters away but outside, is beyond the
    // flank.
    EXPECT_EQ(second.integraseEdgeDistance, 4000);
    EXPECT_FALSE(second.integraseAtEdge);

    const IslandEvidence& third = results.islands[2].evidence;
    EXPECT_EQ(third.mobilityInside, 0);
    // An island's end is one past its last letter. The gene at 89,500..90,500 has its middle at
    // exactly 90,000, which is therefore outside and counts for the flank.
    EXPECT_EQ(third.mobilityFlanks, 1);
    EXPECT_EQ(third.mobilityFamilies, "Transposase_1");
    // -1 stands for no integrase inside or in the flanks, which keeps it apart from 0, an
    // integrase across an edge.
    EXPECT_EQ(third.integraseEdgeDistance, -1);
    EXPECT_FALSE(third.integraseAtEdge);
}

// At the edge means a distance strictly below the flank, whichever side of the edge the gene lies
// on. Outside, a gene from 32,000 is 2,000 letters away and is not counted at all, so its distance
// is -1; inside, a gene from 12,000 is also 2,000 away and keeps its distance, but is not at the
// edge.
TEST(AnnotateMobility, AnIntegraseInTheFlankOfAnEdgeIsAtTheEdgeAndOneBeyondIsNot)
{
    // The island 10,000..30,000, its flanks 2,000 letters: 8,000..10,000 and 30,000..32,000.
    for (const auto& [start, distance, atEdge] : {std::tuple{31999, 1999, true}, std::tuple{32000, -1, false},
                                                  std::tuple{7001, 1999, true}, std::tuple{25000, 4000, false}, std::tuple{12000, 2000, false},
                                                  std::tuple{8001, 999, true}}) {
        // Results and genes are built anew for every start, so no evidence from one case can carry
        // over into the next.
        GenomeResults results;
        results.islands = {island(10000, 30000)};
        MobilityGenes found;
        found.search = GeneSearch::searched;
        found.genes = {gene("chr", start, start + 1000, "Integrase_1")};
        annotateMobility(results, found, 2000);
        EXPECT_EQ(results.islands[0].evidence.integraseEdgeDistance, distance) << start;
        EXPECT_EQ(results.islands[0].evidence.integraseAtEdge, atEdge) << start;
    }
}

// The part of a flank that runs past a contig's end is spent on the contig joined there: what is
// left of it is the flank less the letters between the island and the end.
TEST(AnnotateMobility, AGeneOnAContigJoinedAtAnEndCountsWithinTheFlankLeftBeyondTheEnd)
{
    // A draft of two contigs: chr (40,000 letters) whose right end the
    // assembly joins to the left end of rep (5,000), a repeat set apart.
    GenomeResults results;
    // The joins name contigs by their index in this list, so chr has to stay at 0 and rep at 1.
    results.records = {{"chr", 40000, 0.5, {}}, {"rep", 5000, 0.5, {}}};
    MobilityGenes found;
    found.search = GeneSearch::searched;
    found.genes = {gene("rep", 500, 1500, "Transposase_1"), gene("rep", 3500, 4500, "DDE_Tnp_1")};
    // A join reads as contig, whether its right end is meant, the other contig, and whether its
    // right end is meant. The one meeting point is listed twice, once from either contig, so that
    // it can be followed in both directions.
    found.joins = {{0, true, 1, false}, {1, false, 0, true}};
    // 1,000 letters from chr's end, flanks of 3,000: 2,000 letters of rep
    // are in reach, the first gene only; 3,000 from the end, none.
    results.islands = {island(30000, 39000), island(20000, 37000)};
    // For the island ending at 39,000 the reach into rep is 3,000 - (40,000 - 39,000) = 2,000
    // letters: the gene at 500..1,500 lies within it, the one from 3,500 does not. For the island
    // ending at 37,000 it is 3,000 - 3,000 = 0.
    annotateMobility(results, found, 3000);
    EXPECT_EQ(results.contigJoins.size(), 2u);
    EXPECT_EQ(results.islands[0].evidence.mobilityInside, 0);
    EXPECT_EQ(results.islands[0].evidence.mobilityFlanks, 1);
    EXPECT_EQ(results.islands[0].evidence.mobilityFamilies, "Transposase_1");
    EXPECT_EQ(results.islands[0].evidence.integraseEdgeDistance, -1);
    EXPECT_EQ(results.islands[1].evidence.mobilityFlanks, 0);
    EXPECT_EQ(results.islands[1].evidence.mobilityFamilies, "");

    // Without the joins, the contig end is where the flank stops.
    found.joins.clear();
    // A fresh island replaces the two already annotated, so that the count below comes from this
    // call alone.
    results.islands = {island(30000, 39000)};
    annotateMobility(results, found, 3000);
    EXPECT_EQ(results.islands[0].evidence.mobilityFlanks, 0);
}

// Compressed and plain files go through the same call and give the same text. The second argument
// bounds how much may be read: a text longer than that is a failure and is not cut short, and so
// is a file that does not exist.
TEST(DecompressedFile, ReadsGzipAndPlainTextUpToItsBound)
{
    const ScratchDirectory scratch;
    const std::string text = "HMMER3/f [3.1b2 | February 2015]\nNAME  Phage_integrase\n//\n";
    scratch.write("models.hmm.gz", testing_support::gzipped(text));
    scratch.write("models.hmm", text);
    EXPECT_EQ(decompressedFile(scratch / "models.hmm.gz", 1000), text);
    EXPECT_EQ(decompressedFile(scratch / "models.hmm", 1000), text);
    EXPECT_THROW(decompressedFile(scratch / "models.hmm.gz", 20), Failure);
    EXPECT_THROW(decompressedFile(scratch / "none.hmm.gz", 1000), Failure);
}

// Every reason for not searching has to end in one notice and models that are not ready, never in
// an exception, while a search the user turned off is silent.
TEST(PrepareMobilityModels, AMissingProgramOrFileOrOneThatIsNoHmmFileLeavesTheSearchNotReadyWithANotice)
{
    TARNEVO_REQUIRE_TOOL("prodigal");
    TARNEVO_REQUIRE_TOOL("hmmsearch");
    const ScratchDirectory scratch;
    scratch.write("not-models.hmm", ">a protein\nMKV\n");
    EvidenceOptions options;
    options.mobilityHmm = (std::filesystem::path(TARNEVO_SOURCE_DIR) / "data/mobility-genes.hmm.gz").string();
    // The notice tells three outcomes apart: null for a search turned off, which is neither ready
    // nor explained, an empty text for models that are ready, and any other text for a part of the
    // one notice expected.
    struct Case {
        const char* what;
        // A plain function pointer is enough because none of the lambdas below captures anything;
        // what they need comes in as arguments.
        void (*change)(EvidenceOptions&, const ScratchDirectory&);
        const char* notice;  // empty: ready
    };
    const Case cases[] = {
        {"everything there", [](EvidenceOptions&, const ScratchDirectory&) {}, ""},
        // hmmconvert then runs on a thread of its own, awaited when the file is asked for.
        {"everything there, several threads", [](EvidenceOptions& o, const ScratchDirectory&) { o.threads = 4; }, ""},
        {"no prodigal", [](EvidenceOptions& o, const ScratchDirectory&) { o.prodigal = "/nonexistent/prodigal"; },
         "/nonexistent/prodigal not found (install it, name it with --prodigal, or turn it off with --no-mobility): "
         "mobility genes not searched"},
        {"no hmmsearch", [](EvidenceOptions& o, const ScratchDirectory&) { o.hmmsearch = "no-such-hmmsearch"; },
         "no-such-hmmsearch not found (install it, name it with --hmmsearch, or turn it off with --no-mobility): "
         "mobility genes not searched"},
        {"no HMM file", [](EvidenceOptions& o, const ScratchDirectory&) { o.mobilityHmm.clear(); },
         "no mobility-gene HMM file found beside the program (name one with --mobility-hmm, or turn the search off "
         "with --no-mobility): mobility genes not searched"},
        {"not an HMM file",
         [](EvidenceOptions& o, const ScratchDirectory& s) { o.mobilityHmm = (s / "not-models.hmm").string(); },
         "not-models.hmm: not an HMM file of HMMER 3"},
        {"turned off", [](EvidenceOptions& o, const ScratchDirectory&) { o.searchMobility = false; }, nullptr},
    };
    for (const Case& c : cases) {
        // Each case changes its own copy, so a program broken in one case is whole again in the
        // next.
        EvidenceOptions changed = options;
        c.change(changed, scratch);
        const MobilityModels models = prepareMobilityModels(changed);
        // This has to come before the test for an empty notice, which builds a std::string and
        // must not be given a null pointer.
        if (c.notice == nullptr) {
            EXPECT_FALSE(models.ready) << c.what;
            EXPECT_TRUE(models.notices.empty()) << c.what;
            continue;
        }
        if (std::string(c.notice).empty()) {
            EXPECT_TRUE(models.ready) << c.what;
            EXPECT_TRUE(models.notices.empty()) << c.what;
            // HMMER's binary form where hmmconvert is installed (it comes with hmmsearch), else the text.
            const std::string prepared = decompressedFile(models.hmmFile(), 64u << 20);
            // The same lookup decides which form to expect, so the test holds on machines with and
            // without hmmconvert.
            if (findProgram("hmmconvert"))
                EXPECT_EQ(prepared.substr(0, 4), "\xba\xed\xed\xe8") << c.what;
            else
                EXPECT_EQ(prepared.substr(0, 6), "HMMER3") << c.what;
            continue;
        }
        EXPECT_FALSE(models.ready) << c.what;
        // An assertion that stops the test, as the next line reads the first notice.
        ASSERT_EQ(models.notices.size(), 1u) << c.what;
        // Only a part is looked for, because the notice about the file that is not an HMM file may
        // name it with the path of the scratch directory, which differs from run to run.
        EXPECT_NE(models.notices[0].find(c.notice), std::string::npos) << c.what << ": " << models.notices[0];
    }
}

// A record of 40,000 letters of random background with the integrase region
// of E. coli 536 at 20,000 (its integrase at 20,729..21,625, reverse strand),
// and an island around it.
struct IntegraseRecord {
    // The letters to search and the results that describe them: both must list the same records
    // with the same names and lengths.
    std::vector<SequenceRecord> records;
    GenomeResults results;
};

// Builds the record from a fixed seed, so the background and with it the genes found are the same
// in every run.
IntegraseRecord integraseRecord()
{
    std::ifstream in(std::filesystem::path(TARNEVO_SOURCE_DIR) / "tests/evidence/data/integrase-region.txt");
    std::string region((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The line breaks have to go before the region is placed, or every position after the first
    // line would be shifted.
    std::erase(region, '\n');
    // The raw output of mt19937 is laid down by the C++ standard, while that of the library's
    // distributions is not. Taking it modulo 4 therefore gives the same letters with any standard
    // library.
    std::mt19937 random(7);
    std::string letters(40000, 'A');
    for (char& letter : letters) letter = "ACGT"[random() % 4];
    // As many letters are overwritten as the region has, so the record stays 40,000 long and a
    // position in the region is moved by 20,000: 729 becomes 20,729.
    letters.replace(20000, region.size(), region);
    IntegraseRecord made;
    made.records.push_back({"chr", "chr", letters, static_cast<std::int64_t>(letters.size()), {}});
    made.results.records = {{"chr", static_cast<std::int64_t>(letters.size()), 0.5, {}}};
    made.results.islands = {island(15000, 25000)};
    return made;
}

// The same search is run with three chunk sizes and must give the same single gene. The integrase
// is 21,626 - 20,729 = 897 letters long, more than two whole chunks of 333, so this fails if a
// gene is lost at a chunk's end or reported by two chunks.
TEST(FindMobilityGenes, FindsTheIntegraseOnceWhateverTheChunksAndPutsItInItsIsland)
{
    TARNEVO_REQUIRE_TOOL("prodigal");
    TARNEVO_REQUIRE_TOOL("hmmsearch");
    EvidenceOptions options;
    options.mobilityHmm = (std::filesystem::path(TARNEVO_SOURCE_DIR) / "data/mobility-genes.hmm.gz").string();
    options.threads = 3;
    const MobilityModels models = prepareMobilityModels(options);
    ASSERT_TRUE(models.ready);
    IntegraseRecord made = integraseRecord();
    const GeneModel model = learnGeneModel(models, made.records, {});
    ASSERT_TRUE(model.ready);
    EXPECT_FALSE(model.training);  // 40,000 letters: prodigal's own models
    std::vector<std::vector<MobilityGeneResult>> found;
    for (const std::int64_t chunk : {std::int64_t{500000}, std::int64_t{1000}, std::int64_t{333}}) {
        options.mobilityChunk = chunk;  // 1,000 and 333: the integrase crosses chunk ends
        MobilityGenes genes = findMobilityGenes(models, model, made.records, made.results, options);
        EXPECT_EQ(genes.search, GeneSearch::searched);
        EXPECT_TRUE(genes.notices.empty());
        found.push_back(genes.genes);
    }
    // The first run, in chunks far longer than the record, is the one the others are compared
    // with, so it is checked against the known place first.
    ASSERT_EQ(found[0].size(), 1u);
    const MobilityGeneResult& integrase = found[0][0];
    EXPECT_EQ(integrase.record, "chr");
    EXPECT_EQ(integrase.start, 20729);
    // The end is one past the last letter, 21,625.
    EXPECT_EQ(integrase.end, 21626);
    EXPECT_EQ(integrase.strand, '-');
    EXPECT_EQ(integrase.family, "Phage_integrase");
    EXPECT_TRUE(integrase.integrase);
    EXPECT_FALSE(integrase.partial);
    for (std::size_t i = 1; i < found.size(); ++i) {
        ASSERT_EQ(found[i].size(), 1u) << i;
        EXPECT_EQ(found[i][0].start, integrase.start) << i;
        EXPECT_EQ(found[i][0].end, integrase.end) << i;
        // The score has to be equal too: a protein cut at a chunk's end could still match the
        // family, but with another score.
        EXPECT_EQ(found[i][0].score, integrase.score) << i;
    }

    // In flanks of 2 kb the integrase, 3,374 letters from the island's end, is not at the edge.
    options.mobilityFlank = 2000;
    MobilityGenes genes = findMobilityGenes(models, model, made.records, made.results, options);
    // The genes are handed over by move and are not read again; from here on the results hold
    // them.
    annotateMobility(made.results, std::move(genes), options.mobilityFlank);
    const IslandEvidence& evidence = made.results.islands[0].evidence;
    EXPECT_EQ(evidence.mobilityInside, 1);
    EXPECT_EQ(evidence.mobilityFamilies, "Phage_integrase");
    // The integrase is 5,729 letters from the island's start and 3,374 from its end, and the
    // nearer edge counts. That is more than the flank of 2,000, hence not at the edge.
    EXPECT_EQ(evidence.integraseEdgeDistance, 25000 - 21626);
    EXPECT_FALSE(evidence.integraseAtEdge);
}

// Shows that the joins are found from the letters of the contigs and then used twice: to search
// the neighbouring contig at all, and to count its genes in the island's flank.
TEST(FindMobilityGenes, OnADraftTheFlankReachesTheIntegraseOnTheContigJoinedAtTheIslandsEnd)
{
    TARNEVO_REQUIRE_TOOL("prodigal");
    TARNEVO_REQUIRE_TOOL("hmmsearch");
    EvidenceOptions options;
    options.mobilityHmm = (std::filesystem::path(TARNEVO_SOURCE_DIR) / "data/mobility-genes.hmm.gz").string();
    options.threads = 2;
    options.mobilityFlank = 10000;
    const MobilityModels models = prepareMobilityModels(options);
    ASSERT_TRUE(models.ready);
    // The record of the integrase cut at 20,000 as an assembler cuts at a
    // repeat: "left" ends where the integrase region begins, "repeat" holds
    // the region (the integrase at 729..1,625 of it), "right" the rest; the
    // contigs overlap by 40 letters where they meet, and "right" is written
    // reverse complemented. The island lies at the right end of "left".
    const IntegraseRecord whole = integraseRecord();
    const std::string& letters = whole.records[0].letters;
    auto reverseComplement = [](std::string s) {
        std::reverse(s.begin(), s.end());
        for (char& c : s) c = c == 'A' ? 'T' : c == 'C' ? 'G' : c == 'G' ? 'C' : c == 'T' ? 'A' : c;
        return s;
    };
    // Both cuts leave 40 letters on either side: 20,000..20,040 ends "left" and starts "repeat",
    // 22,000..22,040 ends "repeat" and starts the rest. As the rest is reverse complemented,
    // "repeat" meets "right" at its right end. The integrase starts at 20,729, beyond the last
    // letter of "left".
    const std::string leftLetters = letters.substr(0, 20040), repeatLetters = letters.substr(20000, 2040),
                      rightLetters = reverseComplement(letters.substr(22000));
    auto contig = [](const std::string& name, const std::string& bases) {
        return SequenceRecord{name, name, bases, static_cast<std::int64_t>(bases.size()), {}};
    };
    std::vector<SequenceRecord> records = {contig("left", leftLetters), contig("repeat", repeatLetters),
                                           contig("right", rightLetters)};
    GenomeResults results;
    for (const SequenceRecord& record : records)
        results.records.push_back({record.name, record.writtenLength, 0.5, {}});
    // The island ends where "left" ends, so its whole right flank falls on the joined contigs.
    IslandResult cut = island(15000, 20040);
    cut.record = "left";
    results.islands = {cut};
    const GeneModel model = learnGeneModel(models, records, {});
    ASSERT_TRUE(model.ready);
    for (const bool draft : {true, false}) {
        // As a draft (one replicon) the contigs are joined; each a replicon of its own, not.
        results.replicons = draft ? std::vector<std::string>{"left", "left", "left"}
                                  : std::vector<std::string>{"left", "repeat", "right"};
        // The replicons name one replicon per record, in the records' order. Three times "left"
        // makes one draft genome of all three contigs; three different names keep the contigs
        // apart, and then no joins are made.
        MobilityGenes genes = findMobilityGenes(models, model, records, results, options);
        EXPECT_TRUE(genes.notices.empty());
        // Two meeting points, each listed from both sides, make four.
        EXPECT_EQ(genes.joins.size(), draft ? 4u : 0u);
        const bool onRepeat = std::ranges::any_of(genes.genes, [](const MobilityGeneResult& g) {
            return g.record == "repeat" && g.family == "Phage_integrase" && g.start == 729 && g.end == 1626;
        });
        EXPECT_EQ(onRepeat, draft) << draft;
        // The round annotates a copy, so the second one starts from islands without evidence.
        GenomeResults annotated = results;
        annotateMobility(annotated, std::move(genes), options.mobilityFlank);
        // Without the joins only the left flank remains, 5,000..15,000 of "left", which is random
        // background and is expected to hold no mobility gene.
        EXPECT_EQ(annotated.islands[0].evidence.mobilityFlanks > 0, draft) << draft;
    }
}

// A program that is there but fails shows only once it is run: the models are still ready, and the
// failure turns up as a notice of the search.
TEST(FindMobilityGenes, AProgramThatFailsLeavesTheGenesNotSearchedWithANotice)
{
    TARNEVO_REQUIRE_TOOL("prodigal");
    TARNEVO_REQUIRE_TOOL("hmmsearch");
    const ScratchDirectory scratch;
    scratch.write("broken", "#!/bin/sh\necho broken input >&2\nexit 3\n");
    std::filesystem::permissions(scratch / "broken", std::filesystem::perms(0755));
    IntegraseRecord made = integraseRecord();
    for (const bool brokenProdigal : {true, false}) {
        EvidenceOptions options;
        options.mobilityHmm = (std::filesystem::path(TARNEVO_SOURCE_DIR) / "data/mobility-genes.hmm.gz").string();
        (brokenProdigal ? options.prodigal : options.hmmsearch) = (scratch / "broken").string();
        const MobilityModels models = prepareMobilityModels(options);
        ASSERT_TRUE(models.ready);
        const MobilityGenes genes =
            findMobilityGenes(models, learnGeneModel(models, made.records, {}), made.records, made.results, options);
        // Off, not searched with an empty list: a reader of the results must not take a failed
        // search for one that found nothing.
        EXPECT_EQ(genes.search, GeneSearch::off);
        EXPECT_TRUE(genes.genes.empty());
        ASSERT_EQ(genes.notices.size(), 1u);
        EXPECT_NE(genes.notices[0].find("failed with exit status 3: broken input: mobility genes not searched"),
                  std::string::npos)
            << genes.notices[0];
    }
}

}  // namespace
}  // namespace tarnevo
