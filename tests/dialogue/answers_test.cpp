// Answers read as numbers: the word-by-word parser, checked against formatted
// input where both must agree, and the dialogue's handling of an answer that
// holds more than a number (reported at its own prompt) and of an unreadable
// answer on a terminal (asked again, at most three times).
#include "dialogue/answers.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dialogue/environment.hpp"
#include "core/failure.hpp"
#include "dialogue/dialogue.hpp"

namespace tarnevo {
namespace {

// One input word with the form each parser must give it: wholeNumber for parseWholeNumberAnswer,
// number for parseNumberAnswer. The two can differ: "0.05" is a whole number followed by more for
// the first and a plain number for the second.
struct WordCase {
    std::string word;
    AnswerForm wholeNumber;
    AnswerForm number;
};

// GoogleTest finds this by the argument's type and uses it to name a failing row. The quotes make
// the empty word visible.
void PrintTo(const WordCase& row, std::ostream* out)
{
    *out << '"' << row.word << '"';
}

class AnswerWordTest : public ::testing::TestWithParam<WordCase> {};

constexpr AnswerForm number = AnswerForm::number;
constexpr AnswerForm more = AnswerForm::numberWithMore;
constexpr AnswerForm notANumber = AnswerForm::notANumber;

// The forms are compared for each row, the values only where a parser took the whole word, because
// the other forms promise no value to compare.
TEST_P(AnswerWordTest, takesTheFormAndAgreesWithFormattedInput)
{
    const WordCase& row = GetParam();
    const NumberAnswer<int> whole = parseWholeNumberAnswer(row.word);
    const NumberAnswer<double> real = parseNumberAnswer(row.word);
    EXPECT_EQ(whole.form, row.wholeNumber);
    EXPECT_EQ(real.form, row.number);
    // A word read whole is read to the value formatted input gives.
    if (whole.form == number) {
        std::istringstream in(row.word);
        int value = 0;
        ASSERT_TRUE(in >> value);
        EXPECT_EQ(whole.value, value);
    }
    if (real.form == number) {
        std::istringstream in(row.word);
        double value = 0;
        ASSERT_TRUE(in >> value);
        EXPECT_EQ(real.value, value);
    }
}

// The limits sit in these rows. 2147483648 is one past the largest 32-bit int, so only the double
// parser takes it; 1e400 is beyond double, while the whole-number parser stops at the e and
// reports more. In "1e" the exponent has no digits, so both parsers stop after the 1. Rows are
// named by index because GoogleTest names may not hold signs or dots.
INSTANTIATE_TEST_SUITE_P(
    Words, AnswerWordTest,
    ::testing::Values(WordCase{"5000", number, number}, WordCase{"+7", number, number},
                      WordCase{"-12", number, number}, WordCase{"2147483647", number, number},
                      WordCase{"2147483648", notANumber, number}, WordCase{"5000abc", more, more},
                      WordCase{"0x1388", more, more}, WordCase{"5e3", more, number},
                      WordCase{"0.05", more, number}, WordCase{".5", notANumber, number},
                      WordCase{"5.", more, number}, WordCase{"1e400", more, notANumber},
                      WordCase{"1e", more, more}, WordCase{"abc", notANumber, notANumber},
                      WordCase{"inf", notANumber, notANumber}, WordCase{"-", notANumber, notANumber},
                      WordCase{"", notANumber, notANumber}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

TEST(QuotedAnswer, showsControlBytesAndCutsLongWords)
{
    EXPECT_EQ(quotedAnswer("5000abc"), "\"5000abc\"");
    // The literal is split because "\x01b" would be read as the single byte 0x1b. The control byte
    // comes out as a question mark.
    EXPECT_EQ(quotedAnswer(std::string("a\x01" "b", 3)), "\"a?b\"");
    EXPECT_EQ(quotedAnswer(std::string(50, '7')), '"' + std::string(40, '7') + "...\"");
}

// Records the first phase's parameters; the session ends there.
class FirstPhaseRecorder final : public DialogueOperations {
public:
    // Returning false makes the dialogue stop with status 0, so the sessions below need answers
    // only up to the genome name.
    bool runFirstPhase(const FirstPhaseParameters& parameters) override
    {
        first = parameters;
        return false;
    }
    void callFirstPhaseIslands(int, double, const std::string&, const std::string&) override {}
    void runRefinement(const RefinementParameters&) override {}
    void callRefinementIslands(double, const std::string&, const std::string&) override {}
    FirstPhaseParameters first;
};

// The console refers to the three streams, so they must be declared, and thus constructed, before
// it. The fourth console value, false here, governs screen clearing; the fifth decides whether an
// unreadable answer is asked again.
struct Session {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    Console console;
    FirstPhaseRecorder operations;
    Session(const std::string& answers, bool terminal)
        : in(answers), console{in, out, err, false, terminal}
    {
    }
};

const std::string windowPrompt = "Enter Initial Probing Window size:";

TEST(Answers, aWordHoldingMoreIsReportedAtThePromptThatAskedForIt)
{
    // The answers 4, 1 and 2 settle measure, phase and k, so the word under test meets the window
    // size prompt.
    for (const char* word : {"5000abc", "0x1388", "5e3"}) {
        SCOPED_TRACE(word);
        Session session(std::string("4 1 2 ") + word + " 5 500 5000 genome.txt\n", false);
        try {
            runDialogue(session.console, session.operations);
            // Without this line a run that accepted the word would pass unnoticed. It records the
            // failure and lets the loop go on to the next word.
            ADD_FAILURE() << "no Failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()),
                      "Expected a whole number for \"" + windowPrompt + "\", found \"" + word + "\"");
            EXPECT_EQ(failure.status(), 1);
        }
    }
}

TEST(Answers, wellFormedAnswersMayShareALine)
{
    Session session("4 1 2 500\n5 250 5000 genome.txt\n", false);
    EXPECT_EQ(runDialogue(session.console, session.operations), 0);
    EXPECT_EQ(session.operations.first.windowSize, 500);
    EXPECT_EQ(session.operations.first.windowStep, 250);
    EXPECT_EQ(session.operations.first.genomeFileName, "genome.txt");
}

TEST(Answers, onATerminalAnUnreadableAnswerIsAskedAgain)
{
    // Asking again must drop the rest of the line after 5000abc. Otherwise "and", "the" and so on
    // would be taken as further answers and use up the attempts before 700 is reached.
    Session session("4 1 2\nabc\n5000abc and the rest of the line\n700\n5 500 5000 genome.txt\n", true);
    EXPECT_EQ(runDialogue(session.console, session.operations), 0);
    EXPECT_EQ(session.operations.first.windowSize, 700);
    EXPECT_EQ(session.operations.first.sampleCount, 5);
    // Only the second message quotes what was found: "abc" does not start with a number, whereas
    // "5000abc" does.
    EXPECT_EQ(session.err.str(), "Expected a whole number for \"" + windowPrompt + "\"\n" +
                                     "Expected a whole number for \"" + windowPrompt + "\", found \"5000abc\"\n");
    // The prompt, then twice again.
    std::size_t prompts = 0;
    for (std::size_t at = session.out.str().find(windowPrompt + "\n"); at != std::string::npos;
         at = session.out.str().find(windowPrompt + "\n", at + 1))
        ++prompts;
    EXPECT_EQ(prompts, 3u);
}

TEST(Answers, onATerminalTheFourthUnreadableAnswerEndsTheRun)
{
    // The answers a, b and c each put a message on the error stream and are asked again; d throws,
    // so 700 is not read.
    Session session("4 1 2\na\nb\nc\nd\n700\n", true);
    EXPECT_THROW(runDialogue(session.console, session.operations), Failure);
    std::string expectedErr;
    for (int asked = 0; asked < 3; ++asked) expectedErr += "Expected a whole number for \"" + windowPrompt + "\"\n";
    EXPECT_EQ(session.err.str(), expectedErr);
}

TEST(Answers, fromAPipeAnUnreadableAnswerEndsTheRunAtOnce)
{
    Session session("4 1 2\nabc\n700\n5 500 5000 genome.txt\n", false);
    EXPECT_THROW(runDialogue(session.console, session.operations), Failure);
    // The message travels in the Failure, and the dialogue itself writes nothing to the error
    // stream.
    EXPECT_EQ(session.err.str(), "");
}

TEST(Answers, theEndOfTheInputEndsTheRunEvenOnATerminal)
{
    // The input ends where the window size is due. Asking again could not bring an answer, so no
    // message asks for one.
    Session session("4 1 2\n", true);
    EXPECT_THROW(runDialogue(session.console, session.operations), Failure);
    EXPECT_EQ(session.err.str(), "");
}

}  // namespace
}  // namespace tarnevo
