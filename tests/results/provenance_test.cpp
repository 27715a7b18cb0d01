// Provenance lines: arguments quoted so that a POSIX shell reads them back as
// they were given, the date in UTC ISO 8601 and SOURCE_DATE_EPOCH checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure.hpp"
#include "results/provenance.hpp"

namespace tarnevo {
namespace {

struct QuotingCase {
    std::string word;
    std::string quoted;
};

class ShellQuoting : public testing::TestWithParam<QuotingCase> {};

TEST_P(ShellQuoting, QuotesOnlyWhatAShellWouldRead)
{
    EXPECT_EQ(shellQuoted(GetParam().word), GetParam().quoted);
}

// Three forms are covered: bare words, single quotes, and $'...' once a control character appears,
// where quotes and backslashes take a backslash. In it's the quote closes the string, follows
// escaped and reopens it, giving 'it'\''s'. The UTF-8 bytes of an accented letter stay in plain
// single quotes. Tests are named by index because gtest names cannot hold such characters.
INSTANTIATE_TEST_SUITE_P(
    Words, ShellQuoting,
    testing::Values(QuotingCase{"genome.fa.gz", "genome.fa.gz"}, QuotingCase{"--seed=7", "--seed=7"},
                    QuotingCase{"/data/E_coli-536,v2+x@y%z:w", "/data/E_coli-536,v2+x@y%z:w"},
                    QuotingCase{"", "''"}, QuotingCase{"my genome.fa", "'my genome.fa'"},
                    QuotingCase{"it's", "'it'\\''s'"}, QuotingCase{"$HOME;rm *", "'$HOME;rm *'"},
                    QuotingCase{"a\nb\tc", "$'a\\nb\\tc'"}, QuotingCase{"q'\x01\\", "$'q\\'\\x01\\\\'"},
                    QuotingCase{"g\xc3\xa9nome", "'g\xc3\xa9nome'"}),
    [](const testing::TestParamInfo<QuotingCase>& info) { return "word" + std::to_string(info.index); });

TEST(Provenance, LinesNameEachItemOnce)
{
    Provenance provenance{"1.1.0",
                          {"tarnevo", "run", "-o", "my results", "-"},
                          {{"-", 12, "ab"}},
                          {{"aragorn", "/usr/bin/aragorn", "ARAGORN v1.2.38 Dean Laslett"},
                           {"barrnap", "/opt/my tools/barrnap", "barrnap 0.9"}},
                          7,
                          "2026-12-25T07:40:00Z"};
    EXPECT_EQ(provenanceComments(provenance),
              "#!tarnevo-version 1.1.0\n#!command tarnevo run -o 'my results' -\n#!input - bytes=12 sha256=ab\n"
              "#!tool aragorn path=/usr/bin/aragorn version='ARAGORN v1.2.38 Dean Laslett'\n"
              "#!tool barrnap path='/opt/my tools/barrnap' version='barrnap 0.9'\n"
              "#!seed 7\n#!date 2026-12-25T07:40:00Z\n");
    // Without a seed its line disappears, and each tool has its own line, so the seven lines above
    // become five: version, command, input, one tool and date.
    provenance.seed.reset();
    provenance.tools.pop_back();
    EXPECT_EQ(provenanceLines(provenance).size(), 5u);
    // Empty fields yield no lines at all, not keys without values.
    EXPECT_EQ(provenanceComments(Provenance{}), "");
}

TEST(Provenance, DateIsUtcFromSourceDateEpochOrTheClock)
{
    EXPECT_EQ(isoDateUtc(0), "1970-01-01T00:00:00Z");
    // A null first argument stands for an unset variable, so the second argument, the clock, is
    // used.
    EXPECT_EQ(provenanceDate(nullptr, 1766650000), "2025-12-25T08:06:40Z");
    // The variable wins over the clock, whose 0 would give 1970.
    EXPECT_EQ(provenanceDate("1766650000", 0), "2025-12-25T08:06:40Z");
    // The last second with a four-digit year is accepted; one more is refused below.
    EXPECT_EQ(provenanceDate("253402300799", 0), "9999-12-31T23:59:59Z");
    // The last value does not fit in 64 bits, so overflow must be refused, not wrapped.
    for (const char* bad : {"", "-1", "12a", " 5", "1e9", "253402300800", "99999999999999999999"}) {
        // Caught by hand because both the status and the message are checked.
        try {
            provenanceDate(bad, 0);
            ADD_FAILURE() << "accepted \"" << bad << "\"";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.status(), usageErrorStatus);
            EXPECT_NE(std::string(failure.what()).find("SOURCE_DATE_EPOCH \"" + std::string(bad) + "\""),
                      std::string::npos)
                << failure.what();
        }
    }
}

}  // namespace
}  // namespace tarnevo
