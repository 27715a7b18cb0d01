/*
 * Checks the text form of significant windows in both directions: formatting a line, appending it
 * to a file, and reading it back with a lenient stream reader and a strict text parser. Formatting
 * rounds the P-value, so a window can change on its way through a file. windowAsRead predicts that
 * change, and the tests hold both readers to it. Trouble with a file or a line surfaces as a
 * Failure, whereas the stream reader returns false.
 */
#include "formats/scan_result_file.hpp"

#include "core/failure.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_directory.hpp"

namespace tarnevo {
namespace {

using testing_support::ScratchDirectory;

struct LineCase {
    SignificantWindow window;
    std::string line;
};

TEST(ScanLine, IsSizeTabCentreTabPValue)
{
    // The P-value is written with six significant digits, so 0.09999999 becomes 0.1 and
    // 1.23456789e-12 becomes 1.23457e-12. The centre must not go through the same rounding:
    // 98765432.5 needs nine digits.
    const LineCase cases[] = {
        {{1000, 2500, 0.0234567}, "1000\t2500\t0.0234567\n"},
        {{5000, 1234567, 0.1}, "5000\t1234567\t0.1\n"},  // a centre above one million, exactly
        {{20000, 4063108, 2e-5}, "20000\t4063108\t2e-05\n"},
        {{101, 700.5, 0}, "101\t700.5\t0\n"},
        {{3001, 98765432.5, 0.09999999}, "3001\t98765432.5\t0.1\n"},
        {{100, 50, 1.23456789e-12}, "100\t50\t1.23457e-12\n"},
    };
    for (const LineCase& c : cases) EXPECT_EQ(formatScanLine(c.window), c.line);
}

TEST(FormatCentre, WritesWholeNumbersAndHalvesExactly)
{
    // Six-digit formatting would turn 1234567 into 1.23457e+06 and move the window, so the cases
    // go past six digits and up to the largest 32-bit int.
    EXPECT_EQ(formatCentre(0), "0");
    EXPECT_EQ(formatCentre(50), "50");
    EXPECT_EQ(formatCentre(99999), "99999");
    EXPECT_EQ(formatCentre(1000000), "1000000");
    EXPECT_EQ(formatCentre(1234567), "1234567");
    EXPECT_EQ(formatCentre(1234567.5), "1234567.5");
    EXPECT_EQ(formatCentre(700.5), "700.5");
    EXPECT_EQ(formatCentre(2147483647), "2147483647");
}

TEST(AppendScanLine, AddsOneLinePerCall)
{
    const ScratchDirectory directory;
    const std::filesystem::path file = directory / "Absolute-first.txt";
    appendScanLine(file, {1000, 500, 0.05});
    EXPECT_EQ(directory.read("Absolute-first.txt"), "1000\t500\t0.05\n");
    // The second call must leave the first line in place, and its centre must be written out in
    // full.
    appendScanLine(file, {1000, 1500500, 3e-7});
    EXPECT_EQ(directory.read("Absolute-first.txt"), "1000\t500\t0.05\n1000\t1500500\t3e-07\n");
}

TEST(AppendScanLine, KeepsWhatTheFileHeld)
{
    const ScratchDirectory directory;
    directory.write("KL-first.txt", "100\t50\t0.1\n");
    appendScanLine(directory / "KL-first.txt", {100, 100, 0.02});
    EXPECT_EQ(directory.read("KL-first.txt"), "100\t50\t0.1\n100\t100\t0.02\n");
}

TEST(AppendScanLine, FailsNamingTheFileWhenItCannotBeWritten)
{
    const ScratchDirectory directory;
    // A directory in the way of the file: no process, however privileged, can append to it.
    std::filesystem::create_directory(directory / "Euclidean-first.txt");
    try {
        appendScanLine(directory / "Euclidean-first.txt", {100, 50, 0.01});
        ADD_FAILURE() << "no Failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "Cannot write " + (directory / "Euclidean-first.txt").string() + ": Is a directory");
        // Callers get a status with the message, and for a file that cannot be written it is 1.
        EXPECT_EQ(failure.status(), 1);
    }
    EXPECT_TRUE(std::filesystem::is_directory(directory / "Euclidean-first.txt"));  // left alone
    // A missing parent directory is a failure too; appending must not create it.
    EXPECT_THROW(appendScanLine(directory / "absent" / "Euclidean-first.txt", {100, 50, 0.01}), Failure);
    EXPECT_FALSE(directory.exists("absent"));
}

TEST(AppendScanLine, NeverWritesThroughASymbolicLink)
{
    const ScratchDirectory directory;
    directory.write("victim", "kept\n");
    std::filesystem::create_symlink(directory / "victim", directory / "KL-first.txt");
    EXPECT_THROW(appendScanLine(directory / "KL-first.txt", {100, 50, 0.01}), Failure);
    // The throw alone is not enough: the link's target must also be unchanged, which shows that
    // nothing was written before the refusal.
    EXPECT_EQ(directory.read("victim"), "kept\n");
}

// What `tarnevo report` reads of a dialogue session's scan result file.
TEST(ParseScanResult, ReadsTheRowsTheDialogueWritesAndSkipsBlankLines)
{
    // Fields may be parted by a tab or several blanks, and the centre may be in exponent form. The
    // last two rows hold the accepted limits: P-values 0 and 1, and a centre of 0.
    const std::vector<SignificantWindow> windows = parseScanResult("500\t250\t0.0294874\n\n1000 700.5  2e-05\n"
                                                                   "5000\t1.05e+06\t0\n20000\t0\t1\n",
                                                                   "r.txt");
    ASSERT_EQ(windows.size(), 4u);
    EXPECT_EQ(windows[0].size, 500);
    EXPECT_EQ(windows[1].centre, 700.5);
    EXPECT_EQ(windows[1].pValue, 2e-05);
    EXPECT_EQ(windows[2].centre, 1050000);
    EXPECT_EQ(windows[3].pValue, 1);
    // These P-values have at most six significant digits, so formatting loses nothing and a second
    // reading must give an equal window.
    for (const SignificantWindow& window : windows) {
        const std::vector<SignificantWindow> again = parseScanResult(formatScanLine(window), "again");
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0], window);
    }
}

// What a window becomes once written and read back is what island calling
// decides on: the value each reader gives back of its line.
TEST(WindowAsRead, IsWhatBothReadersGiveBackOfItsLine)
{
    // Several P-values carry more digits than a line keeps: 0.0234567891 comes back as 0.0234568,
    // and 0.099999951, which is below 0.1, comes back as 0.1. A comparison with a limit can
    // therefore turn out differently before and after writing.
    const SignificantWindow windows[] = {
        {5000, 2500, 0.0234567891},  {5000, 1234567, 0.1},       {20000, 4063108, 2.0000004e-5},
        {5001, 700.5, 0},            {100, 50, 1.23456789e-12}, {3000, 98765432.5, 0.099999951},
        {100, 50, 4.9406564584124654e-320},  // below the smallest normal double
    };
    for (const SignificantWindow& window : windows) {
        SCOPED_TRACE(formatScanLine(window));
        const SignificantWindow asRead = windowAsRead(window);
        EXPECT_EQ(asRead.size, window.size);
        // Size and centre survive unchanged; only the P-value may differ from the original.
        EXPECT_EQ(asRead.centre, window.centre);
        EXPECT_EQ(asRead.pValue, pValueAsRead(window.pValue));
        std::istringstream stream(formatScanLine(window));
        SignificantWindow streamed;
        ASSERT_TRUE(readScanWindow(stream, streamed));
        EXPECT_EQ(streamed, asRead);
        // The bound leaves out the windows whose P-value is 0 or about 4.94e-320, so those two go
        // through the stream reader only.
        if (window.pValue >= 1e-300) {  // the strict reader refuses nothing a window can hold
            const std::vector<SignificantWindow> parsed = parseScanResult(formatScanLine(window), "w.txt");
            ASSERT_EQ(parsed.size(), 1u);
            EXPECT_EQ(parsed[0], asRead);
        }
    }
}

TEST(ReadScanWindow, TakesFieldsThreeAtATimeAndStopsAtTheFirstThatCannotBeRead)
{
    // Line ends count as plain blanks here, so the second window is gathered from three lines. The
    // third attempt reads 100 and then meets x.
    std::istringstream in("1000 500 0.05\n2000\n1500.5\n3e-7 100 x 0.1");
    SignificantWindow window;
    ASSERT_TRUE(readScanWindow(in, window));
    EXPECT_EQ(window, (SignificantWindow{1000, 500, 0.05}));
    ASSERT_TRUE(readScanWindow(in, window));
    EXPECT_EQ(window, (SignificantWindow{2000, 1500.5, 3e-7}));
    EXPECT_FALSE(readScanWindow(in, window));
    // The 100 read before the failure must not leak into the window: it is changed only once all
    // three fields are good.
    EXPECT_EQ(window, (SignificantWindow{2000, 1500.5, 3e-7}));  // left as it was

    // 3e9 is a valid double but lies above 2147483647, so the range is checked and not just the
    // syntax.
    std::istringstream far("100 3e9 0.01");  // a centre no int holds
    EXPECT_FALSE(readScanWindow(far, window));
}

TEST(ParseScanResult, RefusesEveryOtherLineNamingTheLineAndTheField)
{
    struct Case {
        std::string text;
        std::string message;
    };
    // Each message is matched as a part of the whole text, so a row pins only what matters to it.
    // The byte order mark row expects the file name without a line number, since the mark belongs
    // to the file.
    const Case cases[] = {
        {"500\t250\t-5\n", "r.txt:1: the P-value \"-5\" is not a number from 0 to 1"},
        {"ok\n", "r.txt:1: 1 field;"},
        {"500\t250\t0.1\n500\t250\t7\n", "r.txt:2: the P-value \"7\" is not a number from 0 to 1"},
        {"500\t250\tnan\n", "the P-value \"nan\" is not a number"},
        {"500\t250\t0.1\textra\n", "r.txt:1: 4 fields; expected a scan result row"},
        {"500\t250\n", "r.txt:1: 2 fields"},
        {"500\t1e300\t0.1\n", "the centre \"1e300\" is not a number from 0 to 2147483647"},
        {"500\t-1\t0.1\n", "the centre \"-1\""},
        {"2147483648\t250\t0.1\n", "the window size \"2147483648\" is not a whole number from 1 to 2147483647"},
        {"0\t250\t0.1\n", "the window size \"0\""},
        {"500.5\t250\t0.1\n", "the window size \"500.5\""},
        {"500\t250\t0.1\r\n", "r.txt:1: the line ends in CR LF"},
        {"\xEF\xBB\xBF" "500\t250\t0.1\n", "r.txt begins with a UTF-8 byte order mark"},
    };
    for (const Case& c : cases) {
        try {
            parseScanResult(c.text, "r.txt");
            // Reached only when nothing was thrown. It does not end the test, so the remaining
            // rows still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos) << failure.what();
        }
    }
}

}  // namespace
}  // namespace tarnevo
