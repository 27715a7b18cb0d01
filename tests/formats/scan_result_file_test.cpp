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

struct RecordCase {
    ScanRecord record;
    std::string line;
};

TEST(ScanRecord, IsSizeTabCentreTabPValue)
{
    const RecordCase cases[] = {
        {{1000, 2500, 0.0234567}, "1000\t2500\t0.0234567\n"},
        {{5000, 1234567, 0.1}, "5000\t1234567\t0.1\n"},  // a centre above one million, exactly
        {{20000, 4063108, 2e-5}, "20000\t4063108\t2e-05\n"},
        {{101, 700.5, 0}, "101\t700.5\t0\n"},
        {{3001, 98765432.5, 0.09999999}, "3001\t98765432.5\t0.1\n"},
        {{100, 50, 1.23456789e-12}, "100\t50\t1.23457e-12\n"},
    };
    for (const RecordCase& c : cases) EXPECT_EQ(formatScanRecord(c.record), c.line);
}

TEST(FormatCentre, WritesWholeNumbersAndHalvesExactly)
{
    EXPECT_EQ(formatCentre(0), "0");
    EXPECT_EQ(formatCentre(50), "50");
    EXPECT_EQ(formatCentre(99999), "99999");
    EXPECT_EQ(formatCentre(1000000), "1000000");
    EXPECT_EQ(formatCentre(1234567), "1234567");
    EXPECT_EQ(formatCentre(1234567.5), "1234567.5");
    EXPECT_EQ(formatCentre(700.5), "700.5");
    EXPECT_EQ(formatCentre(2147483647), "2147483647");
}

std::string streamDefault(double value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

TEST(FormatDefault, WritesWhatAnOutputStreamWrites)
{
    const double values[] = {0,          -0.0,       1,           0.1,        1e-5,        2e-5,      1e-4,
                             0.00012345, 0.0001,     9.999995e-5, 0.0234567,  0.09999999,  0.1000005, 0.5,
                             1234567,    999999,     999999.5,    1e6,        123456.5,    2500,      1e-300,
                             4.9e-324,   1e300,      3.14159265,  -2.5e-7,    0.123456789, 100,       1e15};
    for (const double value : values) EXPECT_EQ(formatDefault(value), streamDefault(value)) << streamDefault(value);

    // And over many magnitudes, with the rounding of the sixth digit in play.
    double value = 1.0000005e-12;
    for (int i = 0; i < 4000; ++i) {
        ASSERT_EQ(formatDefault(value), streamDefault(value)) << std::hexfloat << value;
        value *= 1.0123457;
    }
}

TEST(AppendScanRecord, AddsOneLinePerCall)
{
    const ScratchDirectory directory;
    const std::filesystem::path file = directory / "Absolute-first.txt";
    appendScanRecord(file, {1000, 500, 0.05});
    EXPECT_EQ(directory.read("Absolute-first.txt"), "1000\t500\t0.05\n");
    appendScanRecord(file, {1000, 1500500, 3e-7});
    EXPECT_EQ(directory.read("Absolute-first.txt"), "1000\t500\t0.05\n1000\t1500500\t3e-07\n");
}

TEST(AppendScanRecord, KeepsWhatTheFileHeld)
{
    const ScratchDirectory directory;
    directory.write("KL-first.txt", "100\t50\t0.1\n");
    appendScanRecord(directory / "KL-first.txt", {100, 100, 0.02});
    EXPECT_EQ(directory.read("KL-first.txt"), "100\t50\t0.1\n100\t100\t0.02\n");
}

TEST(AppendScanRecord, FailsNamingTheFileWhenItCannotBeWritten)
{
    const ScratchDirectory directory;
    // A directory in the way of the file: no process, however privileged, can append to it.
    std::filesystem::create_directory(directory / "Euclidean-first.txt");
    try {
        appendScanRecord(directory / "Euclidean-first.txt", {100, 50, 0.01});
        ADD_FAILURE() << "no Failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "Cannot write " + (directory / "Euclidean-first.txt").string() + ": Is a directory");
        EXPECT_EQ(failure.status(), 1);
    }
    EXPECT_TRUE(std::filesystem::is_directory(directory / "Euclidean-first.txt"));  // left alone
    EXPECT_THROW(appendScanRecord(directory / "absent" / "Euclidean-first.txt", {100, 50, 0.01}), Failure);
    EXPECT_FALSE(directory.exists("absent"));
}

TEST(AppendScanRecord, NeverWritesThroughASymbolicLink)
{
    const ScratchDirectory directory;
    directory.write("victim", "kept\n");
    std::filesystem::create_symlink(directory / "victim", directory / "KL-first.txt");
    EXPECT_THROW(appendScanRecord(directory / "KL-first.txt", {100, 50, 0.01}), Failure);
    EXPECT_EQ(directory.read("victim"), "kept\n");
}

// What `tarnevo report` reads of a dialogue session's scan result file.
TEST(ParseScanRecords, ReadsTheRowsTheDialogueWritesAndSkipsBlankLines)
{
    const std::vector<ScanRecord> records = parseScanRecords("500\t250\t0.0294874\n\n1000 700.5  2e-05\n"
                                                             "5000\t1.05e+06\t0\n20000\t0\t1\n",
                                                             "r.txt");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].windowSize, 500);
    EXPECT_EQ(records[1].windowCentre, 700.5);
    EXPECT_EQ(records[1].pValue, 2e-05);
    EXPECT_EQ(records[2].windowCentre, 1050000);
    EXPECT_EQ(records[3].pValue, 1);
    for (const ScanRecord& record : records) {
        const std::vector<ScanRecord> again = parseScanRecords(formatScanRecord(record), "again");
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0].windowSize, record.windowSize);
        EXPECT_EQ(again[0].windowCentre, record.windowCentre);
    }
}

TEST(ParseScanRecords, RefusesEveryOtherLineNamingTheLineAndTheField)
{
    struct Case {
        std::string text;
        std::string message;
    };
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
            parseScanRecords(c.text, "r.txt");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos) << failure.what();
        }
    }
}

}  // namespace
}  // namespace tarnevo
