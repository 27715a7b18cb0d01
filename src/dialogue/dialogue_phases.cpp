/*
 * Carries out the first phase and the refinement for the dialogue, from checking parameters to
 * running the scan. Both check the parameters, get the genome through a SessionGenome, check the
 * names to be written, delete the old result, build the dictionary and then scan with a
 * FileHandOff and a DialogueObserver. What can refuse a phase with a Failure over its parameters,
 * genome, islands or file names comes before the deletion, so such a refusal leaves the earlier
 * result in place. Numerical failures met while scanning are reworded as Failure for the caller.
 */
#include "dialogue/dialogue_phases.hpp"

#include <cerrno>
#include <cstdio>
#include <ostream>
#include <system_error>

#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "dialogue/answers.hpp"
#include "dialogue/file_hand_off.hpp"
#include "dialogue/interruption.hpp"
#include "formats/islands_file.hpp"
#include "formats/plain_genome_file.hpp"
#include "formats/result_file_names.hpp"
#include "formats/scan_result_file.hpp"
#include "scan/first_phase.hpp"
#include "scan/refinement.hpp"
#include "wording/engine_facts.hpp"

namespace tarnevo {
namespace {

// Only the first problem is reported even when the list holds several; an empty list lets the
// phase go on.
void checkParameters(const std::vector<ParameterProblem>& problems, bool refinement)
{
    if (!problems.empty()) throw Failure(describeProblem(problems.front(), refinement));
}

// Deletes the result file of an earlier run of the phase and says which way it
// went: "<name> is deleted" on standard output, or "<name> does not exist" with
// the system's reason on standard error.
void deleteOldResult(const Environment& environment, const std::string& name)
{
    const int error = removeFile(environment, name);
    // Neither outcome stops the phase, since the first run in a folder has no old result to
    // delete.
    if (error == 0)
        environment.console.out << name << " is deleted\n" << std::flush;
    else
        reportSystemError(environment.console, name + " does not exist", error);
}

// Appends every significant window to the phase's result file, and shows the
// phase's progress lines.
class DialogueObserver final : public ScanObserver {
public:
    // Holds the console by reference, so that console must outlive the observer; the result path
    // is resolved once here, and the constructor opens no file.
    DialogueObserver(const Environment& environment, const std::string& resultFileName, ScanPhase phase)
        : console_(environment.console), resultFile_(environment.pathOf(resultFileName)), phase_(phase)
    {
    }

    void sizeStarted(int size, long long) override
    {
        stopIfInterrupted();
        clearScreen(console_);
        console_.out << size << " window is running..\n" << std::flush;
    }

    void windowJudged(const WindowOutcome& outcome) override
    {
        stopIfInterrupted();  // between windows: the unwinding removes the profile files
        const ProbingWindow& window = outcome.window;
        // A window that is not significant leaves no line here, and one that is significant is
        // recorded before the progress display changes.
        if (outcome.significant())
            appendScanLine(resultFile_, SignificantWindow{window.size, window.centre, outcome.result.probability});
        // Progress for single windows is shown in the refinement only; in the first phase the line
        // from sizeStarted stays on the screen while its windows are judged.
        if (phase_ == ScanPhase::refinement) {
            clearScreen(console_);
            console_.out << "A window of " << window.size << " at position " << formatCentre(window.centre)
                         << " is running\n"
                         << std::flush;
        }
    }

    // Notices go to the error stream, so a redirected standard output does not contain them.
    void notice(const std::string& line) override { console_.err << line << '\n' << std::flush; }

private:
    Console& console_;
    std::filesystem::path resultFile_;
    ScanPhase phase_;
};

// Every file the phase will create or replace must be ours to replace: a
// directory, named pipe or any other file of one of these names is left alone,
// and the phase does not start. freqOutgp is not among them: the first window
// finds it in the way and ends the run with its own message.
void checkNamesToWrite(const Environment& environment, const std::vector<std::string>& names)
{
    // Stops at the first name that is in the way; an empty answer from describeForeignFile lets
    // the name pass.
    for (const std::string& name : names)
        if (const auto kind = describeForeignFile(environment.pathOf(name)))
            throw Failure(name + " in the working folder is " + *kind +
                          ", not a file Tarnevo may replace; the phase does not start.");
}

// Tells whether at least one island is longer than the window, and so whether the background
// length matters at all. An empty list gives false.
bool someIslandIsScanned(const IslandList& islands, int windowSize)
{
    // The comparison is strict: with a window of 1000, an island from 5000 to 6000 does not count,
    // but one from 5000 to 6001 does. The cast makes the subtraction run in long long.
    for (const Island& island : islands)
        if (static_cast<long long>(island.end) - island.start > windowSize) return true;
    return false;
}

}  // namespace

std::string describeProblem(const ParameterProblem& problem, bool refinement)
{
    const std::string value = std::to_string(problem.value);
    switch (problem.parameter) {
        case ScanParameter::measure:
            return "The distance measure must be from 1 to 6, not " + value + ".";
        case ScanParameter::kmerLength:
            // The upper limit is read without a test, so a k-mer length problem must carry a value
            // in largest.
            return "The size of k-tuples must be from 1 to " + std::to_string(*problem.largest) + ", not " + value +
                   ".";
        case ScanParameter::windowSize:
            // For the window size, smallest holds the k-mer length. A refinement with windows of 5
            // and k-tuples of 8 reads "The fixed probing window size must be at least the size of
            // k-tuples (8), not 5."
            return std::string("The ") + (refinement ? "fixed" : "initial") +
                   " probing window size must be at least the size of k-tuples (" +
                   std::to_string(problem.smallest) + "), not " + value + ".";
        case ScanParameter::windowStep:
            return "The size of the overlapping probing window must be at least 1, not " + value + ".";
        case ScanParameter::sampleCount:
            return "The number of random samples cannot be negative, not " + value + ".";
        case ScanParameter::windowIncrement:
            return "The increment of the probing window must be at least 1, not " + value + ".";
    }
    // Reached only for a parameter the switch does not list, so that a text is still returned.
    return "A parameter is out of range: " + value + ".";
}

GenomeSequence loadGenome(const Environment& environment, const std::string& fileName, ScanPhase phase)
{
    auto genome = readGenomeFile(environment.pathOf(fileName));
    if (!genome) {
        const int error = errno;  // keep it before any other call can change it
        Console& console = environment.console;
        console.out << "Cannot open sequence file";
        if (phase == ScanPhase::first) console.out << '\n';
        console.out << std::flush;
        throw Failure("The sequence file \"" + echoedName(fileName) +
                      "\" cannot be opened for reading: " + systemReason(error));
    }
    // The move is needed because *genome is not itself a local variable: without it the whole
    // sequence would be copied.
    return std::move(*genome);
}

bool checkGenomeLength(Console& console, const GenomeSequence& genome, int initialWindowSize)
{
    // A genome exactly as long as the window is refused too: 1000 letters with a window of 1000
    // give false, 1001 give true.
    if (genome.length() > initialWindowSize) return true;
    console.out << "Check the Window size [Sugg: Minimize it]\n" << std::flush;
    return false;
}

const GenomeSequence& SessionGenome::load(const Environment& environment, const std::string& fileName,
                                          ScanPhase phase)
{
    // Names are compared as typed, so "g.txt" and "./g.txt" count as different and cause a new
    // read. A first phase reads its file again even when the name is unchanged. The returned
    // reference holds until the next read or the end of this object.
    if (phase == ScanPhase::refinement && genome_ && fileName == fileName_) return *genome_;
    genome_.reset();  // a genome that fails to load leaves none behind
    genome_ = loadGenome(environment, fileName, phase);
    // Set only after a successful load. If loading throws, the old name remains, but the empty
    // genome_ keeps it from matching.
    fileName_ = fileName;
    return *genome_;
}

bool runFirstPhase(const Environment& environment, KmerDictionary& dictionary,
                   const FirstPhaseParameters& parameters)
{
    // This genome lasts for the one call, so a later refinement cannot reuse it; callers that want
    // reuse pass their own SessionGenome.
    SessionGenome genome;
    return runFirstPhase(environment, dictionary, parameters, genome);
}

void runRefinement(const Environment& environment, KmerDictionary& dictionary,
                   const RefinementParameters& parameters)
{
    SessionGenome genome;
    runRefinement(environment, dictionary, parameters, genome);
}

bool runFirstPhase(const Environment& environment, KmerDictionary& dictionary,
                   const FirstPhaseParameters& parameters, SessionGenome& sessionGenome)
{
    checkParameters(parameterProblems(parameters), false);
    const GenomeSequence& genome = sessionGenome.load(environment, parameters.genomeFileName, ScanPhase::first);

    const std::string resultFileName = firstPhaseResultFileName(parameters.measure);
    // The islands file is checked already here, although it is written only by the island calling
    // after the scan.
    checkNamesToWrite(environment,
                      {sampleProfileFileName, resultFileName, firstPhaseIslandsFileName(parameters.measure)});
    // The observer appends to this file, so lines left from an earlier run would otherwise mix
    // with the new ones.
    deleteOldResult(environment, resultFileName);
    buildDictionary(dictionary, parameters.kmerLength);
    // Runs after the deletion, so a genome that is too short ends the session with the old result
    // already gone.
    if (!checkGenomeLength(environment.console, genome, parameters.windowSize)) return false;

    const WorkInProgress work;  // declared before the hand-off, so it goes after the hand-off's files
    FileHandOff handOff(environment, dictionary, parameters.measure, ScanPhase::first);
    DialogueObserver observer(environment, resultFileName, ScanPhase::first);
    try {
        scanFirstPhase(ScanSequence(genome.letters), parameters, environment.clock(), 1, handOff, observer);
    } catch (const NumericalFailure& problem) {
        throw Failure(describeProblem(problem));
    }
    return true;
}

void runRefinement(const Environment& environment, KmerDictionary& dictionary,
                   const RefinementParameters& parameters, SessionGenome& sessionGenome)
{
    Console& console = environment.console;
    checkParameters(parameterProblems(parameters), true);
    const GenomeSequence& genome =
        sessionGenome.load(environment, parameters.genomeFileName, ScanPhase::refinement);

    // The islands file is checked quietly before anything changes; the reading
    // passes below then report a missing file as they always have.
    const auto integers = readIslandIntegers(environment.pathOf(parameters.islandsFileName));
    // Stays empty when the islands file could not be read; the background is then the whole genome
    // and the phase still runs.
    IslandList islands;
    if (integers) {
        // The integers are checked against the genome length before makeIslandList turns them into
        // islands.
        if (const auto problem = islandListProblem(*integers, genome.length()))
            throw Failure("The islands file " + echoedName(parameters.islandsFileName) + " cannot be used: " +
                          *problem + ".");
        islands = makeIslandList(integers->integers, genome.length());
    }
    const long long backgroundLength = genome.length() - totalIslandLength(islands);
    // Sample windows come from the letters outside the islands. With 10000 letters, 9400 of them
    // in islands, and a window of 600, the background is 600, below the required 602, so the phase
    // is refused if some island is longer than 600. The 2LL keeps the sum from overflowing int.
    if (someIslandIsScanned(islands, parameters.windowSize) && backgroundLength < parameters.windowSize + 2LL)
        throw Failure("The background outside the islands of " + echoedName(parameters.islandsFileName) + " holds " +
                      std::to_string(backgroundLength) + " letters, too few for sample windows of " +
                      std::to_string(parameters.windowSize) + " (at least " +
                      std::to_string(parameters.windowSize + 2LL) + " are needed).");

    const std::string resultFileName = refinementResultFileName(parameters.measure);
    checkNamesToWrite(environment,
                      {sampleProfileFileName, resultFileName, refinementIslandsFileName(parameters.measure)});
    deleteOldResult(environment, resultFileName);
    buildDictionary(dictionary, parameters.kmerLength);
    if (!integers)  // the counting pass and the reading pass each say so
        for (int pass = 0; pass < 2; ++pass)
            console.err << "Unable to open " << echoedName(parameters.islandsFileName) << '\n' << std::flush;

    // Declared before the hand-off for the same reason as in the first phase: locals are destroyed
    // in reverse order.
    const WorkInProgress work;
    FileHandOff handOff(environment, dictionary, parameters.measure, ScanPhase::refinement);
    DialogueObserver observer(environment, resultFileName, ScanPhase::refinement);
    try {
        scanRefinement(ScanSequence(genome.letters), {islands}, parameters, environment.clock(), 1, handOff,
                       observer);
    } catch (const BackgroundTooShort& problem) {
        // The earlier check looks only at the total background length; a shortage reported by the
        // scan itself arrives here, after the old result was deleted.
        throw Failure(describeProblem(problem));
    } catch (const NumericalFailure& problem) {
        throw Failure(describeProblem(problem));
    }
}

}  // namespace tarnevo
