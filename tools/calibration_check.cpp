// calibration_check: measures what --calibrate and --fdr do to `tarnevo run`.
//
// On genomes without islands (independent uniform letters, and an order-3
// Markov chain like the sample genome's background) every recorded window is a
// false positive, so the fraction of tested windows recorded at P <= 0.1 and
// P <= 0.01 should be near 5 % and 0.5 % (only windows with t >= 0 are
// recorded, half of the two-sided level). On the sample genome with planted
// islands the islands must still be found. For measures 1 and 4 and b 10 and
// 30 it runs each genome through the whole of `tarnevo run` (runGenome) three
// times: plain, with --calibrate, and with --calibrate --fdr 0.05, and prints
// one table line per run. Then the spread of lambda over seeds for several
// numbers of null windows, and the extra time of a calibrated run of 5 Mbp at
// the default parameters.
//
//   calibration_check [--length N] [--time-length N] [--threads T]
//                     [--sample-genome PATH --planted PATH] [--scratch DIR]
//
// Everything is generated from fixed seeds, so two runs print the same
// figures apart from the times.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/genome_run.hpp"
#include "cli/progress.hpp"
#include "composition/kmer_count_index.hpp"
#include "core/failure.hpp"
#include "scan/null_windows.hpp"
#include "scan/profile_hand_off.hpp"

namespace {

using namespace tarnevo;

struct Options {
    long long length = 3'000'000;
    long long timeLength = 5'000'000;
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::filesystem::path sampleGenome = "data/sample-genome.txt";
    std::filesystem::path planted = "data/planted-islands.txt";
    std::filesystem::path scratch = std::filesystem::temp_directory_path() / "tarnevo-calibration-check";
};

// Independent, equally likely letters from 2 bits of each raw draw.
std::string uniformLetters(long long length, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::string letters;
    letters.reserve(static_cast<std::size_t>(length));
    while (static_cast<long long>(letters.size()) < length) {
        std::uint32_t bits = random();
        for (int i = 0; i < 16 && static_cast<long long>(letters.size()) < length; ++i, bits >>= 2)
            letters += "acgt"[bits & 3u];
    }
    return letters;
}

// An order-3 Markov chain: for each of the 64 contexts, next-letter weights of
// 1/4 times a random factor in [0.55, 1.45], as the sample genome's background.
std::string markovLetters(long long length, std::uint32_t seed)
{
    std::mt19937 random(seed);
    const auto uniform = [&random] { return random() / 4294967296.0; };
    std::vector<std::array<double, 4>> cumulative(64);
    for (auto& row : cumulative) {
        double total = 0;
        for (double& weight : row) total += (weight = 0.25 * (1 + 0.45 * (2 * uniform() - 1)));
        double running = 0;
        for (double& weight : row) weight = (running += weight / total);
    }
    std::string letters;
    letters.reserve(static_cast<std::size_t>(length));
    unsigned context = 0;
    for (long long i = 0; i < length; ++i) {
        const double u = uniform();
        unsigned base = 0;
        while (base < 3 && u >= cumulative[context][base]) ++base;
        letters += "acgt"[base];
        context = ((context << 2) | base) & 63u;
    }
    return letters;
}

void writeFasta(const std::filesystem::path& path, const std::string& name, const std::string& letters)
{
    std::ofstream out(path);
    out << '>' << name << '\n';
    for (std::size_t i = 0; i < letters.size(); i += 60) out << letters.substr(i, 60) << '\n';
    if (!out) throw Failure(path.string() + ": cannot be written");
}

std::string readPlain(const std::filesystem::path& path)
{
    std::ifstream in(path);
    if (!in) throw Failure(path.string() + ": cannot be opened (give --sample-genome)");
    std::string letters, line;
    while (std::getline(in, line))
        for (char c : line)
            if (!std::isspace(static_cast<unsigned char>(c))) letters += c;
    return letters;
}

struct Interval {
    std::int64_t start, end;
};

std::vector<Interval> readPlanted(const std::filesystem::path& path)
{
    std::ifstream in(path);
    if (!in) throw Failure(path.string() + ": cannot be opened (give --planted)");
    std::vector<Interval> planted;
    for (Interval island{}; in >> island.start >> island.end;) planted.push_back(island);
    return planted;
}

struct Case {
    std::string genome;
    std::filesystem::path file;
    std::vector<Interval> planted;  // empty for the island-free genomes
};

struct Figures {
    long long tested = 0;
    long long atTenth = 0;
    long long atHundredth = 0;
    std::string lambdas;  // first-phase sizes, then the refinement
    int firstIslands = 0;
    int refinedIslands = 0;
    int plantedFound = 0;  // planted islands overlapped by a refined island
    int falseIslands = 0;  // refined islands overlapping no planted island
    double seconds = 0;
};

bool overlaps(const IslandResult& island, const Interval& planted)
{
    return island.start < planted.end && planted.start < island.end;
}

Figures runOnce(const Options& options, const Case& c, int measure, int b, bool calibrate, bool fdr)
{
    RunOptions run;
    run.first.measure = measure;
    run.first.sampleCount = b;
    run.threads = options.threads;
    run.quiet = true;
    run.outputFolder = options.scratch / "out";
    // The configurations it measures are those of genomic control: median
    // inflation, fixed cut-offs or Benjamini-Hochberg without extension, all
    // records pooled.
    run.calibration.reset();
    if (calibrate) run.calibration = Calibration{defaultNullWindows, NullModel::medianInflation};
    run.replicons = RepliconRule::pooled;
    run.extendPValue.reset();
    if (!fdr) {
        run.cutOffPValue = 0.0001;
        run.refineCutOffPValue = 0.01;
    }
    // The islands of one scan as it calls them: the figures measure the window test.
    run.evidence.enabled = false;
    run.replicates = 1;
    std::ostringstream silent;
    Progress progress(silent, Progress::Mode::quiet);
    const GenomeRun result = runGenome(run, c.file, 20240917, progress);

    Figures figures;
    figures.tested = result.firstWindowsJudged;
    figures.seconds = result.results.seconds;
    for (const WindowResult& window : result.results.windows) {
        if (window.phase != ScanPhase::first) continue;
        if (window.pValue <= 0.1) ++figures.atTenth;
        if (window.pValue <= 0.01) ++figures.atHundredth;
    }
    for (const InflationResult& inflation : result.results.inflations) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%.2f", figures.lambdas.empty() ? "" : " ", inflation.lambda);
        figures.lambdas += (inflation.phase == ScanPhase::refinement ? " r" : "") + std::string(text);
    }
    std::vector<bool> found(c.planted.size(), false);
    for (const IslandResult& island : result.results.islands) {
        if (island.phase == ScanPhase::first) {
            ++figures.firstIslands;
            continue;
        }
        ++figures.refinedIslands;
        bool onPlanted = false;
        for (std::size_t i = 0; i < c.planted.size(); ++i)
            if (overlaps(island, c.planted[i])) found[i] = onPlanted = true;
        if (!onPlanted) ++figures.falseIslands;
    }
    figures.plantedFound = static_cast<int>(std::count(found.begin(), found.end(), true));
    return figures;
}

double percent(long long part, long long whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

void printTable(const Options& options, const std::vector<Case>& cases)
{
    std::printf("| genome | measure | b | run | windows | %% at P<=0.1 | %% at P<=0.01 | lambda (first sizes, r = "
                "refinement) | first islands | refined islands | planted found | false refined | s |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Case& c : cases)
        for (const int measure : {1, 4})
            for (const int b : {10, 30}) {
                struct Run {
                    const char* name;
                    bool calibrate, fdr;
                };
                for (const Run run : {Run{"plain", false, false}, Run{"calibrate", true, false},
                                      Run{"calibrate+fdr0.05", true, true}}) {
                    const Figures f = runOnce(options, c, measure, b, run.calibrate, run.fdr);
                    const std::string planted =
                        c.planted.empty() ? "-" : std::to_string(f.plantedFound) + "/" + std::to_string(c.planted.size());
                    std::printf("| %s | %d | %d | %s | %lld | %.2f | %.2f | %s | %d | %d | %s | %d | %.1f |\n",
                                c.genome.c_str(), measure, b, run.name, f.tested, percent(f.atTenth, f.tested),
                                percent(f.atHundredth, f.tested), f.lambdas.empty() ? "-" : f.lambdas.c_str(),
                                f.firstIslands, f.refinedIslands, planted.c_str(), f.falseIslands, f.seconds);
                    std::fflush(stdout);
                }
            }
}

// The spread of lambda at window 5000 over 12 seeds for several numbers of
// null windows, on the island-free genome of uniform letters.
void printStability(const Options& options, const std::string& letters)
{
    std::printf("\n| null windows | measure | b | lambda mean | lambda sd | sd / mean | min | max |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    const ScanSequence sequence(letters);
    const KmerCountIndex index(letters, 4);
    for (const int measure : {1, 4})
        for (const int b : {10, 30})
            for (const int count : {250, 500, 1000, 2000}) {
                MemoryHandOff handOff(measure);
                std::vector<double> lambdas;
                for (std::uint32_t seed = 1; seed <= 12; ++seed) {
                    std::mt19937 draws = nullGenerator(seed, NullStream::firstPhase, 5000);
                    lambdas.push_back(measureInflation(sequence, index, 5000, {4, b, measure, options.threads},
                                                       Calibration{count, NullModel::medianInflation}, draws, handOff)
                                          .lambda);
                }
                double mean = 0, square = 0;
                for (double l : lambdas) mean += l / lambdas.size();
                for (double l : lambdas) square += (l - mean) * (l - mean) / (lambdas.size() - 1);
                const double sd = std::sqrt(square);
                std::printf("| %d | %d | %d | %.3f | %.3f | %.1f %% | %.3f | %.3f |\n", count, measure, b, mean, sd,
                            100 * sd / mean, *std::min_element(lambdas.begin(), lambdas.end()),
                            *std::max_element(lambdas.begin(), lambdas.end()));
                std::fflush(stdout);
            }
}

// A run at the default parameters (measure 4, b 30, window 5000, step 2500,
// increment 5000, refinement on) with and without --calibrate; the fastest of
// three each.
void printTime(const Options& options)
{
    const std::filesystem::path file = options.scratch / "time-uniform.fa";
    writeFasta(file, "time-uniform", uniformLetters(options.timeLength, 77));
    const Case c{"time-uniform", file, {}};
    double plain = 1e300, calibrated = 1e300;
    for (int i = 0; i < 3; ++i) {
        plain = std::min(plain, runOnce(options, c, 4, 30, false, false).seconds);
        calibrated = std::min(calibrated, runOnce(options, c, 4, 30, true, false).seconds);
    }
    std::printf("\nTime, %lld letters of uniform letters, default parameters, %d threads: plain %.2f s, "
                "--calibrate %.2f s, %+.0f %%\n",
                options.timeLength, options.threads, plain, calibrated, 100 * (calibrated / plain - 1));
}

long long number(const std::string& text, const char* option)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1)
        throw Failure(std::string(option) + " " + text + ": expected a positive whole number");
    return value;
}

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) throw Failure(option + ": a value is missing");
        const std::string value = argv[++i];
        if (option == "--length") options.length = number(value, "--length");
        else if (option == "--time-length") options.timeLength = number(value, "--time-length");
        else if (option == "--threads") options.threads = static_cast<int>(number(value, "--threads"));
        else if (option == "--sample-genome") options.sampleGenome = value;
        else if (option == "--planted") options.planted = value;
        else if (option == "--scratch") options.scratch = value;
        else throw Failure("unknown option " + option);
    }
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = parse(argc, argv);
        std::filesystem::create_directories(options.scratch);
        const std::string uniform = uniformLetters(options.length, 11);
        std::vector<Case> cases = {{"uniform", options.scratch / "uniform.fa", {}},
                                   {"markov3", options.scratch / "markov3.fa", {}},
                                   {"sample", options.scratch / "sample.fa", readPlanted(options.planted)}};
        writeFasta(cases[0].file, "uniform", uniform);
        writeFasta(cases[1].file, "markov3", markovLetters(options.length, 13));
        writeFasta(cases[2].file, "sample", readPlain(options.sampleGenome));
        printTable(options, cases);
        printStability(options, uniform);
        printTime(options);
        std::filesystem::remove_all(options.scratch);
    } catch (const std::exception& error) {
        std::cerr << "calibration_check: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
