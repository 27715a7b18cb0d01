// `tarnevo report` turns a dialogue session's files into the standard result
// files; on a genome of one record they are those `tarnevo run` writes for
// the same genome, parameters and seed. And `tarnevo summarize` brings the
// tables of separate runs together.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/sha256.hpp"
#include "e2e/run_binary.hpp"
#include "support/provenance_lines.hpp"
#include "support/scratch_directory.hpp"
#include "support/session_fixtures.hpp"

namespace tarnevo {
namespace {

using testing_support::BinaryRun;
using testing_support::runBinary;
using testing_support::ScratchDirectory;
using testing_support::withoutProvenance;
using namespace testing_support::session_fixtures;

// The path is a macro set when the tests are built, so every test here starts the built program as
// a process of its own and sees only its exit status, its standard error and the files it leaves.
const fs::path binary = TARNEVO_BINARY;

// Relative names in the arguments, such as genome.txt or -o report, are resolved in the given
// directory. Nothing is checked here: the caller has to look at exited before it trusts
// exitStatus, as all the tests below do.
BinaryRun tarnevo(const fs::path& directory, const std::vector<std::string>& arguments)
{
    testing_support::ChildSetup setup;
    setup.arguments = arguments;
    return runBinary(binary, directory, "", std::chrono::seconds(120), setup);
}

// The report is made from the session's files and the run starts afresh from a FASTA file, so the
// two reach the same islands by separate ways. The tables are compared as text, while the HTML
// page is only searched for a drawing.
TEST(Report, GivesTheFilesOfTheSameRunFromTheCommandLine)
{
    const DialogueSession session = dialogueSession(4);
    const fs::path folder = session.directory->path();
    // --measure is left out on purpose or not, but it matters little here: the report then assumes
    // 4, the measure of this session and of the run below.
    const BinaryRun report = tarnevo(folder, {"report", "--genome", "genome.txt", "--cutoff", "0.05",
                                              "--refine-cutoff", "0.001", "-o", "report"});
    ASSERT_TRUE(report.exited && report.exitStatus == 0) << report.describe() << report.err;

    // The folder run/genome read below takes its name from this file's stem, not from the record:
    // further down, alpha.fa with a record named a ends up in a folder alpha.
    session.directory->write("genome.fa", fastaRecord("genome", sampleLetters()));
    // Every setting is spelled out because the run has to repeat the session's: -p and
    // --refine-cutoff carry the 0.05 and 0.001 given to the report, and --seed carries the
    // fixture's own seed. Change one side alone and the comparison below may no longer hold.
    const BinaryRun run =
        tarnevo(folder, {"run", "-m", "4", "-k", "3", "-w", "5000", "-i", "5000", "-s", "2500", "-b", "8", "-p", "0.05",
                         "-n", "2", "--refine-window", "4001", "--refine-step", "1000", "--refine-cutoff", "0.001",
                         "--refine-min-windows", "1", "--no-calibrate", "--seed", std::to_string(sessionSeed),
                         "--no-evidence", "-q", "-o",
                         "run", "genome.fa"});
    ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.describe() << run.err;

    for (const char* file : {"islands.bed", "islands.gff3", "windows.tsv", "windows.bedgraph"}) {
        // Each file says how it was made, and the two were made by other commands from other files.
        const std::string fromReport = withoutProvenance(readFile(folder / "report" / file));
        // Without this check, two files that both came out empty would pass as equal.
        EXPECT_FALSE(fromReport.empty()) << file;
        // The report writes straight into its -o folder, whereas a run makes one folder for each
        // genome inside it, hence the extra genome in the second path.
        EXPECT_EQ(fromReport, withoutProvenance(readFile(folder / "run/genome" / file))) << file;
    }
    // Equality alone would also hold if both sides had dropped the refinement, so a third refined
    // island is asked for by name.
    EXPECT_NE(readFile(folder / "report/islands.bed").find("refined_3"), std::string::npos);
    EXPECT_NE(readFile(folder / "report/report.html").find("<svg"), std::string::npos);
}

// The session's files record neither the measure nor the cut-offs: what the
// command line leaves out is assumed, in one warning line and in the report.
TEST(Report, SaysWhatItAssumed)
{
    const DialogueSession session = dialogueSession(4);
    const fs::path folder = session.directory->path();
    struct Case {
        std::vector<std::string> given;
        std::string warning;  // empty: none
    };
    // The cases go from nothing given, through one value missing, to all three given. The message
    // changes with the count, from "them" for three values to "it" for one, and vanishes when
    // nothing is assumed.
    const std::vector<Case> cases = {
        {{}, "tarnevo report: warning: the session's files do not record them, so the report assumes --measure 4, "
             "--cutoff 0.1, --refine-cutoff 0.1 (give the values the session used)\n"},
        {{"--measure", "1", "--refine-cutoff", "0.001"},
         "tarnevo report: warning: the session's files do not record it, so the report assumes --cutoff 0.1 (give "
         "the values the session used)\n"},
        {{"--measure", "4", "--cutoff", "0.05", "--refine-cutoff", "0.001"}, ""}};
    for (const Case& c : cases) {
        // All cases share one session and one output folder, so each later report replaces the one
        // before it, and the page read below is that of the current case.
        std::vector<std::string> arguments = {"report", "--genome", "genome.txt", "-o", "report"};
        arguments.insert(arguments.end(), c.given.begin(), c.given.end());
        const BinaryRun report = tarnevo(folder, arguments);
        ASSERT_TRUE(report.exited && report.exitStatus == 0) << report.describe() << report.err;
        // The last "tarnevo report: " starts the summary line, so the text before it is the
        // warning with its newline. With no warning the summary line comes first, the position is
        // 0 and the text is empty, which matches the third case.
        EXPECT_EQ(report.err.substr(0, report.err.rfind("tarnevo report: ")), c.warning) << report.err;  // before the summary line
        const std::string html = readFile(folder / "report/report.html");
        // This works only while --measure, when given, is the first option of a case, with its
        // value right after it. The size is tested first because the first case has an empty list,
        // which must not be indexed.
        const bool measureGiven = c.given.size() > 1 && c.given[0] == "--measure";
        EXPECT_NE(html.find(measureGiven ? "<tr><th>measure</th><td>" + c.given[1] + "</td>"
                                         : std::string("<tr><th>measure</th><td>4 (assumed)</td>")),
                  std::string::npos);
        // This covers the cut-offs too: in the second case the measure is given, yet the page must
        // still say "(assumed)" because of --cutoff.
        EXPECT_EQ(html.find("(assumed)") != std::string::npos, !c.warning.empty());
    }
}

// A report's files say how they were made: the command and every file read.
TEST(Report, RecordsItsProvenance)
{
    const DialogueSession session = dialogueSession(4);
    const fs::path folder = session.directory->path();
    const BinaryRun report = tarnevo(folder, {"report", "--genome", "genome.txt", "--cutoff", "0.05",
                                              "--refine-cutoff", "0.001", "-o", "report"});
    ASSERT_TRUE(report.exited && report.exitStatus == 0) << report.describe() << report.err;
    const std::string provenance = testing_support::provenanceOf(readFile(folder / "report/islands.gff3"));
    EXPECT_NE(provenance.find("#!command tarnevo report --genome genome.txt --cutoff 0.05 --refine-cutoff 0.001 -o "
                              "report\n"),
              std::string::npos)
        << provenance;
    // The genome is recorded as it was typed, while the session's files, which the command finds
    // by itself, get a leading "./". Sizes and hashes are worked out afresh from the files on
    // disk, which the report must therefore have left unchanged.
    for (const std::string file : {"genome.txt", "./Absolute-first.txt", "./Ab-first-Islands.txt",
                                   "./Absolute-refinement.txt", "./Ab-refinement-Islands.txt"})
        EXPECT_NE(provenance.find("#!input " + file + " bytes=" + std::to_string(fs::file_size(folder / file)) +
                                  " sha256=" + sha256Hex(readFile(folder / file)) + "\n"),
                  std::string::npos)
            << file << "\n" << provenance;
    EXPECT_EQ(provenance.find("#!seed"), std::string::npos);  // the dialogue does not record it
    // The whole block is compared, so the files of one report must agree on every provenance line,
    // not only on those checked above.
    EXPECT_EQ(testing_support::provenanceOf(readFile(folder / "report/windows.tsv")), provenance);
}

// The folder holds a genome but no session files. The message has to name the file that is needed,
// and the failure must not leave an output folder behind.
TEST(Report, NeedsTheFirstPhaseResultFile)
{
    ScratchDirectory directory;
    directory.write("genome.txt", "acgtacgtacgt");
    // With no -o the output folder is named after the genome file, genome.txt giving
    // genome-report, which is why that name is checked below.
    const BinaryRun report = tarnevo(directory.path(), {"report", "--genome", "genome.txt"});
    ASSERT_TRUE(report.exited) << report.describe();
    EXPECT_EQ(report.exitStatus, 1);
    EXPECT_NE(report.err.find("Absolute-first.txt"), std::string::npos) << report.err;
    EXPECT_FALSE(directory.exists("genome-report"));
}

// Files that cannot be of this genome's session are refused with one line,
// and nothing is written: an island past the genome's end, islands without a
// single window in the scan result file.
TEST(Report, RefusesFilesThatAreNotOfTheGenomesSession)
{
    // The first two strings become the contents of the two session files, and message is the whole
    // of standard error, so any further line would fail the case.
    struct Case {
        std::string windows, islands, message;
    };
    // A window row holds length, centre and P-value: 5000 letters around 17500 cover 15000 to
    // 20000, and around 20000 they cover 17500 to 22500, which together make the island
    // 15000-22500. In the first case that island is sound and only the second one, ending at
    // 2000000, lies outside the 300000 letters.
    const std::vector<Case> cases = {
        {"5000\t17500\t0.01\n5000\t20000\t0.01\n", "15000\t22500\n290000\t2000000\n",
         "tarnevo report: Ab-first-Islands.txt: island 2 (290000 2000000) ends past the end of genome.txt, "
         "which has 300000 letters; the islands file is not of this genome\n"},
        {"", "15000\t22500\n",
         "tarnevo report: Absolute-first.txt holds no window, but Ab-first-Islands.txt lists 1 islands, "
         "which are made of such windows: the two files are not of one session\n"},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps the files and any output of one case from deciding the
        // next.
        ScratchDirectory directory;
        directory.write("genome.txt", sampleLetters());
        directory.write("Absolute-first.txt", c.windows);
        directory.write("Ab-first-Islands.txt", c.islands);
        const BinaryRun report = tarnevo(directory.path(), {"report", "--genome", "genome.txt", "-m", "1",
                                                            "--cutoff", "0.05"});
        ASSERT_TRUE(report.exited) << report.describe();
        EXPECT_EQ(report.exitStatus, 1) << report.err;
        EXPECT_EQ(report.err, c.message);
        EXPECT_FALSE(directory.exists("genome-report"));
    }
    // The same files within the genome, and with their windows, make a report.
    ScratchDirectory directory;
    directory.write("genome.txt", sampleLetters());
    directory.write("Absolute-first.txt", cases[0].windows);
    // The end 300001 is accepted for a genome of 300000 letters, so an island may end one past the
    // last letter. The second island has no window of its own in the windows file, and that is no
    // reason to refuse: only a file without a single window is.
    directory.write("Ab-first-Islands.txt", "15000\t22500\n290000\t300001\n");
    const BinaryRun report = tarnevo(directory.path(), {"report", "--genome", "genome.txt", "-m", "1", "--cutoff", "0.05"});
    ASSERT_TRUE(report.exited && report.exitStatus == 0) << report.describe() << report.err;
}

// Two genomes are run separately into folders of their own, then summarized into a third folder,
// whose table and page must cover both.
TEST(Summarize, BringsTheTablesOfSeparateRunsTogether)
{
    ScratchDirectory directory;
    directory.write("alpha.fa", fastaRecord("a", sampleLetters().substr(0, 50000)));
    directory.write("beta.fa", fastaRecord("b", sampleLetters().substr(50000, 50000)));
    for (const char* genome : {"alpha", "beta"}) {
        const BinaryRun run = tarnevo(directory.path(), {"run", "-b", "5", "--no-refine", "--seed", "5", "-q", "-o",
                                                         std::string("jobs/") + genome, std::string(genome) + ".fa"});
        ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.describe() << run.err;
    }
    // The two inputs are of different kinds: jobs/alpha/alpha is the folder of one genome,
    // jobs/beta the output folder of a whole run. Both forms have to work in one command.
    const BinaryRun summary = tarnevo(directory.path(), {"summarize", "jobs/alpha/alpha", "jobs/beta", "-o", "all"});
    ASSERT_TRUE(summary.exited && summary.exitStatus == 0) << summary.describe() << summary.err;
    const std::string table = directory.read("all/summary.tsv");
    // Three lines are the heading and one row for each genome.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 3) << table;
    EXPECT_NE(table.find("alpha\t1\t50000\t"), std::string::npos) << table;
    EXPECT_NE(table.find("beta\t1\t50000\t"), std::string::npos) << table;
    const std::string index = directory.read("all/index.html");
    // Links are relative to the folder of the page, so from all/ they climb one level before they
    // go down into jobs/.
    EXPECT_NE(index.find("../jobs/alpha/alpha/report.html"), std::string::npos) << index;
    EXPECT_NE(index.find("../jobs/beta/beta/report.html"), std::string::npos) << index;
}

// Two runs of one genome with other settings, and a report of a dialogue
// session: one table, the runs side by side, each named by its folder and
// carrying its settings.
TEST(Summarize, PutsRunsOfOneGenomeSideBySideWithTheirSettings)
{
    const DialogueSession session = dialogueSession(4);
    const fs::path folder = session.directory->path();
    // The run's genome has the same name as the session's but only 60000 of its 300000 letters, so
    // rows that share the name "genome" can still be told apart by length.
    session.directory->write("genome.fa", fastaRecord("genome", sampleLetters().substr(0, 60000)));
    session.directory->write("other.fa", fastaRecord("other", sampleLetters().substr(60000, 60000)));
    const std::vector<std::string> quick = {"run", "-b", "5", "--no-evidence", "-q", "--seed", "3"};
    // The options are added to a copy, so both runs start from the same quick settings and differ
    // only in what is passed here.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> words = quick;
        words.insert(words.end(), more.begin(), more.end());
        return words;
    };
    for (const auto& arguments : {with({"--null-windows", "50", "-o", "k4", "genome.fa", "other.fa"}),
                                  with({"-k", "3", "-p", "0.01", "--no-calibrate", "-o", "k3", "genome.fa"})}) {
        const BinaryRun run = tarnevo(folder, arguments);
        ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.describe() << run.err;
    }
    // Neither --measure nor --refine-cutoff is given. The report assumes values for them, but the
    // summary must show NA there and 0.05 only for the cut-off that was given.
    const BinaryRun report = tarnevo(folder, {"report", "--genome", "genome.txt", "--cutoff", "0.05", "-o", "session"});
    ASSERT_TRUE(report.exited && report.exitStatus == 0) << report.describe() << report.err;

    const BinaryRun summary = tarnevo(folder, {"summarize", "k4", "k3", "session", "-o", "all"});
    ASSERT_TRUE(summary.exited && summary.exitStatus == 0) << summary.describe() << summary.err;
    std::vector<std::string> rows;
    std::istringstream lines(readFile(folder / "all/summary.tsv"));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        // The exact width guards the fixed column numbers used next. Since getline yields no cell
        // after a trailing tab, a row whose last cell is empty would also fail here.
        ASSERT_EQ(cells.size(), 29u) << line;
        // genome, letters, report, length, run, measure, k, window, fdr, cutoff, refine_cutoff, null model,
        // relatives, replicates, null windows, extend, replicons, evidence
        std::string kept;
        // Columns that are not about settings are left out, among them the run time in column 9,
        // just before the report, which changes from one run to the next. The heading goes through
        // the same choice, so the first expected row also proves that the numbers pick the
        // intended columns.
        for (const int i : {0, 2, 10, 11, 12, 13, 14, 15, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28})
            kept += (kept.empty() ? "" : " ") + cells[i];
        rows.push_back(kept);
    }
    // Rows are grouped by genome, and within a genome they follow the order of the folders on the
    // command line: k4, k3, session. That is why "other", though it comes from k4, stands last.
    // The options show up in the cells: --null-windows 50 gives "empirical" and 50, --no-calibrate
    // gives "none" and "-".
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "genome letters report length run measure k window fdr cutoff refine_cutoff null_model relatives "
                        "replicates null_windows extend replicons evidence",
                        "genome 60000 ../k4/genome/report.html 60000 ../k4 4 4 5000 0.1 - - empirical - 1 50 0.1 auto none",
                        // the refinement by the FDR, which the islands extend from
                        "genome 60000 ../k3/genome/report.html 60000 ../k3 4 3 5000 0.1 0.01 - none - 1 - 0.1 auto none",
                        "genome 300000 ../session/report.html 300000 ../session NA NA NA - 0.05 NA NA NA NA NA NA NA NA",
                        "other 60000 ../k4/other/report.html 60000 ../k4 4 4 5000 0.1 - - empirical - 1 50 0.1 auto none"}));
    const std::string index = readFile(folder / "all/index.html");
    EXPECT_NE(index.find("../k3/genome/report.html"), std::string::npos);
    EXPECT_NE(index.find("../session/report.html"), std::string::npos);
}

// A run's output folder keeps its table: a summary into it is refused unless
// the folder is among those summarized, and a deleted genome folder is never
// listed.
TEST(Summarize, IntoARunsFolderLosesNoRowAndListsNoDeletedFolder)
{
    ScratchDirectory directory;
    directory.write("alpha.fa", fastaRecord("a", sampleLetters().substr(0, 50000)));
    directory.write("beta.fa", fastaRecord("b", sampleLetters().substr(50000, 50000)));
    directory.write("gamma.fa", fastaRecord("c", sampleLetters().substr(100000, 50000)));
    const BinaryRun run = tarnevo(directory.path(), {"run", "-b", "5", "--no-evidence", "--seed", "5", "-q", "-o",
                                                     "res", "alpha.fa", "beta.fa", "gamma.fa"});
    ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.describe() << run.err;
    // Both files are kept as they are now, to prove after the refused summary that neither was
    // touched.
    const std::string table = directory.read("res/summary.tsv");
    const std::string index = directory.read("res/index.html");  // the run's own page

    // Only alpha is named, so writing this summary into res would cut its table from three rows to
    // one.
    const BinaryRun into = tarnevo(directory.path(), {"summarize", "res/alpha", "-o", "res"});
    ASSERT_TRUE(into.exited) << into.describe();
    EXPECT_EQ(into.exitStatus, 1);
    EXPECT_EQ(into.err, "tarnevo summarize: res/summary.tsv is the table of a tarnevo run's folder (the rows of the "
                        "genomes written there), which the summary would replace: choose another -o, or name res "
                        "among the folders to summarize\n");
    EXPECT_EQ(directory.read("res/summary.tsv"), table);
    EXPECT_EQ(directory.read("res/index.html"), index);

    // The folder goes but its row stays in res/summary.tsv, so the summary has to look at the
    // folders themselves and not just copy the table.
    std::filesystem::remove_all(directory / "res/beta");
    // The first summary writes into the folder it reads, which is allowed because res is named
    // among the inputs. It rewrites the table, and the second summary then reads the rewritten
    // one.
    for (const auto& [arguments, rows] : {std::pair{std::vector<std::string>{"summarize", "res", "-o", "res"}, "res/summary.tsv"},
                                          std::pair{std::vector<std::string>{"summarize", "res", "-o", "all"}, "all/summary.tsv"}}) {
        const BinaryRun summary = tarnevo(directory.path(), arguments);
        ASSERT_TRUE(summary.exited && summary.exitStatus == 0) << summary.describe() << summary.err;
        const std::string written = directory.read(rows);
        // The newline before the name and the tab after it tie the match to a whole first cell, so
        // the name inside a path cannot satisfy it.
        EXPECT_NE(written.find("\nalpha\t"), std::string::npos) << written;
        EXPECT_NE(written.find("\ngamma\t"), std::string::npos) << written;
        EXPECT_EQ(written.find("\nbeta\t"), std::string::npos) << "a deleted folder is listed: " << written;
    }
}

// A table past the bound of rows, edited by hand, is refused by run and by
// summarize alike, with the same words, and left as it is.
TEST(Summarize, AndRunRefuseATableOfTooManyRowsAlike)
{
    ScratchDirectory directory;
    directory.write("alpha.fa", fastaRecord("a", sampleLetters().substr(0, 50000)));
    const std::vector<std::string> quick = {"run", "-b", "5", "--no-evidence", "--seed", "5", "-q", "-o", "res", "alpha.fa"};
    const BinaryRun first = tarnevo(directory.path(), quick);
    ASSERT_TRUE(first.exited && first.exitStatus == 0) << first.describe() << first.err;
    const std::string table = directory.read("res/summary.tsv");
    const std::string index = directory.read("res/index.html");  // the run's own page
    // The heading ends at the first newline, and what follows is alpha's single row with its own
    // newline, ready to be repeated.
    const std::size_t rowStart = table.find('\n') + 1;
    const std::string row = table.substr(rowStart);  // alpha's
    std::string huge = table;
    huge.reserve(table.size() + 100000 * row.size());
    // Each added row is a new name, g0 to g99999, followed by alpha's cells from the first tab on.
    // With alpha's own row that makes 100001, one more than the bound.
    for (int i = 0; i < 100000; ++i) huge += "g" + std::to_string(i) + row.substr(row.find('\t'));
    directory.write("res/summary.tsv", huge);
    const std::string message = "res/summary.tsv: more than 100000 rows; a summary table lists at most 100000 "
                                "genomes: split them over several folders";
    // This run brings no new genome, as alpha is already in the table, and is refused all the same
    // because the table itself cannot be read within the bound.
    const BinaryRun run = tarnevo(directory.path(), quick);
    ASSERT_TRUE(run.exited) << run.describe();
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "tarnevo run: " + message + "; tarnevo adds its rows to this table: repair or remove it\n");
    const BinaryRun summary = tarnevo(directory.path(), {"summarize", "res", "-o", "all"});
    ASSERT_TRUE(summary.exited) << summary.describe();
    EXPECT_EQ(summary.exitStatus, 1);
    EXPECT_EQ(summary.err, "tarnevo summarize: " + message + "\n");
    EXPECT_EQ(directory.read("res/summary.tsv"), huge);
    EXPECT_FALSE(directory.exists("all"));

    // A table at the bound takes no new genome: refused before the scan, so
    // that no folder is swapped in without its row.
    const std::string full = huge.substr(0, huge.rfind('\n', huge.size() - 2) + 1);
    // The search for the last row's start skips the final newline, so exactly one row, g99999, is
    // cut off. Alpha and g0 to g99998 remain, which is 100000 rows: a valid table with no room
    // left.
    directory.write("res/summary.tsv", full);
    directory.write("beta.fa", fastaRecord("b", sampleLetters().substr(50000, 50000)));
    auto another = quick;
    // This relies on the genome being the last word of the quick command line.
    another.back() = "beta.fa";
    const BinaryRun beta = tarnevo(directory.path(), another);
    ASSERT_TRUE(beta.exited) << beta.describe();
    EXPECT_EQ(beta.exitStatus, 1);
    // The 100000 rows present and the one new genome give the 100001 in the message.
    EXPECT_EQ(beta.err, "tarnevo run: " + message + "; with the 1 genomes of this run it would hold 100001\n");
    EXPECT_FALSE(directory.exists("res/beta"));
    EXPECT_EQ(directory.read("res/summary.tsv"), full);
}

// The folder exists but has no table, so the error is about its contents and not about a missing
// path.
TEST(Summarize, ErrorsSayWhichCommandMetThem)
{
    ScratchDirectory directory;
    std::filesystem::create_directories(directory / "empty");
    const BinaryRun summary = tarnevo(directory.path(), {"summarize", "empty", "-o", "all"});
    ASSERT_TRUE(summary.exited) << summary.describe();
    EXPECT_EQ(summary.exitStatus, 1);
    // A result of 0 from rfind with start 0 means that the text begins with these words. The rest
    // of the line is left open, but the count below holds it to a single line.
    EXPECT_EQ(summary.err.rfind("tarnevo summarize: empty holds no summary.tsv", 0), 0u) << summary.err;
    EXPECT_EQ(std::count(summary.err.begin(), summary.err.end(), '\n'), 1) << summary.err;
}

}  // namespace
}  // namespace tarnevo
