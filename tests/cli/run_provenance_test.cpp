// Provenance through the real binary: every result file of `tarnevo run`
// says which version made it, with which command line, from which input
// (its size and SHA-256), with which seed and when; the formats' readers
// still take the files; SOURCE_DATE_EPOCH fixes the date, so that a rerun
// writes the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/sha256.hpp"
#include "e2e/run_binary.hpp"
#include "reports/summary_table.hpp"
#include "support/external_tool.hpp"
#include "support/provenance_lines.hpp"
#include "support/scratch_directory.hpp"
#include "support/session_fixtures.hpp"

namespace tarnevo {
namespace {

using testing_support::BinaryRun;
using testing_support::provenanceOf;
using testing_support::ScratchDirectory;
using namespace testing_support::session_fixtures;

namespace fs = std::filesystem;

const fs::path binary = TARNEVO_BINARY;

// Puts the subcommand in front of the arguments and hands the child its standard input and extra
// environment entries, such as SOURCE_DATE_EPOCH. The vectors are taken by value, so the insertion
// does not touch the caller's list.
BinaryRun run(const fs::path& directory, std::vector<std::string> arguments, const std::string& input = "",
              std::vector<std::string> environment = {})
{
    arguments.insert(arguments.begin(), "run");
    testing_support::ChildSetup setup;
    setup.arguments = std::move(arguments);
    setup.environment = std::move(environment);
    return testing_support::runBinary(binary, directory, input, std::chrono::seconds(120), setup);
}

// The first test repeats these words in the command line it expects, and the summary table test
// expects several of their values in its row. A change here, even of the order, has to be made
// there too.
const std::vector<std::string> quick = {"-b", "5", "-n", "2", "--no-calibrate", "-p", "0.05", "--no-evidence",
                                        "--seed", "11", "-q"};

// Works on a copy of words, so quick and common stay unchanged between runs. The added words go
// last, and the recorded command line shows them in that order.
std::vector<std::string> with(std::vector<std::string> words, const std::vector<std::string>& more)
{
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// The files that carry the provenance block as plain text lines and do not show the run time. The
// rerun test relies on the latter: a file with the seconds in it would differ from run to run.
constexpr const char* textFiles[] = {"islands.bed", "islands.gff3", "windows.tsv", "windows.bedgraph"};

TEST(Provenance, EveryResultFileSaysHowItWasMade)
{
    ScratchDirectory directory;
    const std::string genome = fastaRecord("chr", sampleLetters().substr(0, 80000));
    // Spaces and single quotes in the name force the recorded command line to quote it.
    const std::string name = "my 'odd' genome.fa";
    directory.write(name, genome);
    // 1766650000 is 20,447 days of 86,400 seconds plus 29,200 seconds, that is 8 h 6 min 40 s into
    // 2025-12-25 UTC, the date expected below.
    const BinaryRun result = run(directory.path(), with(quick, {"-o", "out", name}), "",
                                 {"SOURCE_DATE_EPOCH=1766650000"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;

    // In a POSIX shell a single quote cannot stand inside single quotes, so each one closes the
    // string, follows as an escaped quote and opens the string again. Pasted into a shell, the
    // word gives back the file name.
    const std::string quoted = "'my '\\''odd'\\'' genome.fa'";
    // The order is fixed: version, command, input, seed, date. Size and checksum are taken from
    // the FASTA text as written, header and line breaks included, not from the sequence letters
    // alone.
    const std::string expected = "#!tarnevo-version " + std::string(TARNEVO_VERSION) +
                                 "\n#!command tarnevo run -b 5 -n 2 --no-calibrate -p 0.05 --no-evidence --seed 11 "
                                 "-q -o out " + quoted + "\n#!input " + quoted + " bytes=" +
                                 std::to_string(genome.size()) + " sha256=" + sha256Hex(genome) +
                                 "\n#!seed 11\n#!date 2025-12-25T08:06:40Z\n";
    // The genome's folder is the file name without .fa; its quotes and spaces stay as they are,
    // since quoting belongs to the command line only.
    const fs::path folder = directory / "out/my 'odd' genome";
    for (const char* file : textFiles) EXPECT_EQ(provenanceOf(readFile(folder / file)), expected) << file;

    // Where each format wants them: after the BED file's first comment, after
    // the GFF3 version line, before the table's header and the track line.
    EXPECT_TRUE(std::regex_search(readFile(folder / "islands.bed"), std::regex("^# tarnevo islands of [^\n]*\n#!tarnevo-version ")));
    // rfind with position 0 can match only at the very start, so this is a test for the prefix.
    // GFF3 requires its version line to come first, hence the provenance after it.
    EXPECT_EQ(readFile(folder / "islands.gff3").rfind("##gff-version 3\n#!tarnevo-version ", 0), 0u);
    // The date is the last provenance line, so finding it directly before the header row shows
    // that nothing stands between the two.
    EXPECT_NE(readFile(folder / "windows.tsv").find("#!date 2025-12-25T08:06:40Z\nrecord\tphase\t"), std::string::npos);
    EXPECT_NE(readFile(folder / "windows.bedgraph").find("#!date 2025-12-25T08:06:40Z\ntrack type=bedGraph "),
              std::string::npos);
    const std::string html = readFile(folder / "report.html");
    EXPECT_NE(html.find("<h2>Provenance</h2>"), std::string::npos);
    // The shell-quoted name is escaped once more for HTML: every single quote becomes &#39; while
    // the backslashes stay.
    EXPECT_NE(html.find("<tr><th>input</th><td><code>&#39;my &#39;\\&#39;&#39;odd&#39;\\&#39;&#39; genome.fa&#39; bytes=" +
                        std::to_string(genome.size()) + " sha256=" + sha256Hex(genome) + "</code></td></tr>"),
              std::string::npos);
    EXPECT_NE(html.find("<tr><th>date</th><td><code>2025-12-25T08:06:40Z</code></td></tr>"), std::string::npos);

    // The readers of the formats take the files as they are.
    const auto validated = testing_support::runTool({"gt", "gff3validator", (folder / "islands.gff3").string()},
                                                    directory.path());
    EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
    for (const char* file : {"islands.bed", "windows.bedgraph"}) {
        const auto merged = testing_support::runTool({"bedtools", "merge", "-i", (folder / file).string()},
                                                     directory.path());
        EXPECT_EQ(merged.status, 0) << file << merged.err;
        // A reader that skipped every line as a comment would also exit with 0; some output shows
        // that intervals were read.
        EXPECT_NE(merged.out, "") << file;
    }
}

TEST(Provenance, StandardInputIsNamedAndChecksummedAsRead)
{
    ScratchDirectory directory;
    const std::string genome = fastaRecord("chr", sampleLetters().substr(0, 80000));
    // The dash reads the genome from standard input, which has no file name to call the folder
    // after, so --name supplies piped.
    const BinaryRun result = run(directory.path(), with(quick, {"-o", "out", "--name", "piped", "-"}), genome);
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    const std::string bed = readFile(directory / "out/piped/islands.bed");
    // The input is recorded as a dash, and the size and checksum must be those of the bytes sent
    // through the pipe.
    EXPECT_NE(bed.find("\n#!input - bytes=" + std::to_string(genome.size()) + " sha256=" + sha256Hex(genome) + "\n"),
              std::string::npos)
        << bed;
    // This run is given no SOURCE_DATE_EPOCH, so only the form of the date can be checked, not its
    // value.
    EXPECT_TRUE(std::regex_search(bed, std::regex("\n#!date [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z\n")))
        << bed;
}

TEST(Provenance, AGivenIslandsFileIsAnInputToo)
{
    ScratchDirectory directory;
    const std::string genome = fastaRecord("chr", sampleLetters().substr(0, 80000));
    // One BED interval of 25,000 letters, well within the 80,000 of the genome. The line itself is
    // 16 bytes long, which is the size the provenance has to give.
    const std::string islands = "chr\t20000\t45000\n";
    directory.write("g.fa", genome);
    directory.write("i.bed", islands);
    const BinaryRun result = run(directory.path(), {"--islands", "i.bed", "--refine-cutoff", "0.05", "--no-calibrate",
                                                    "--no-evidence", "--seed", "2", "-q", "-o", "out", "g.fa"});
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    const std::string provenance = provenanceOf(readFile(directory / "out/g/islands.gff3"));
    // One unbroken string covers both inputs and the seed, so the genome must come first, the
    // islands file second and nothing between them.
    EXPECT_NE(provenance.find("#!input g.fa bytes=" + std::to_string(genome.size()) + " sha256=" + sha256Hex(genome) +
                              "\n#!input i.bed bytes=" + std::to_string(islands.size()) + " sha256=" +
                              sha256Hex(islands) + "\n#!seed 2\n"),
              std::string::npos)
        << provenance;
}

// With the date fixed, a rerun of the same command writes every file that
// does not show the run time byte for byte as before, provenance included.
TEST(Provenance, SourceDateEpochMakesARerunByteIdentical)
{
    ScratchDirectory directory;
    directory.write("g.fa", fastaRecord("chr", sampleLetters().substr(0, 80000)));
    std::vector<std::string> texts;
    // Both runs use the same folder and the same arguments, because the command line is part of
    // the files compared. The second run writes over the first, so the texts are collected inside
    // the loop.
    for (int i = 0; i < 2; ++i) {
        const BinaryRun result = run(directory.path(), with(quick, {"-o", "out", "g.fa"}), "",
                                     {"SOURCE_DATE_EPOCH=1766650000"});
        ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
        std::string all;
        for (const char* file : textFiles) all += readFile(directory / "out/g" / file);
        texts.push_back(all);
    }
    EXPECT_EQ(texts[0], texts[1]);
    // Two quick runs might share the same second by chance; the expected date shows that it came
    // from the environment.
    EXPECT_NE(texts[0].find("#!date 2025-12-25T08:06:40Z\n"), std::string::npos);
}

TEST(Provenance, ABadSourceDateEpochIsAUsageError)
{
    ScratchDirectory directory;
    directory.write("g.fa", fastaRecord("chr", sampleLetters().substr(0, 80000)));
    // The value is not a number, while genome and options are those of a run that succeeds, so the
    // error can only come from the date.
    const BinaryRun result = run(directory.path(), with(quick, {"-o", "out", "g.fa"}), "", {"SOURCE_DATE_EPOCH=soon"});
    ASSERT_TRUE(result.exited) << result.describe();
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.err.find("tarnevo run: SOURCE_DATE_EPOCH \"soon\": expected the seconds since 1970-01-01 UTC"),
              std::string::npos)
        << result.err;
    // The value has to be checked before the output folder is created.
    EXPECT_FALSE(fs::exists(directory / "out"));
}

// An output folder an earlier version wrote: its genome folder is replaced
// and its table kept, rewritten with this version's header.
TEST(SummaryTable, ARunAddsToTheTableOfAnEarlierVersion)
{
    ScratchDirectory directory;
    directory.write("g.fa", fastaRecord("chr", sampleLetters().substr(0, 80000)));
    const std::string earlierHeader =
        "genome\trecords\tletters\tgc_fraction\tfirst_islands\tfirst_island_bases\trefined_islands\t"
        "refined_island_bases\tseed\tseconds\treport\n";
    fs::create_directories(directory / "out/g");
    fs::create_directories(directory / "out/h");
    // The old row of g claims 10 letters, so it cannot be mistaken for the new one with 80,000.
    directory.write("out/g/summary.tsv", earlierHeader + "g\t1\t10\t0.5000\t0\t0\t-\t-\t3\t0.250\treport.html\n");
    directory.write("out/g/report.html", "");
    directory.write("out/h/report.html", "");
    // Kept without its line break, because the rewritten table must continue this row with further
    // columns.
    const std::string hRow = "h\t1\t10\t0.5000\t0\t0\t-\t-\t3\t0.250\th/report.html";
    directory.write("out/summary.tsv",
                    earlierHeader + hRow + "\n" + "g\t1\t10\t0.5000\t0\t0\t-\t-\t3\t0.250\tg/report.html\n");
    const BinaryRun result = run(directory.path(), with(quick, {"-o", "out", "g.fa"}));
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
    const std::string table = readFile(directory / "out/summary.tsv");
    // The header without its final line break must open the new one: the old columns keep their
    // names and places, and new ones are only added on the right.
    EXPECT_EQ(table.rfind(earlierHeader.substr(0, earlierHeader.size() - 1) + "\tlength\trun\tmeasure\t", 0), 0u)
        << table;
    // Values the earlier table never held become NA, except for a dot in the run column; the old
    // fields stay as they were, character for character.
    EXPECT_NE(table.find("\n" + hRow + "\tNA\t.\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\tNA\n"),
              std::string::npos)
        << table;
    // The row of g comes from the new run: 80,000 letters, 5 from -b and 0.05 from -p. The last
    // five columns read 1 replicate, no null windows because of --no-calibrate, extension 0.1,
    // replicons auto and evidence none because of --no-evidence.
    EXPECT_TRUE(std::regex_search(table, std::regex("\ng\t1\t80000\t[^\n]*\tg/report.html\t80000\t\\.\t4\t4\t5000\t5000\t2500\t5\t"
                                                    "0\\.1\t0\\.05\t-\tnone\t-\t1\t-\t0\\.1\tauto\tnone\n")))
        << table;
}

// The columns after the relatives name how each genome was scanned and
// judged, through the real binary: the scans, the null windows, the extension
// of the cores, the replicons and what evidence was searched (a tool that
// cannot run is left out), alike in the run's table, in the genome folder's
// own and on the index page.
TEST(SummaryTable, NamesTheScansTheNullTheExtensionTheRepliconsAndTheEvidence)
{
    TARNEVO_REQUIRE_TOOL("aragorn");
    TARNEVO_REQUIRE_TOOL("barrnap");
    TARNEVO_REQUIRE_TOOL("prodigal");
    TARNEVO_REQUIRE_TOOL("hmmsearch");
    ScratchDirectory directory;
    // Two records, so that the replicon settings have more than one sequence to treat. They are
    // cut from letters 0 to 60,000 and 100,000 to 130,000 of the sample, which do not overlap.
    directory.write("g.fa", fastaRecord("chr", sampleLetters().substr(0, 60000)) +
                                fastaRecord("plasmid pA", sampleLetters().substr(100000, 30000)));
    const std::string hmm = (fs::path(TARNEVO_SOURCE_DIR) / "data/mobility-genes.hmm.gz").string();
    // Unlike quick, this leaves out -p and --no-calibrate, so that the cases decide for themselves
    // whether null windows are used.
    const std::vector<std::string> common = {"-b", "5", "-n", "2", "--seed", "11", "-q", "--mobility-hmm", hmm};
    struct Case {
        std::vector<std::string> options;
        std::string columns;  // replicates, null_windows, extend, replicons, evidence
        std::string index;    // the same in the index page's settings
    };
    // A dash stands for a setting that had no part in the run, such as null windows under
    // --no-calibrate. The evidence starts with score, or with composition under
    // --composition-only, which also drops mobility from the list.
    const Case cases[] = {
        {{"--replicates", "3", "--replicons", "each"}, "3\t1000\t0.1\teach\tscore+trna+rrna+mobility",
         "replicates 3, null-windows 1000, extend 0.1, replicons each, evidence score+trna+rrna+mobility"},
        {{"--no-evidence", "--null-windows", "50"}, "1\t50\t0.1\tauto\tnone",
         "replicates 1, null-windows 50, extend 0.1, replicons auto, evidence none"},
        {{"--composition-only", "--replicates", "2", "--no-calibrate", "--no-extend", "--replicons", "pool"},
         "2\t-\t-\tpool\tcomposition+trna+rrna",
         "replicates 2, null-windows -, extend -, replicons pool, evidence composition+trna+rrna"},
        // Both phases by cut-offs: the extension is not used; aragorn cannot run.
        {{"--composition-only", "--replicates", "1", "-p", "0.05", "--refine-cutoff", "0.05", "--aragorn",
          "/nonexistent/aragorn"},
         "1\t1000\t-\tauto\tcomposition+rrna",
         "replicates 1, null-windows 1000, extend -, replicons auto, evidence composition+rrna"},
    };
    int number = 0;
    for (const Case& c : cases) {
        // A fresh folder for each case, out1 to out4, keeps every table down to a single genome
        // row, which the check of the table's end below depends on.
        const std::string out = "out" + std::to_string(++number);
        const BinaryRun result = run(directory.path(), with(with(common, c.options), {"-o", out, "g.fa"}));
        ASSERT_TRUE(result.exited && result.exitStatus == 0) << result.describe() << result.err;
        const std::string runTable = readFile(directory / out / "summary.tsv");
        const std::string ownTable = readFile(directory / out / "g/summary.tsv");
        EXPECT_NE(runTable.find("\tg/report.html\t"), std::string::npos) << runTable;
        // The header must equal the program's own constant. The row is checked from its end, where
        // these five columns stand, and the dash before them belongs to the column in front.
        for (const std::string& table : {runTable, ownTable}) {
            EXPECT_EQ(table.rfind(std::string(summaryHeader) + "\n", 0), 0u) << table;
            EXPECT_TRUE(table.ends_with("\t-\t" + c.columns + "\n")) << c.columns << "\n" << table;
        }
        const std::string index = readFile(directory / out / "index.html");
        EXPECT_NE(index.find(c.index), std::string::npos) << c.index << "\n" << index;
    }
}

}  // namespace
}  // namespace tarnevo
