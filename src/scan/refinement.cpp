#include "core/failure.hpp"
#include "scan/refinement.hpp"

#include <fstream>
#include <ostream>

#include "composition/kmer_count_index.hpp"
#include "scan/evaluate_window.hpp"
#include "scan/random_below.hpp"
#include "scan/scan_phase_internal.hpp"

namespace tarnevo {
namespace {

void checkParameters(Console& console, const RefinementParameters& p)
{
    checkScanParameters(console, p.kmerLength, p.windowSize, "fixed probing window size", p.windowStep,
                        p.sampleCount);
}

bool someIslandIsScanned(const IslandList& islands, int windowSize)
{
    for (const Island& island : islands)
        if (static_cast<long long>(island.end) - island.start > windowSize) return true;
    return false;
}

class RefinementScan {
public:
    RefinementScan(const Environment& environment, KmerDictionary& dictionary,
                   const RefinementParameters& parameters, const GenomeSequence& genome,
                   const IslandList& islands, const std::string& background)
        : environment_(environment),
          parameters_(parameters),
          islands_(islands),
          genomeIndex_(genome.letters, parameters.kmerLength),
          backgroundIndex_(background, parameters.kmerLength),
          range_(static_cast<int>(background.size()) - parameters.windowSize - 1),
          work_(environment, dictionary, parameters.kmerLength, parameters.sampleCount, parameters.measure)
    {
    }

    void run()
    {
        generator_.seed(environment_.clock());
        for (const Island& island : islands_)
            for (const int position : refinementWindowStarts(island, parameters_.windowSize, parameters_.windowStep))
                scanWindow(position);
        if (work_.deleteWindowProfileFile()) environment_.console.out << "freqOutgp is deleted\n" << std::flush;
    }

private:
    void scanWindow(int position)
    {
        const int size = parameters_.windowSize;
        ProfileFile windowFile = work_.createWindowProfileFile();
        work_.writeProfile(windowFile, genomeIndex_, position, size);
        // Background samples are never rejected: the background holds no island letter.
        for (int& start : work_.sampleStarts) start = generator_.randomBelow(range_);
        work_.writeSampleProfiles(backgroundIndex_, size);
        windowFile.close();

        const double centre = position + size / 2.0;
        evaluateRefinementWindow(environment_, parameters_.kmerLength, size, parameters_.sampleCount,
                                 work_.windowProfile, work_.sampleProfiles, centre, parameters_.measure,
                                 work_.evaluation);
        work_.deleteSampleProfileFile();
    }

    const Environment& environment_;
    const RefinementParameters& parameters_;
    const IslandList& islands_;
    KmerCountIndex genomeIndex_;
    KmerCountIndex backgroundIndex_;
    int range_;  // background sample starts lie in 0 .. range_-1
    ScanWork work_;
    SampleGenerator generator_;
};

}  // namespace

std::optional<IslandIntegers> readIslandIntegers(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in) return std::nullopt;
    IslandIntegers read;
    int value = 0;
    while (in >> value) read.integers.push_back(value);
    read.wholeFile = in.eof() && !in.bad();
    return read;
}

std::optional<std::string> islandListProblem(const IslandIntegers& read, int genomeLength)
{
    const std::vector<int>& integers = read.integers;
    if (!read.wholeFile)
        return "after " + std::to_string(integers.size()) + " integers it holds something that is not an integer";
    if (integers.size() % 2 != 0)
        return "it holds an odd number of integers (" + std::to_string(integers.size()) +
               "), not start and end pairs";
    const std::size_t islands = integers.size() / 2;
    for (std::size_t i = 0; i < islands; ++i) {
        const int start = integers[2 * i];
        const int end = integers[2 * i + 1];
        const std::string which = "island " + std::to_string(i + 1) + " (" + std::to_string(start) + " to " +
                                  std::to_string(end) + ")";
        if (start > end) return which + " starts after its end";
        if (start < 0 || start > genomeLength) return which + " starts outside the genome of " +
                                                      std::to_string(genomeLength) + " letters";
        if (i + 1 < islands && end > genomeLength)
            return which + " ends outside the genome of " + std::to_string(genomeLength) + " letters";
        if (i > 0 && start < integers[2 * i - 1])
            return which + " is out of order or overlaps the island before it";
    }
    return std::nullopt;
}

IslandList makeIslandList(const std::vector<int>& integers, int genomeLength)
{
    IslandList islands;
    for (std::size_t i = 0; i + 1 < integers.size(); i += 2) islands.push_back({integers[i], integers[i + 1]});
    if (!islands.empty() && islands.back().end > genomeLength) islands.back().end = genomeLength;
    return islands;
}

long long totalIslandLength(const IslandList& islands)
{
    long long total = 0;
    for (const Island& island : islands) total += static_cast<long long>(island.end) - island.start;
    return total;
}

std::string buildBackgroundSequence(const GenomeSequence& genome, const IslandList& islands)
{
    std::string background;
    background.reserve(static_cast<std::size_t>(genome.length() - totalIslandLength(islands)));
    int kept = 0;  // first letter not yet looked at
    for (const Island& island : islands) {
        background.append(genome.letters, static_cast<std::size_t>(kept), static_cast<std::size_t>(island.start - kept));
        kept = island.end;
    }
    if (kept < genome.length()) background.append(genome.letters, static_cast<std::size_t>(kept), std::string::npos);
    return background;
}

std::vector<int> refinementWindowStarts(const Island& island, int windowSize, int windowStep)
{
    std::vector<int> starts;
    if (windowStep < 1) return starts;
    for (long long position = island.start; position < static_cast<long long>(island.end) - windowSize;
         position += windowStep)
        starts.push_back(static_cast<int>(position));
    return starts;
}

void runRefinement(const Environment& environment, KmerDictionary& dictionary,
                   const RefinementParameters& parameters)
{
    Console& console = environment.console;
    checkParameters(console, parameters);
    const GenomeSequence genome = loadGenome(environment, parameters.genomeFileName, GenomePhase::refinement);

    // The islands file is checked quietly before anything changes; the reading
    // passes below then report a missing file as they always have.
    const auto islandsPath = environment.pathOf(parameters.islandsFileName);
    const std::optional<IslandIntegers> integers = readIslandIntegers(islandsPath);
    IslandList islands;
    if (integers) {
        if (const auto problem = islandListProblem(*integers, genome.length()))
            throw Failure("The islands file " + parameters.islandsFileName + " cannot be used: " + *problem + ".");
        islands = makeIslandList(integers->integers, genome.length());
    }
    const long long backgroundLength = genome.length() - totalIslandLength(islands);
    if (someIslandIsScanned(islands, parameters.windowSize) && backgroundLength < parameters.windowSize + 2LL)
        throw Failure("The background outside the islands of " + parameters.islandsFileName + " holds " +
                             std::to_string(backgroundLength) + " letters, too few for sample windows of " +
                             std::to_string(parameters.windowSize) + " (at least " +
                             std::to_string(parameters.windowSize + 2LL) + " are needed).");

    deleteOldResult(environment, refinementResultFileName(parameters.measure));
    buildDictionary(dictionary, parameters.kmerLength);
    if (!integers)  // the counting pass and the reading pass each say so
        for (int pass = 0; pass < 2; ++pass)
            console.err << "Unable to open " << parameters.islandsFileName << '\n' << std::flush;

    const std::string background = buildBackgroundSequence(genome, islands);
    RefinementScan scan(environment, dictionary, parameters, genome, islands, background);
    scan.run();
}

}  // namespace tarnevo
