// The console dialogue, one row per path that ends or branches: what the user
// types, and what must come out on each stream, the status and the operations
// called with their arguments.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dialogue/environment.hpp"
#include "core/failure.hpp"
#include "dialogue/dialogue.hpp"

namespace tarnevo {
namespace {

// The fixed texts are spelled out here, not taken from the product: a typo in
// the product must fail this test.
const std::string cls = "\x1b[2J\x1b[H";  // what clearing the screen writes on a terminal

// The strings from here on are built at start-up in the order they are written, so each must stand
// below the pieces it joins, as this one stands below cls.
const std::string measureMenu = cls +
                                "Tarnevo: for detecting Genomic Islands\n"
                                "\n"
                                "Which distance measure do you want to use:\n"
                                "1. Absolute distance (Without markov model):\n"
                                "2. Euclidean distance (Without markov model):\n"
                                "3. Kullback-Leibler divergence (Without markov model):\n"
                                "4. Absolute distance (With markov model):\n"
                                "5. Euclidean distance (With markov model):\n"
                                "6. Kullback-Leibler divergence (With markov model):\n"
                                "\n"
                                "Enter Your choice (1/2/3/4/5/6):- \n";

// The phase menu, and the screen cleared once the choice is read.
const std::string phaseMenu = cls +
                              "\n"
                              "\n"
                              "1. Island-I (first phase)\n"
                              "\n"
                              "2. Island-II (refinement phase)\n"
                              "\n"
                              "Enter Your choice (1/2) :- \n" +
                              cls;

// What a session shows once both menu answers are read. The screen is cleared again after the
// phase choice, even a wrong one, so a wrong phase is reported on a fresh screen.
const std::string menus = measureMenu + phaseMenu;
// Used for both menus. The refinement question has its own wording for a wrong answer, "You
// entered wrong option", so the two must not be merged.
const std::string wrongMenuOption = "You have entered wrong option!\n";

// The order of these prompts is the order in which the rows must supply answers: k, window size,
// samples, window step, increment, genome name.
const std::string islandOnePrompts =
    "Please enter the parameters for Island-I\n"
    "Enter the size of k-tuples:\n"
    "Enter Initial Probing Window size:\n"
    "Enter no. of Random Samples to be drawn:\n"
    "Enter size of the overlapping probing window:\n"
    "Enter Increment of the probing window:\n"
    "Enter Genome sequence filename (in plain format):\n";

// Shown once after a phase has run. It is kept apart from cutOffPass because a repeated pass
// clears the screen and does not show the heading again.
const std::string cutOffHeading =
    "Please enter the parameters for detecting Islands above a cut off P-value:\n";

// RecordingOperations writes one marker line per call into the transcript, so
// each row also shows where among the screens the work runs.
const std::string firstPhaseRuns =
    cls + "<runFirstPhase>\n" + cls + "First phase of Tarnevo completed\n" + cutOffHeading;

// One round of the cut-off questions. The marker's place shows that the islands are called after
// both answers are read and before the user is asked about other values.
const std::string cutOffPass =
    "Cut off P-value:\n"
    "No. of overlapping windows:\n"
    "<callFirstPhaseIslands>\n"
    "Do you want to use other values?[Y/N]:\n";

// The file name depends on the measure chosen, so each row passes the one it expects.
std::string firstIslandsPrepared(const std::string& islandsFileName)
{
    return cls + "First phase islands file " + islandsFileName + " is prepared\n" +
           "Do you want to run refinement phase now?[Y/N]:\n";
}

// There is no prompt for k, the genome or the islands file here, because the refinement takes
// these over from the first phase just run.
const std::string islandTwoAfterFirstPrompts = cls +
                                               "Please enter the parameters for Island-II\n"
                                               "Enter fixed Probing Window size:\n"
                                               "Enter no. of Random Samples to be drawn:\n"
                                               "Enter size of the overlapping probing window:\n";

// With no first phase before it, the refinement has to ask for k, the genome and the islands file
// as well.
const std::string islandTwoAlonePrompts =
    "Please enter the parameters for Island-II\n"
    "Enter the size of k-tuples:\n"
    "Enter fixed Probing Window size:\n"
    "Enter no. of Random Samples to be drawn:\n"
    "Enter size of the overlapping probing window:\n"
    "Enter Genome sequence filename (in plain format):\n"
    "Enter the first phase Islands filename:\n";

// The refinement asks for a cut-off once: there is no question about overlapping windows and no
// offer to try other values, and the session ends after the last line.
std::string refinementRuns(const std::string& islandsFileName)
{
    return cls + "<runRefinement>\n" + cls + "Refinement phase of Tarnevo completed\n" + cutOffHeading +
           "Cut off P-value:\n" + "<callRefinementIslands>\n" + "Refinement phase islands file " +
           islandsFileName + " is prepared\n";
}

// 79 letters, the most the original name field holds, and a name beyond it.
const std::string name79 = std::string(75, 'g') + ".txt";
// 116 letters and the four characters of the ending make 120.
const std::string name120 = std::string(116, 'i') + ".txt";

// Stands in for the real work, so the rows need no genome files. Each call leaves two traces: its
// arguments in calls and a marker in the output, which shows when it ran.
class RecordingOperations final : public DialogueOperations {
public:
    // Must be given the same stream as the console, or the markers would not fall among the
    // screens. The stream is held by reference and has to outlive this object.
    explicit RecordingOperations(std::ostream& out) : out_(out) {}

    bool runFirstPhase(const FirstPhaseParameters& p) override
    {
        note("runFirstPhase", "k=", p.kmerLength, ", windowSize=", p.windowSize,
             ", sampleCount=", p.sampleCount, ", windowStep=", p.windowStep,
             ", windowIncrement=", p.windowIncrement, ", genome=", p.genomeFileName, ", measure=", p.measure.number());
        // True lets the dialogue go on to the cut-off questions; false would end the session here.
        return true;
    }
    void callFirstPhaseIslands(int overlapWindowCount, double cutOffPValue, const std::string& scanFileName,
                               const std::string& islandsFileName) override
    {
        // The arguments are recorded in the order of the call, which is the reverse of the order
        // asked: the answers "0.05" and "2" become overlapWindowCount=2, cutOffPValue=0.05.
        note("callFirstPhaseIslands", "overlapWindowCount=", overlapWindowCount, ", cutOffPValue=", cutOffPValue,
             ", scan=", scanFileName, ", islands=", islandsFileName);
    }
    void runRefinement(const RefinementParameters& p) override
    {
        note("runRefinement", "k=", p.kmerLength, ", windowSize=", p.windowSize,
             ", sampleCount=", p.sampleCount, ", windowStep=", p.windowStep, ", genome=", p.genomeFileName,
             ", islands=", p.islandsFileName, ", measure=", p.measure.number());
    }
    void callRefinementIslands(double cutOffPValue, const std::string& scanFileName,
                               const std::string& islandsFileName) override
    {
        note("callRefinementIslands", "cutOffPValue=", cutOffPValue, ", scan=", scanFileName,
             ", islands=", islandsFileName);
    }

    // The calls in the order made, compared as whole strings. Numbers are written with the
    // stream's default format, so 0.05 appears as "0.05".
    std::vector<std::string> calls;

private:
    // Joins labels and values in the order given, with no separators of its own, so the commas
    // must be part of the labels. Only the operation's name goes to the output stream; the
    // arguments stay in calls.
    template <typename... Arguments>
    void note(const std::string& operation, const Arguments&... arguments)
    {
        std::ostringstream call;
        call << operation << '(';
        (call << ... << arguments);
        call << ')';
        calls.push_back(call.str());
        out_ << '<' << operation << ">\n";
    }

    std::ostream& out_;
};

struct DialogueRun {
    std::string out;
    std::string err;
    int status = -1;
    std::vector<std::string> calls;
};

// Plays one session with streams and operations of its own, so that runs share nothing. A Failure
// becomes a status and a line on the error stream; other exceptions pass through to GoogleTest.
DialogueRun runWith(const std::string& answers, bool isTerminal)
{
    std::istringstream in{answers};
    std::ostringstream out, err;
    // Only the flag for clearing the screen is set. Asking again is left at its default, so in
    // these rows an unreadable answer ends the run on a terminal as well.
    Console console{in, out, err, isTerminal};
    RecordingOperations operations{out};
    DialogueRun run;
    try {
        run.status = runDialogue(console, operations);
    } catch (const Failure& failure) {
        run.status = failure.status();
        // An empty message adds no line, so a Failure that carries only a status leaves the error
        // stream as it was.
        if (*failure.what() != '\0') err << failure.what() << '\n';
    }
    // The results are copied after the catch, so a run that failed still gives the screens and
    // calls that came before the failure.
    run.out = out.str();
    run.err = err.str();
    run.calls = operations.calls;
    return run;
}

// Turns the terminal form of a transcript into the pipe form, so that each row states its screens
// only once.
std::string withoutClearing(std::string text)
{
    // The search resumes at the place of the removal, not after it, because the following text has
    // moved there. Two clearings in a row are therefore both removed.
    for (auto at = text.find(cls); at != std::string::npos; at = text.find(cls, at))
        text.erase(at, cls.size());
    return text;
}

// One session from first answer to end. The expected calls include those made before a failure: a
// bad cut-off still lists the first phase, which had run by then.
struct TranscriptCase {
    std::string name;         // shown by ctest: Paths/DialogueTranscript.MatchesExactly/wrongMeasure
    std::string answers;      // everything the user types, line ends included
    std::string expectedOut;  // as a terminal shows it, cls where the screen clears
    std::string expectedErr;
    int expectedStatus;
    std::vector<std::string> expectedCalls;
};

void PrintTo(const TranscriptCase& c, std::ostream* os)
{
    *os << c.name;
}

class DialogueTranscript : public testing::TestWithParam<TranscriptCase> {};

// Every row runs twice: on a pipe, where clearing the screen writes nothing,
// and on a terminal, where it shows where each clearing happens.
TEST_P(DialogueTranscript, MatchesExactly)
{
    const TranscriptCase& c = GetParam();
    for (const bool isTerminal : {false, true}) {
        // Names the variant in a failure message, since both are checked by the same lines under
        // one test name.
        SCOPED_TRACE(isTerminal ? "on a terminal" : "on a pipe");
        const DialogueRun run = runWith(c.answers, isTerminal);
        EXPECT_EQ(run.out, isTerminal ? c.expectedOut : withoutClearing(c.expectedOut));
        EXPECT_EQ(run.err, c.expectedErr);
        EXPECT_EQ(run.status, c.expectedStatus);
        EXPECT_EQ(run.calls, c.expectedCalls);
    }
}

// The parameters that firstPhaseAnswers must produce. In those answers 2500 comes before 1000, so
// the step is 2500 and the increment 1000.
const std::string firstPhaseOfMeasure1 =
    "runFirstPhase(k=4, windowSize=5000, sampleCount=10, windowStep=2500, windowIncrement=1000, "
    "genome=genome.txt, measure=1)";
const std::string islandsOfMeasure1 =
    "callFirstPhaseIslands(overlapWindowCount=2, cutOffPValue=0.05, scan=Absolute-first.txt, "
    "islands=Ab-first-Islands.txt)";
// Stops just before the question about other values, so each row that uses it adds its own answers
// from there on.
const std::string firstPhaseAnswers = "1\n1\n4\n5000\n10\n2500\n1000\ngenome.txt\n0.05\n2\n";

// Some answers need care. A yes or no is read as one character: in "no" the n declines other
// values and the o is left to answer the refinement question, which rejects it. At the question
// about other values, x counts as no, while at the refinement question it is a wrong option; both
// n and a wrong option end with status 0. Letters where a number is due, or input that runs out,
// end with status 1, and the transcript stops at the prompt that failed. Spaces and line ends
// separate answers equally well.
INSTANTIATE_TEST_SUITE_P(
    Paths, DialogueTranscript,
    testing::Values(
        TranscriptCase{"wrongMeasure", "7\n", measureMenu + wrongMenuOption, "", 0, {}},
        TranscriptCase{"wrongPhase", "1\n3\n", menus + wrongMenuOption, "", 0, {}},
        TranscriptCase{"firstPhaseThenNoToBothQuestions",
                       firstPhaseAnswers + "N\nN\n",
                       menus + islandOnePrompts + firstPhaseRuns + cutOffPass +
                           firstIslandsPrepared("Ab-first-Islands.txt"),
                       "",
                       0,
                       {firstPhaseOfMeasure1, islandsOfMeasure1}},
        TranscriptCase{
            "otherValuesRepeatTheCutOffOnAClearedScreen",
            "2\n1\n3\n800\n4\n400\n100\ng.txt\n0.1\n1\ny\n0.001\n3\nx\nn\n",
            menus + islandOnePrompts + firstPhaseRuns + cutOffPass + cls + cutOffPass +
                firstIslandsPrepared("Eu-first-Islands.txt"),
            "",
            0,
            {"runFirstPhase(k=3, windowSize=800, sampleCount=4, windowStep=400, windowIncrement=100, "
             "genome=g.txt, measure=2)",
             "callFirstPhaseIslands(overlapWindowCount=1, cutOffPValue=0.1, scan=Euclidean-first.txt, "
             "islands=Eu-first-Islands.txt)",
             "callFirstPhaseIslands(overlapWindowCount=3, cutOffPValue=0.001, scan=Euclidean-first.txt, "
             "islands=Eu-first-Islands.txt)"}},
        TranscriptCase{"noLeavesItsOAsTheRefinementAnswer",
                       "3 1\n4 5000 10 2500 1000 genome.txt\n0.05 2\nno\n",
                       menus + islandOnePrompts + firstPhaseRuns + cutOffPass +
                           firstIslandsPrepared("KL-first-Islands.txt") + "You entered wrong option\n",
                       "",
                       0,
                       {"runFirstPhase(k=4, windowSize=5000, sampleCount=10, windowStep=2500, "
                        "windowIncrement=1000, genome=genome.txt, measure=3)",
                        "callFirstPhaseIslands(overlapWindowCount=2, cutOffPValue=0.05, scan=KL-first.txt, "
                        "islands=KL-first-Islands.txt)"}},
        TranscriptCase{"refinementAnsweredX",
                       firstPhaseAnswers + "n\nx\n",
                       menus + islandOnePrompts + firstPhaseRuns + cutOffPass +
                           firstIslandsPrepared("Ab-first-Islands.txt") + "You entered wrong option\n",
                       "",
                       0,
                       {firstPhaseOfMeasure1, islandsOfMeasure1}},
        TranscriptCase{
            "refinementAfterTheFirstPhaseReusesKGenomeAndIslands",
            firstPhaseAnswers + "n\nY\n2000\n5\n1000\n0.001\n",
            menus + islandOnePrompts + firstPhaseRuns + cutOffPass +
                firstIslandsPrepared("Ab-first-Islands.txt") + islandTwoAfterFirstPrompts +
                refinementRuns("Ab-refinement-Islands.txt"),
            "",
            0,
            {firstPhaseOfMeasure1, islandsOfMeasure1,
             "runRefinement(k=4, windowSize=2000, sampleCount=5, windowStep=1000, genome=genome.txt, "
             "islands=Ab-first-Islands.txt, measure=1)",
             "callRefinementIslands(cutOffPValue=0.001, scan=Absolute-refinement.txt, "
             "islands=Ab-refinement-Islands.txt)"}},
        TranscriptCase{"refinementAloneAsksForEverything",
                       "6\n2\n3\n1500\n8\n500\nsequence.txt\nmy-islands.txt\n0.02\n",
                       menus + islandTwoAlonePrompts + refinementRuns("KL-refinement-Islands.txt"),
                       "",
                       0,
                       {"runRefinement(k=3, windowSize=1500, sampleCount=8, windowStep=500, "
                        "genome=sequence.txt, islands=my-islands.txt, measure=6)",
                        "callRefinementIslands(cutOffPValue=0.02, scan=KL-refinement.txt, "
                        "islands=KL-refinement-Islands.txt)"}},
        TranscriptCase{"namesOf79AndMoreLettersAreTakenWhole",
                       "4\n2\n2 100 2 50\n" + name79 + "\n" + name120 + "\n0.5\n",
                       menus + islandTwoAlonePrompts + refinementRuns("Ab-refinement-Islands.txt"),
                       "",
                       0,
                       {"runRefinement(k=2, windowSize=100, sampleCount=2, windowStep=50, genome=" + name79 +
                            ", islands=" + name120 + ", measure=4)",
                        "callRefinementIslands(cutOffPValue=0.5, scan=Absolute-refinement.txt, "
                        "islands=Ab-refinement-Islands.txt)"}},
        TranscriptCase{"lettersAtTheMeasureMenu",
                       "four\n",
                       measureMenu,
                       "Expected a whole number for \"Enter Your choice (1/2/3/4/5/6):- \"\n",
                       1,
                       {}},
        TranscriptCase{"lettersAtAWindowSize",
                       "1\n1\n4\nbig\n",
                       menus + "Please enter the parameters for Island-I\n"
                               "Enter the size of k-tuples:\n"
                               "Enter Initial Probing Window size:\n",
                       "Expected a whole number for \"Enter Initial Probing Window size:\"\n",
                       1,
                       {}},
        TranscriptCase{"lettersAtTheCutOff",
                       "1\n1\n4\n5000\n10\n2500\n1000\ngenome.txt\nlow\n",
                       menus + islandOnePrompts + firstPhaseRuns + "Cut off P-value:\n",
                       "Expected a number for \"Cut off P-value:\"\n",
                       1,
                       {firstPhaseOfMeasure1}},
        TranscriptCase{"inputEndsAtTheGenomeName",
                       "1\n1\n4\n5000\n10\n2500\n1000\n",
                       menus + islandOnePrompts,
                       "Expected a file name for \"Enter Genome sequence filename (in plain format):\"\n",
                       1,
                       {}},
        TranscriptCase{"inputEndsAtTheRefinementQuestion",
                       firstPhaseAnswers + "n\n",
                       menus + islandOnePrompts + firstPhaseRuns + cutOffPass +
                           firstIslandsPrepared("Ab-first-Islands.txt"),
                       "Expected Y or N for \"Do you want to run refinement phase now?[Y/N]:\"\n",
                       1,
                       {firstPhaseOfMeasure1, islandsOfMeasure1}}),
    [](const testing::TestParamInfo<TranscriptCase>& info) { return info.param.name; });

// Measures 4 to 6 weight the counts differently but write to the same files as 1 to 3.
TEST(DialogueFileNames, FollowTheDistanceOfTheMeasure)
{
    struct Names {
        std::string firstScan, firstIslands, refinementScan, refinementIslands;
    };
    // In the order of the distances in the measure menu, because the loop picks a row by position.
    const Names byDistance[] = {
        {"Absolute-first.txt", "Ab-first-Islands.txt", "Absolute-refinement.txt",
         "Ab-refinement-Islands.txt"},
        {"Euclidean-first.txt", "Eu-first-Islands.txt", "Euclidean-refinement.txt",
         "Eu-refinement-Islands.txt"},
        {"KL-first.txt", "KL-first-Islands.txt", "KL-refinement.txt", "KL-refinement-Islands.txt"},
    };
    for (int measure = 1; measure <= 6; ++measure) {
        SCOPED_TRACE(testing::Message() << "measure " << measure);
        // Measures 1 and 4 give index 0, 2 and 5 give 1, 3 and 6 give 2. For measure 6, (6 - 1) %
        // 3 is 2, the KL row.
        const Names& names = byDistance[(measure - 1) % 3];
        // One line of answers drives both phases: the first phase up to g.txt, then cut-off 0.1
        // with 1 window, n to other values, y to the refinement, and its window, samples, step and
        // cut-off.
        const DialogueRun run =
            runWith(std::to_string(measure) + " 1 2 100 2 50 10 g.txt 0.1 1 n y 100 2 50 0.1\n", false);
        // Has to be an ASSERT: with fewer calls the indexing below would run past the end of the
        // vector. The first entry, runFirstPhase, names no output files and is not compared.
        ASSERT_EQ(run.calls.size(), 4u);
        EXPECT_EQ(run.calls[1], "callFirstPhaseIslands(overlapWindowCount=1, cutOffPValue=0.1, scan=" +
                                    names.firstScan + ", islands=" + names.firstIslands + ")");
        // The islands file written by the first phase must be the one the refinement reads,
        // although the user did not type its name.
        EXPECT_EQ(run.calls[2],
                  "runRefinement(k=2, windowSize=100, sampleCount=2, windowStep=50, genome=g.txt, "
                  "islands=" +
                      names.firstIslands + ", measure=" + std::to_string(measure) + ")");
        EXPECT_EQ(run.calls[3], "callRefinementIslands(cutOffPValue=0.1, scan=" + names.refinementScan +
                                    ", islands=" + names.refinementIslands + ")");
    }
}

TEST(ClearScreen, WritesTheEscapesOnlyOnATerminal)
{
    // Needed only to build the consoles; clearing the screen reads no input.
    std::istringstream in;
    std::ostringstream terminalOut, pipeOut, err;
    // The two consoles differ in their output stream and in the flag, so the pipe's empty output
    // can only come from the flag.
    Console terminal{in, terminalOut, err, true};
    Console pipe{in, pipeOut, err, false};
    clearScreen(terminal);
    clearScreen(pipe);
    EXPECT_EQ(terminalOut.str(), "\x1b[2J\x1b[H");
    EXPECT_EQ(pipeOut.str(), "");
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace tarnevo
