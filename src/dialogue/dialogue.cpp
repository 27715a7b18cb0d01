#include "core/failure.hpp"
#include "dialogue/dialogue.hpp"

#include "dialogue/answers.hpp"
#include "formats/result_file_names.hpp"

#include <cctype>
#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

namespace tarnevo {
namespace {

constexpr std::string_view measurePrompt = "Enter Your choice (1/2/3/4/5/6):- ";
constexpr std::string_view phasePrompt = "Enter Your choice (1/2) :- ";
constexpr std::string_view wrongMenuOption = "You have entered wrong option!";
constexpr std::string_view cutOffHeading =
    "Please enter the parameters for detecting Islands above a cut off P-value:";
constexpr std::string_view cutOffPrompt = "Cut off P-value:";
constexpr std::string_view samplesPrompt = "Enter no. of Random Samples to be drawn:";
constexpr std::string_view stepPrompt = "Enter size of the overlapping probing window:";
constexpr std::string_view genomePrompt = "Enter Genome sequence filename (in plain format):";

// One dialogue line: the text, a line end, and a flush, so that the user types
// the answer on the line below a prompt.
void say(Console& console, std::string_view text)
{
    console.out << text << '\n' << std::flush;
}

// The answer to prompt could not be read: what was expected, on one line of the
// error stream, and the run ends with status 1.
[[noreturn]] void failUnreadableAnswer(Console&, std::string_view expected, std::string_view prompt)
{
    throw Failure("Expected " + std::string(expected) + " for \"" + std::string(prompt) + "\"");
}

// How often a terminal's user may answer a number prompt again after an answer
// that cannot be read, before the run ends as it does on a pipe.
constexpr int answersAskedAgain = 3;

// Each answer is one blank-delimited word, so several answers may share a
// line. A word that is not a number of the asked kind is reported at this
// prompt, with what was found when the word began with a number. On a pipe or
// a file that ends the run; on a terminal the prompt is asked again (the rest
// of the line dropped), at most answersAskedAgain times. The end of the input
// always ends the run.
template <typename Parse>
auto readNumberAnswer(Console& console, std::string_view expected, std::string_view prompt, Parse parse)
{
    for (int attempt = 0;; ++attempt) {
        std::string word;
        if (!(console.in >> word)) failUnreadableAnswer(console, expected, prompt);
        const auto answer = parse(word);
        if (answer.form == AnswerForm::number) return answer.value;
        std::string message = "Expected " + std::string(expected) + " for \"" + std::string(prompt) + "\"";
        if (answer.form == AnswerForm::numberWithMore) message += ", found " + quotedAnswer(word);
        if (!console.inputIsTerminal || attempt == answersAskedAgain) throw Failure(message);
        console.err << message << '\n' << std::flush;
        console.in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        say(console, prompt);
    }
}

int readWholeNumber(Console& console, std::string_view prompt)
{
    return readNumberAnswer(console, "a whole number", prompt, parseWholeNumberAnswer);
}

double readNumber(Console& console, std::string_view prompt)
{
    return readNumberAnswer(console, "a number", prompt, parseNumberAnswer);
}

// One blank-delimited word, however long.
std::string readFileName(Console& console, std::string_view prompt)
{
    std::string name;
    if (!(console.in >> name)) failUnreadableAnswer(console, "a file name", prompt);
    return name;
}

// Only the next character that is not white space counts, lower-cased; the rest
// of the line is left for the next prompt.
char readYesNo(Console& console, std::string_view prompt)
{
    char answer = 0;
    if (!(console.in >> answer)) failUnreadableAnswer(console, "Y or N", prompt);
    return static_cast<char>(std::tolower(static_cast<unsigned char>(answer)));
}

int askWholeNumber(Console& console, std::string_view prompt)
{
    say(console, prompt);
    return readWholeNumber(console, prompt);
}

double askNumber(Console& console, std::string_view prompt)
{
    say(console, prompt);
    return readNumber(console, prompt);
}

std::string askFileName(Console& console, std::string_view prompt)
{
    say(console, prompt);
    return readFileName(console, prompt);
}

char askYesNo(Console& console, std::string_view prompt)
{
    say(console, prompt);
    return readYesNo(console, prompt);
}

DistanceMeasure askMeasure(Console& console)
{
    clearScreen(console);
    say(console, "Tarnevo: for detecting Genomic Islands");
    say(console, "\nWhich distance measure do you want to use:");
    say(console, "1. Absolute distance (Without markov model):");
    say(console, "2. Euclidean distance (Without markov model):");
    say(console, "3. Kullback-Leibler divergence (Without markov model):");
    say(console, "4. Absolute distance (With markov model):");
    say(console, "5. Euclidean distance (With markov model):");
    say(console, "6. Kullback-Leibler divergence (With markov model):");
    say(console, "\n" + std::string(measurePrompt));
    return readWholeNumber(console, measurePrompt);
}

// The screen is cleared once the choice is read, before it is looked at, so a
// wrong choice is reported on a cleared screen.
int askPhase(Console& console)
{
    clearScreen(console);
    say(console, "\n\n1. Island-I (first phase)");
    say(console, "\n2. Island-II (refinement phase)");
    say(console, "\n" + std::string(phasePrompt));
    const int phase = readWholeNumber(console, phasePrompt);
    clearScreen(console);
    return phase;
}

// The cut-off loop of the first phase: each pass calls island calling on the
// same scan result and rewrites the same islands file, whose name it returns.
std::string callIslandsUntilSettled(Console& console, DialogueOperations& operations, DistanceMeasure measure)
{
    const std::string scanFileName = firstPhaseResultFileName(measure);
    const std::string islandsFileName = firstPhaseIslandsFileName(measure);
    for (;;) {
        const double cutOffPValue = askNumber(console, cutOffPrompt);
        const int overlapWindowCount = askWholeNumber(console, "No. of overlapping windows:");
        operations.callFirstPhaseIslands(overlapWindowCount, cutOffPValue, scanFileName, islandsFileName);
        if (askYesNo(console, "Do you want to use other values?[Y/N]:") != 'y') return islandsFileName;
        clearScreen(console);  // the next pass shows the prompts without the heading
    }
}

// The refinement scan and its island calling, the same whichever way it was reached.
void refineAndCallIslands(Console& console, DialogueOperations& operations,
                          const RefinementParameters& parameters)
{
    clearScreen(console);
    operations.runRefinement(parameters);
    clearScreen(console);
    say(console, "Refinement phase of Tarnevo completed");
    say(console, cutOffHeading);
    const double cutOffPValue = askNumber(console, cutOffPrompt);
    const std::string islandsFileName = refinementIslandsFileName(parameters.measure);
    operations.callRefinementIslands(cutOffPValue, refinementResultFileName(parameters.measure),
                                  islandsFileName);
    say(console, "Refinement phase islands file " + islandsFileName + " is prepared");
}

// Island-I, then the refinement if the user wants it at once: that reuses the
// first phase's k-mer length, genome and measure and rescans the islands just written.
int runFirstPhaseSession(Console& console, DialogueOperations& operations, DistanceMeasure measure)
{
    say(console, "Please enter the parameters for Island-I");
    FirstPhaseParameters first;
    first.kmerLength = askWholeNumber(console, "Enter the size of k-tuples:");
    first.windowSize = askWholeNumber(console, "Enter Initial Probing Window size:");
    first.sampleCount = askWholeNumber(console, samplesPrompt);
    first.windowStep = askWholeNumber(console, stepPrompt);
    first.windowIncrement = askWholeNumber(console, "Enter Increment of the probing window:");
    first.genomeFileName = askFileName(console, genomePrompt);
    first.measure = measure;

    clearScreen(console);
    if (!operations.runFirstPhase(first)) return 0;
    clearScreen(console);
    say(console, "First phase of Tarnevo completed");
    say(console, cutOffHeading);
    const std::string islandsFileName = callIslandsUntilSettled(console, operations, measure);
    clearScreen(console);
    say(console, "First phase islands file " + islandsFileName + " is prepared");

    const char answer = askYesNo(console, "Do you want to run refinement phase now?[Y/N]:");
    if (answer == 'n') return 0;
    if (answer != 'y') {
        say(console, "You entered wrong option");
        return 0;
    }

    clearScreen(console);
    say(console, "Please enter the parameters for Island-II");
    RefinementParameters refinement;
    refinement.kmerLength = first.kmerLength;
    refinement.windowSize = askWholeNumber(console, "Enter fixed Probing Window size:");
    refinement.sampleCount = askWholeNumber(console, samplesPrompt);
    refinement.windowStep = askWholeNumber(console, stepPrompt);
    refinement.genomeFileName = first.genomeFileName;
    refinement.islandsFileName = islandsFileName;
    refinement.measure = measure;
    refineAndCallIslands(console, operations, refinement);
    return 0;
}

// Island-II on islands of an earlier run: every value is asked, the islands file by name.
int runRefinementSession(Console& console, DialogueOperations& operations, DistanceMeasure measure)
{
    say(console, "Please enter the parameters for Island-II");
    RefinementParameters refinement;
    refinement.kmerLength = askWholeNumber(console, "Enter the size of k-tuples:");
    refinement.windowSize = askWholeNumber(console, "Enter fixed Probing Window size:");
    refinement.sampleCount = askWholeNumber(console, samplesPrompt);
    refinement.windowStep = askWholeNumber(console, stepPrompt);
    refinement.genomeFileName = askFileName(console, genomePrompt);
    refinement.islandsFileName = askFileName(console, "Enter the first phase Islands filename:");
    refinement.measure = measure;
    refineAndCallIslands(console, operations, refinement);
    return 0;
}

}  // namespace

int runDialogue(Console& console, DialogueOperations& operations)
{
    const DistanceMeasure measure = askMeasure(console);
    if (measure < 1 || measure > 6) {
        say(console, wrongMenuOption);
        return 0;
    }
    switch (askPhase(console)) {
        case 1:
            return runFirstPhaseSession(console, operations, measure);
        case 2:
            return runRefinementSession(console, operations, measure);
        default:
            say(console, wrongMenuOption);
            return 0;
    }
}

}  // namespace tarnevo
