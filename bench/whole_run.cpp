// whole_run: times a whole session of both phases on a generated genome, three
// ways, and checks that all three find the same windows with the same P-values:
//
//   files      the dialogue's own phases (runFirstPhase, island calling from the
//              scan result file, runRefinement): profiles handed over through
//              freqOutgp and freqOther, one thread
//   memory/1   the engine's genome scan as tarnevo run calls it (scanGenome):
//              the profiles handed over in memory, island calling on the
//              windows as their lines read back, 1 thread
//   memory/N   the same, on N threads (all cores unless --threads says otherwise)
//
// The session: measure 4, k 4, windows 5000 to 20000 by 5000, step 2500, b 10;
// islands called at P <= 0.001 with at least 4 windows; then the refinement at
// window 5000, step 1000, b 10, and its islands called at the same cut-off.
//
// Each configuration runs in a child process of its own (this program started
// again), so that its peak resident memory is its own. The genome is written
// once, deterministically: uniform letters from a fixed-seed std::mt19937 (its
// raw output only, so every library gives the same letters) with a few planted
// stretches of shifted composition for the phases to find.
//
//   whole_run [--length N] [--threads N] [--folder DIR] [--keep]
//
// Exit status: 0 when the three agree, 1 when they do not (or a run fails), 2
// for a usage error. The targets are printed with the figures; missing one is
// reported, not an error.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "formats/plain_genome_file.hpp"
#include "composition/kmer_dictionary.hpp"
#include "dialogue/environment.hpp"
#include "core/failure.hpp"
#include "dialogue/dialogue_phases.hpp"
#include "formats/islands_file.hpp"
#include "formats/result_file_names.hpp"
#include "formats/scan_result_file.hpp"
#include "islands/genome_scan.hpp"
#include "dialogue/file_island_caller.hpp"
#include "scan/first_phase.hpp"
#include "scan/profile_hand_off.hpp"
#include "scan/refinement.hpp"
#include "scan/scan_sequence.hpp"
#include "scan/window_scanner.hpp"

namespace {

using namespace tarnevo;
namespace fs = std::filesystem;

// ---- The session

constexpr DistanceMeasure sessionMeasure = 4;
// Both routes must start from this value: the files run hands it out through its Environment's
// clock function, the memory runs pass it as their one entry in seeds. With different seeds the
// byte-for-byte comparison in runParent would mean nothing.
constexpr std::uint32_t sessionSeed = 20261222;  // the dialogue's clock, fixed
constexpr double cutOffPValue = 0.001;
// Applies to the first phase's islands only. The refinement's calling takes no such count on files
// and is given 1 in memory.
constexpr int overlapWindowCount = 4;

// Used by runThroughFiles and runInMemory alike, so a changed setting reaches both sides of the
// comparison. The banner that runParent prints spells the window figures out as text and has to be
// changed with them.
FirstPhaseParameters firstPhaseParameters(const std::string& genomeFileName)
{
    FirstPhaseParameters parameters;
    parameters.kmerLength = 4;
    parameters.windowSize = 5000;
    parameters.sampleCount = 10;
    parameters.windowStep = 2500;
    parameters.windowIncrement = 5000;
    parameters.genomeFileName = genomeFileName;
    parameters.measure = sessionMeasure;
    return parameters;
}

// islandsFileName differs by caller: the files run passes the file its island calling has just
// written, the memory runs pass firstIslandsName, which they write only after the scan has
// returned.
RefinementParameters refinementParameters(const std::string& genomeFileName,
                                          const std::string& islandsFileName)
{
    RefinementParameters parameters;
    parameters.kmerLength = 4;
    parameters.windowSize = 5000;
    parameters.sampleCount = 10;
    parameters.windowStep = 1000;
    parameters.genomeFileName = genomeFileName;
    parameters.islandsFileName = islandsFileName;
    parameters.measure = sessionMeasure;
    return parameters;
}

// What every configuration leaves in its folder besides its own files.
constexpr char reportName[] = "report.txt";                       // "name value" lines
constexpr char firstSignificantName[] = "first-significant.txt";  // as the scan result file
constexpr char refinementSignificantName[] = "refinement-significant.txt";
constexpr char firstIslandsName[] = "first-islands.txt";  // as the islands file
constexpr char refinementIslandsName[] = "refinement-islands.txt";
// Written by the memory runs only, so runParent compares these two between memory/1 and memory/N
// and never asks the files run for them.
constexpr char firstOutcomesName[] = "first-outcomes.txt";  // every window, exactly
constexpr char refinementOutcomesName[] = "refinement-outcomes.txt";

// ---- The genome

// A stretch whose letters are drawn with these weights of a, c, g, t.
struct PlantedStretch {
    // A fraction of the genome's length, while length below is in letters and does not scale. With
    // 5,000,000 letters, 0.08 puts the start near letter 400,000.
    double startFraction;
    int length;
    // Each row sums to 1. drawLetter reads the first three and gives t whatever is left, so the
    // fourth documents the share of t without being looked up.
    std::array<double, 4> weights;
};

// Listed by rising start, and written in this order. In a short genome a stretch can reach into
// the next, and the later one then overwrites the shared letters: below 375,000 letters the third
// (60,000 long, 0.16 of the genome before the fourth) does so.
constexpr std::array<PlantedStretch, 6> plantedStretches{{
    {0.08, 40000, {0.17, 0.33, 0.33, 0.17}},  // GC-rich
    {0.23, 25000, {0.33, 0.17, 0.17, 0.33}},  // AT-rich
    {0.41, 60000, {0.30, 0.20, 0.30, 0.20}},  // purine-rich
    {0.57, 30000, {0.20, 0.30, 0.20, 0.30}},
    {0.72, 50000, {0.15, 0.35, 0.30, 0.20}},
    {0.88, 35000, {0.35, 0.20, 0.15, 0.30}},
}};

// Divides a 32-bit draw by 2^32, giving a value in [0, 1). Both the draw and the quotient are
// exact in a double, so 1 itself cannot come out.
double uniform(std::mt19937& random)
{
    return random() / 4294967296.0;
}

// Walks the weights by subtracting each one passed from the draw. With weights 0.17, 0.33, 0.33,
// 0.17 and a draw of 0.60: past a leaves 0.43, past c leaves 0.10, which is below 0.33, so the
// letter is g. Each letter uses up exactly one draw.
char drawLetter(std::mt19937& random, const std::array<double, 4>& weights)
{
    double draw = uniform(random);
    for (int base = 0; base < 3; ++base) {
        if (draw < weights[static_cast<std::size_t>(base)]) return "acgt"[base];
        draw -= weights[static_cast<std::size_t>(base)];
    }
    // Taken without a test, so a rounding error left by the subtractions still ends in a letter.
    return 't';
}

// One engine serves the background first and then the stretches in order. Changing a stretch's
// length therefore shifts the draws of every stretch after it, but leaves the background letters
// alone.
std::string generateGenome(long long length)
{
    std::mt19937 random(5'000'011);
    std::string genome(static_cast<std::size_t>(length), 'a');
    // The top two bits of the 32-bit draw pick the letter, 0 to 3, each equally likely without any
    // rounding.
    for (char& letter : genome) letter = "acgt"[random() >> 30];
    for (const PlantedStretch& stretch : plantedStretches) {
        const auto start = static_cast<std::size_t>(stretch.startFraction * static_cast<double>(length));
        // The bound on genome.size() cuts off a stretch that would run past the end, as the last
        // one does in a genome shorter than about 291,667 letters.
        for (std::size_t i = start; i < genome.size() && i < start + static_cast<std::size_t>(stretch.length);
             ++i)
            genome[i] = drawLetter(random, stretch.weights);
    }
    return genome;
}

// Writes bare letters with no header line.
void writeGenome(const fs::path& path, const std::string& genome)
{
    std::ofstream out(path, std::ios::binary);
    // substr stops at the end of the genome, so the last line may be shorter: 130 letters give
    // lines of 60, 60 and 10.
    for (std::size_t at = 0; at < genome.size(); at += 60)
        out << std::string_view(genome).substr(at, 60) << '\n';
    if (!out) throw Failure("Cannot write the genome to " + path.string());
}

// ---- What a child leaves behind

class NullBuffer final : public std::streambuf {
protected:
    // The buffer has no storage, so single characters arrive here. Returning anything but
    // end-of-file counts as success; end-of-file would set the stream's badbit, and later output
    // would be skipped instead of formatted.
    int overflow(int c) override { return traits_type::not_eof(c); }
    // Claims the full count as written, for the same reason: a smaller number would put the stream
    // into a failed state.
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

using Clock = std::chrono::steady_clock;

// The clock is steady, so a change of the system time during a run cannot distort a figure.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string readWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure("Cannot read " + path.string());
    std::ostringstream text;
    // For an empty file this insertion sets a failure flag on text, not on in, and the result is
    // still the empty string. An empty file is thus returned as such, and only one that cannot be
    // opened throws.
    text << in.rdbuf();
    return text.str();
}

void writeWholeFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw Failure("Cannot write " + path.string());
}

// Carries the figures from a child process to the parent: the child sets values and writes them to
// its folder, the parent reads them back once the child has ended.
class Report {
public:
    void set(const std::string& name, double value) { values_[name] = value; }
    void write(const fs::path& path) const
    {
        std::ostringstream text;
        // Seventeen significant digits bring a double back unchanged. runParent compares the
        // window counts with != after this round trip.
        text.precision(17);
        for (const auto& [name, value] : values_) text << name << ' ' << value << '\n';
        writeWholeFile(path, text.str());
    }
    // Names and values are split at white space, so a name must not contain any. Reading stops
    // quietly at the first pair that does not parse; a value lost that way shows up when get is
    // asked for it and throws.
    static Report read(const fs::path& path)
    {
        Report report;
        std::istringstream text(readWholeFile(path));
        std::string name;
        double value = 0;
        while (text >> name >> value) report.values_[name] = value;
        return report;
    }
    double get(const std::string& name) const
    {
        const auto found = values_.find(name);
        if (found == values_.end()) throw Failure("The report has no value " + name);
        return found->second;
    }

private:
    std::map<std::string, double> values_;
};

// The islands an islands file holds, as the refinement reads them.
IslandList readIslands(const fs::path& path, int genomeLength)
{
    const auto integers = readIslandIntegers(path);
    if (!integers) throw Failure("Cannot read the islands file " + path.string());
    // Runs before makeIslandList and against the same genome length, so the list is built only
    // from integers for which no problem was reported.
    if (const auto problem = islandListProblem(*integers, genomeLength))
        throw Failure("The islands file " + path.string() + " cannot be used: " + *problem);
    return makeIslandList(integers->integers, genomeLength);
}

// ---- Configuration files: the dialogue's own phases

void runThroughFiles(const fs::path& folder, const std::string& genomePath)
{
    // Declared before the stream that writes to it, and so destroyed after it. The dialogue's text
    // is still formatted and then dropped, which leaves the formatting in the timings but no
    // output.
    NullBuffer discard;
    std::ostream out(&discard);
    std::ostringstream err;
    // Empty, so anything that tried to read an answer would meet the end of input at once.
    std::istringstream in;
    Console console{in, out, err, false};
    // The last member is the folder in which the phases' result files are looked up below.
    const Environment environment{console, [] { return sessionSeed; }, folder};
    // One dictionary serves both phases, as the refinement is given the one the first phase used.
    KmerDictionary dictionary;
    Report report;

    const FirstPhaseParameters first = firstPhaseParameters(genomePath);
    auto started = Clock::now();
    if (!runFirstPhase(environment, dictionary, first))
        throw Failure("The genome is too short for the session");
    report.set("first.seconds", secondsSince(started));

    // The four steps depend on each other through files: island calling reads the first phase's
    // result file, the refinement reads the islands file, and the last step reads the refinement's
    // result file. Each is timed on its own, so the order cannot change.
    started = Clock::now();
    const std::string islandsFile = firstPhaseIslandsFileName(sessionMeasure);
    callFirstPhaseIslandsOnFiles(environment, overlapWindowCount, cutOffPValue,
                                 firstPhaseResultFileName(sessionMeasure), islandsFile);
    report.set("islands.seconds", secondsSince(started));

    const RefinementParameters refinement = refinementParameters(genomePath, islandsFile);
    started = Clock::now();
    runRefinement(environment, dictionary, refinement);
    report.set("refinement.seconds", secondsSince(started));

    started = Clock::now();
    // Takes no window count; the memory runs match it by passing 1.
    callRefinementIslandsOnFiles(environment, cutOffPValue, refinementResultFileName(sessionMeasure),
                                 refinementIslandsFileName(sessionMeasure));
    report.set("refinedIslands.seconds", secondsSince(started));

    // The windows probed follow from the geometry and the islands file.
    const auto genome = readGenomeFile(genomePath);
    // The genome is read again here after the last timer has been read, for its length alone, so
    // this does not count in any figure.
    if (!genome) throw Failure("Cannot read the genome " + genomePath);
    const int lengths[] = {genome->length()};
    // Computed rather than observed, since the phases are not asked how many windows they judged.
    // runParent holds this number against the windowsJudged of the memory runs.
    report.set("first.windows", static_cast<double>(firstPhaseWindowCount(first, lengths)));
    report.set("refinement.windows",
               static_cast<double>(refinementWindowCount({readIslands(folder / islandsFile, genome->length())},
                                                         refinement.windowSize, refinement.windowStep)));

    // The same files under the names every configuration leaves.
    fs::copy_file(folder / firstPhaseResultFileName(sessionMeasure), folder / firstSignificantName);
    // copy_file throws when the target already exists, so the folder must not hold an earlier
    // run's files; runParent empties it before starting the child.
    fs::copy_file(folder / refinementResultFileName(sessionMeasure), folder / refinementSignificantName);
    fs::copy_file(folder / islandsFile, folder / firstIslandsName);
    fs::copy_file(folder / refinementIslandsFileName(sessionMeasure), folder / refinementIslandsName);
    report.write(folder / reportName);
    // The dialogue's own lines, kept for a look when something goes wrong.
    writeWholeFile(folder / "dialogue-errors.txt", err.str());
}

// ---- Configurations memory/N: the engine's genome scan, as tarnevo run calls it

// Every window each phase judged, and when each phase began and ended.
class SessionObserver final : public GenomeScanObserver {
public:
    // Has to come before the phase's windows: it starts the clock and selects the Phase that
    // windowJudged and phaseFinished then fill.
    void phaseStarted(int /*scan*/, ScanPhase phase, long long /*windows*/) override
    {
        started_ = Clock::now();
        current_ = phase == ScanPhase::first ? &first : &refinement;
    }
    // Keeps the windows in the order of the calls, and that order ends up in the outcomes files,
    // so memory/N must report in the same order as memory/1 to match. The append takes no lock and
    // needs calls that do not overlap.
    void windowJudged(int /*scan*/, int /*record*/, const WindowOutcome& outcome) override
    {
        current_->outcomes.push_back(outcome);
    }
    void notice(int /*scan*/, const std::string& line) override { std::cerr << "memory: " << line << '\n'; }
    void phaseFinished(int /*scan*/, ScanPhase /*phase*/) override
    {
        // Covers everything between the two notifications, including the appends in windowJudged.
        current_->seconds = secondsSince(started_);
    }

    struct Phase {
        std::vector<WindowOutcome> outcomes;
        double seconds = 0;  // its scan and its island calling
    };
    Phase first;
    Phase refinement;

private:
    Clock::time_point started_;
    // Points into this object, so a copy of the observer would go on filling the original. It
    // starts at first and is therefore never null.
    Phase* current_ = &first;
};

// Every window with its t and P-value in hexadecimal, so that equal text means equal bits.
std::string exactOutcomes(const std::vector<WindowOutcome>& outcomes)
{
    std::string text;
    // Large enough for the longest line: three ints of up to 11 characters, three hexadecimal
    // doubles of up to 24, five spaces and the line end make 111.
    char line[200];
    for (const WindowOutcome& outcome : outcomes) {
        const ProbingWindow& window = outcome.window;
        // %a writes the binary value without decimal rounding, so two results that differ only in
        // their last bit give different text.
        std::snprintf(line, sizeof line, "%d %d %d %a %a %a\n", window.record, window.localStart, window.size,
                      window.centre, outcome.result.t, outcome.result.probability);
        text += line;
    }
    return text;
}

// The significant windows as the scan result file holds them.
std::string scanResultText(const std::vector<SignificantWindow>& windows)
{
    // The lines are joined with nothing added, no heading and no separator, because the text is
    // compared byte for byte with the dialogue's own file.
    std::string text;
    for (const SignificantWindow& window : windows) text += formatScanLine(window);
    return text;
}

// Does the session in one scanGenome call while the observer collects times and windows. The
// result files are written after that call, so writing them is not part of the timings.
void runInMemory(const fs::path& folder, const std::string& genomePath, int threads)
{
    Report report;
    SessionObserver observer;
    const auto started = Clock::now();
    const auto genome = readGenomeFile(genomePath);
    if (!genome) throw Failure("Cannot read the genome " + genomePath);
    // Timed apart from the scan because the observer's clock starts only with the first phase; the
    // two are added up in the report.
    const double loading = secondsSince(started);

    GenomeScanRequest request;
    request.letters = genome->letters;
    // The whole genome is one record, which is why the results are read from records[0] further
    // down.
    request.recordLengths = {genome->length()};
    request.replicons = {{0}};
    request.first = firstPhaseParameters(genomePath);
    request.refinement = refinementParameters(genomePath, firstIslandsName);
    // The P-value comes first here and the window count second, the reverse of the arguments of
    // callFirstPhaseIslandsOnFiles.
    request.firstCalling = {cutOffPValue, overlapWindowCount};
    request.refinementCalling = {cutOffPValue, 1};  // the dialogue's refinement keeps every island
    request.threads = threads;
    const std::uint32_t seeds[] = {sessionSeed};
    // One seed is passed, so the front of the returned scans is the session wanted.
    const GenomeScan scan = scanGenome(request, seeds, observer).front();

    // Island calling happens inside each phase here: its rows are 0, and the
    // genome's reading counts with the first phase, as the dialogue's does.
    report.set("first.seconds", loading + observer.first.seconds);
    // The zero has to be set all the same: printFigures and sessionSeconds ask for all four times,
    // and get throws for a missing one.
    report.set("islands.seconds", 0);
    report.set("refinement.seconds", observer.refinement.seconds);
    report.set("refinedIslands.seconds", 0);
    report.set("first.windows", static_cast<double>(scan.first.windowsJudged));
    report.set("refinement.windows", static_cast<double>(scan.refinement.windowsJudged));

    writeWholeFile(folder / firstSignificantName, scanResultText(scan.first.records[0].windows));
    writeWholeFile(folder / firstIslandsName, islandsFileText(scan.first.records[0].islands));
    writeWholeFile(folder / refinementSignificantName, scanResultText(scan.refinement.records[0].windows));
    writeWholeFile(folder / refinementIslandsName, islandsFileText(scan.refinement.records[0].islands));
    writeWholeFile(folder / firstOutcomesName, exactOutcomes(observer.first.outcomes));
    writeWholeFile(folder / refinementOutcomesName, exactOutcomes(observer.refinement.outcomes));
    report.write(folder / reportName);
}

// ---- The parent: one child per configuration, then the comparison

struct Configuration {
    std::string name;  // files, memory/1, memory/N
    // Also selects the route in the child: runChildProcess takes 0 as the files and any larger
    // number as a thread count for the engine.
    int threads;       // 0 for the files
    fs::path folder;
    // Empty until the child has ended; runParent then fills it and peakKilobytes.
    Report report;
    long peakKilobytes = 0;
};

// Starts this program again as the child that runs one configuration, waits
// for it and returns its peak resident set size in kilobytes.
long runChild(const Configuration& configuration, const std::string& genomePath)
{
    // Resolves the running program itself, so the child is the same binary however the parent was
    // called or from which directory.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The order matters: runChildProcess takes the values by position (2, 4 and 6) and does not
    // look at the option names between them.
    std::vector<std::string> arguments{self,
                                       "--child",
                                       std::to_string(configuration.threads),
                                       "--folder",
                                       configuration.folder.string(),
                                       "--genome",
                                       genomePath};
    // Holds pointers into the strings of arguments, which must stay unchanged and alive until
    // posix_spawn has returned. The list ends with a null pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawn returns the error number itself instead of setting errno.
    if (const int error = posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), environ);
        error != 0)
        throw Failure("Cannot start " + self + ": " + std::generic_category().message(error));
    int status = 0;
    // wait4 fills this for the one child waited for, so an earlier configuration's peak cannot
    // leak into it.
    rusage resources{};
    if (wait4(child, &status, 0, &resources) != child)
        throw Failure("Cannot wait for the child of " + configuration.name);
    // A child ended by a signal fails the first test. The number in the message is the raw wait
    // status, not the exit code: on Linux, exit code 1 appears as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Failure("The configuration " + configuration.name + " failed (wait status " +
                      std::to_string(status) + ")");
    // Linux gives this field in kilobytes.
    return resources.ru_maxrss;
}

// Whether two files of two configurations hold the same bytes; says which differ.
bool sameFile(const Configuration& a, const Configuration& b, const char* name, const char* what)
{
    const std::string first = readWholeFile(a.folder / name);
    const std::string second = readWholeFile(b.folder / name);
    if (first == second) return true;
    std::size_t line = 1;
    for (std::size_t i = 0; i < std::min(first.size(), second.size()) && first[i] == second[i]; ++i)
        if (first[i] == '\n') ++line;
    std::cout << "MISMATCH: " << what << " of " << b.name << " differ from those of " << a.name
              << " from line " << line << " on (" << (a.folder / name).string() << ", "
              << (b.folder / name).string() << ")\n";
    return false;
}

// Counts line ends, so a last line without one would not be included.
long long lineCount(const fs::path& path)
{
    const std::string text = readWholeFile(path);
    return static_cast<long long>(std::count(text.begin(), text.end(), '\n'));
}

struct Options {
    long long length = 5'000'000;
    int threads = 0;  // all cores
    // When given, the folder is kept after the run whatever the outcome.
    std::optional<fs::path> folder;
    bool keep = false;
};

// True only if the whole text is one number that fits the type: "12x", an empty text, a leading
// space or a plus sign all fail. value may already have been changed on failure ("12x" leaves 12),
// so callers must not use it then.
template <typename Number>
bool parseNumber(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// Ends the process at once, without unwinding. It is called only while arguments are being parsed,
// before any folder or file has been made.
[[noreturn]] void usage()
{
    std::cerr << "usage: whole_run [--length N] [--threads N] [--folder DIR] [--keep]\n";
    std::exit(2);
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        // Handled ahead of the others because it takes no value; the check below would reject it
        // as the last argument.
        if (name == "--keep") {
            options.keep = true;
            continue;
        }
        if (i + 1 >= argc) usage();
        const std::string_view value = argv[++i];
        bool ok = true;
        // The lower bound leaves room for the largest window of 20000 letters, and the upper one
        // keeps the length within the int in which the genome's length is passed on.
        if (name == "--length")
            ok = parseNumber(value, options.length) && options.length > 20000 &&
                 options.length < 2'000'000'000;
        else if (name == "--threads")
            ok = parseNumber(value, options.threads) && options.threads >= 1;
        else if (name == "--folder")
            options.folder = fs::path(value);
        else
            ok = false;
        if (!ok) usage();
    }
    return options;
}

fs::path makeScratchFolder(const Options& options)
{
    if (options.folder) {
        fs::create_directories(*options.folder);
        return fs::absolute(*options.folder);
    }
    std::string pattern = (fs::temp_directory_path() / "tarnevo-whole-run-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the writable buffer, and pattern is the real
    // folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw Failure("Cannot make a scratch folder like " + pattern);
    return pattern;
}

void printFigures(const std::vector<Configuration>& configurations)
{
    std::printf("\n%-10s %-16s %10s %10s %14s %10s\n", "config", "phase", "seconds", "windows", "us/window",
                "peak MB");
    for (const Configuration& c : configurations) {
        double total = 0;
        for (const char* phase : {"first", "islands", "refinement", "refinedIslands"}) {
            const double seconds = c.report.get(std::string(phase) + ".seconds");
            total += seconds;
            // Only the two scans have a window count in the report. Asking for one of an
            // island-calling step would make get throw.
            const bool scans = std::string_view(phase) == "first" || std::string_view(phase) == "refinement";
            if (scans) {
                const double windows = c.report.get(std::string(phase) + ".windows");
                // Microseconds per window: 2 seconds over 8,000 windows print as 250.0. A phase
                // without windows prints 0.0 instead of dividing by zero.
                std::printf("%-10s %-16s %10.3f %10.0f %14.1f\n", c.name.c_str(), phase, seconds, windows,
                            windows > 0 ? 1e6 * seconds / windows : 0.0);
            } else {
                std::printf("%-10s %-16s %10.3f\n", c.name.c_str(), phase, seconds);
            }
        }
        std::printf("%-10s %-16s %10.3f %10s %14s %10.1f\n", c.name.c_str(), "session", total, "", "",
                    static_cast<double>(c.peakKilobytes) / 1024);
    }
}

// The same sum as the session row of the table. It covers the four timed steps, not the child's
// start or the writing of its report.
double sessionSeconds(const Configuration& c)
{
    double total = 0;
    for (const char* phase : {"first", "islands", "refinement", "refinedIslands"})
        total += c.report.get(std::string(phase) + ".seconds");
    return total;
}

int runParent(const Options& options)
{
    // hardware_concurrency may return 0 when the number is unknown, which counts as one core here.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int threads = options.threads > 0 ? options.threads : cores;
    const fs::path scratch = makeScratchFolder(options);
    const std::string genomePath = (scratch / "genome.txt").string();
    std::cout << "whole_run: " << options.length << " letters, measure " << sessionMeasure.number()
              << ", k 4, windows 5000 to 20000 by 5000, step 2500, b 10; islands at P <= " << cutOffPValue
              << " with " << overlapWindowCount << " windows; refinement window 5000, step 1000, b 10\n"
              << "scratch folder " << scratch.string() << "; " << threads << " threads for memory/N ("
              << cores << " cores)\n";
    writeGenome(genomePath, generateGenome(options.length));

    // The order is relied on below, where files, single and many are taken by index.
    std::vector<Configuration> configurations{{"files", 0, scratch / "files", {}, 0},
                                              {"memory/1", 1, scratch / "memory-1", {}, 0},
                                              {"memory/" + std::to_string(threads),
                                               threads,
                                               scratch / ("memory-" + std::to_string(threads)),
                                               {},
                                               0}};
    // One child at a time, so the configurations do not compete for cores or memory while being
    // timed.
    for (Configuration& configuration : configurations) {
        // With --folder an earlier run's files may still be here; they would stop the child's
        // copy_file, or be taken for results of this run.
        fs::remove_all(configuration.folder);
        fs::create_directories(configuration.folder);
        std::cout << "running " << configuration.name << " ...\n" << std::flush;
        // Throws if the child failed, so the report on the next line is read only after a complete
        // run.
        configuration.peakKilobytes = runChild(configuration, genomePath);
        configuration.report = Report::read(configuration.folder / reportName);
    }

    const Configuration& files = configurations[0];
    const Configuration& single = configurations[1];
    const Configuration& many = configurations[2];
    // Combined with &= and not &&, so that every comparison runs and each difference gets its own
    // MISMATCH line.
    bool same = true;
    for (const Configuration* other : {&single, &many}) {
        same &= sameFile(files, *other, firstSignificantName, "the first phase's significant windows");
        same &= sameFile(files, *other, firstIslandsName, "the first phase's islands");
        same &= sameFile(files, *other, refinementSignificantName, "the refinement's significant windows");
        same &= sameFile(files, *other, refinementIslandsName, "the refinement's islands");
        // The counts are whole numbers carried as doubles, so comparing them exactly is sound.
        for (const char* phase : {"first", "refinement"})
            if (other->report.get(std::string(phase) + ".windows") !=
                files.report.get(std::string(phase) + ".windows")) {
                std::cout << "MISMATCH: " << other->name << " judged a different number of " << phase
                          << " windows\n";
                same = false;
            }
    }
    same &= sameFile(single, many, firstOutcomesName, "the first phase's windows (t and P exactly)");
    same &= sameFile(single, many, refinementOutcomesName, "the refinement's windows (t and P exactly)");

    printFigures(configurations);
    std::printf(
        "\nsignificant windows: first phase %lld, refinement %lld; islands: first phase %lld, refinement "
        "%lld\n",
        lineCount(files.folder / firstSignificantName), lineCount(files.folder / refinementSignificantName),
        lineCount(files.folder / firstIslandsName), lineCount(files.folder / refinementIslandsName));
    if (same)
        std::printf(
            "outcomes: identical in all three (significant windows with their P-values and islands byte for "
            "byte as the dialogue's files; every window's t and P bit for bit between memory/1 and %s)\n",
            many.name.c_str());
    else
        std::printf("outcomes: DIFFERENT (see the MISMATCH lines above)\n");

    std::printf("\n%-36s %10s %10s %10s\n", "ratio", "first", "refinement", "session");
    // The slower time over the faster one, so above 1 means that the second configuration wins: 12
    // seconds against 2 print as 6.00.
    const auto ratioLine = [](const char* name, const Configuration& slow, const Configuration& fast) {
        std::printf("%-36s %10.2f %10.2f %10.2f\n", name,
                    slow.report.get("first.seconds") / fast.report.get("first.seconds"),
                    slow.report.get("refinement.seconds") / fast.report.get("refinement.seconds"),
                    sessionSeconds(slow) / sessionSeconds(fast));
    };
    ratioLine("files / memory/1", files, single);
    ratioLine(("memory/1 / " + many.name).c_str(), single, many);

    const double memoryRatio = sessionSeconds(files) / sessionSeconds(single);
    const double threadRatio = sessionSeconds(single) / sessionSeconds(many);
    long peak = 0;
    // The target holds for every configuration, so the largest peak decides.
    for (const Configuration& c : configurations) peak = std::max(peak, c.peakKilobytes);
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("\ntargets (whole session):\n");
    std::printf("  memory on 1 thread >= 6x faster than files:      %.2fx  %s\n", memoryRatio,
                verdict(memoryRatio >= 6));
    std::printf("  %-2d threads >= 5x faster than 1 thread:          %.2fx  %s\n", threads, threadRatio,
                verdict(threadRatio >= 5));
    std::printf("  peak memory <= 64 MB in every configuration:     %.1f MB  %s\n",
                static_cast<double>(peak) / 1024, verdict(peak <= 64 * 1024));

    // Deletes only a scratch folder the program made itself, and only after agreement; after a
    // mismatch the files stay so that the paths in the messages can be opened.
    if (same && !options.keep && !options.folder)
        fs::remove_all(scratch);
    else
        std::printf("\nthe runs' files are kept in %s\n", scratch.string().c_str());
    return same ? 0 : 1;
}

int runChildProcess(int argc, char** argv)
{
    // --child THREADS --folder DIR --genome PATH; 0 threads means the files.
    if (argc != 7) usage();
    int threads = 0;
    // Zero is allowed here, unlike for --threads, since it stands for the files route.
    if (!parseNumber(std::string_view(argv[2]), threads) || threads < 0) usage();
    const fs::path folder = argv[4];
    const std::string genomePath = argv[6];
    if (threads == 0)
        runThroughFiles(folder, genomePath);
    else
        runInMemory(folder, genomePath, threads);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        // Tested before parseOptions, which does not know --child and would end with the usage
        // text.
        if (argc > 1 && std::string_view(argv[1]) == "--child") return runChildProcess(argc, argv);
        return runParent(parseOptions(argc, argv));
    } catch (const Failure& failure) {
        std::cerr << "whole_run: " << failure.what() << '\n';
        // In a child this status is what runChild sees, and it turns it into a Failure of the
        // parent naming the configuration.
        return 1;
    } catch (const std::exception& error) {
        // Errors of the standard library end up here, such as those thrown by the filesystem
        // calls.
        std::cerr << "whole_run: " << error.what() << '\n';
        return 1;
    }
}
