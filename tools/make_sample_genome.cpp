// make_sample_genome: writes a synthetic genome with planted genomic islands, so
// that a run of tarnevo can be checked against islands whose places are known.
//
// The background comes from an order-3 Markov chain whose transition table is
// drawn once from the seed: every base is about equally likely overall (GC near
// 50%), but each three-letter context prefers some next bases over others, as
// real bacterial chromosomes do. Each island has a chain of its own, drawn from
// the same seed, with a strongly shifted GC content and much more skewed
// transitions, so its four-letter words differ clearly from the background.
//
// The genome is written as plain sequence lines (lower-case a, c, g, t, a fixed
// number per line, no title line) and the islands as one line each: start TAB
// end, 0-based, the end exclusive. The same options always give the same bytes:
// only std::mt19937's raw output is used, never a library distribution, whose
// results may differ between standard libraries.
//
//   make_sample_genome [--length N] [--seed S] [--islands COUNT]
//                      [--line-width W] [--out PATH] [--islands-file PATH]

#include <array>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view bases = "acgt";
constexpr int contextCount = 64;  // 4^3 contexts of an order-3 chain

struct Options {
    long long length = 300000;
    std::uint32_t seed = 20240917;
    int islandCount = 3;
    int lineWidth = 60;
    std::string out = "sample-genome.txt";
    std::string islandsFile = "planted-islands.txt";
};

// Where an island goes, as a fraction of the genome length, how long it is, and
// the GC content its chain is drawn around.
struct IslandPlan {
    double startFraction;
    long long length;
    double gcContent;
};

constexpr std::array<IslandPlan, 3> islandPlans{{
    {0.17, 15000, 0.34},  // AT-rich, as many horizontally acquired islands are
    {0.47, 30000, 0.66},  // GC-rich
    {0.77, 12000, 0.36},
}};

struct Island {
    long long start = 0;  // first letter
    long long end = 0;    // one past the last letter
    int chain = 0;        // index into the chains; 0 is the background
};

// A uniform number in [0, 1) from 32 raw bits of the generator.
double uniform(std::mt19937& random) { return random() / 4294967296.0; }

// Order-3 Markov chain: for each context (the last three letters, two bits each)
// the cumulative probabilities of the next base a, c, g, t.
class MarkovChain {
public:
    // Each transition weight is the base's share of the target GC content times
    // a random factor in [1 - skew, 1 + skew].
    MarkovChain(std::mt19937& random, double gcContent, double skew)
    {
        const std::array<double, 4> share{(1 - gcContent) / 2, gcContent / 2, gcContent / 2,
                                          (1 - gcContent) / 2};
        for (auto& row : cumulative_) {
            std::array<double, 4> weight{};
            double total = 0;
            for (int base = 0; base < 4; ++base) {
                weight[base] = share[base] * (1 - skew + 2 * skew * uniform(random));
                total += weight[base];
            }
            double sum = 0;
            for (int base = 0; base < 4; ++base) {
                sum += weight[base] / total;
                row[base] = sum;
            }
            row[3] = 1.0;
        }
    }

    int next(int context, std::mt19937& random) const
    {
        const double draw = uniform(random);
        const auto& row = cumulative_[context];
        int base = 0;
        while (base < 3 && draw >= row[base]) ++base;
        return base;
    }

private:
    std::array<std::array<double, 4>, contextCount> cumulative_{};
};

std::vector<Island> placeIslands(const Options& options)
{
    std::vector<Island> islands;
    for (int i = 0; i < options.islandCount; ++i) {
        const IslandPlan& plan = islandPlans[i];
        // Starts on a round thousand so the coordinates are easy to read.
        const long long start =
            static_cast<long long>(plan.startFraction * static_cast<double>(options.length) / 1000) * 1000;
        islands.push_back({start, start + plan.length, i + 1});
    }
    return islands;
}

std::string generateGenome(const Options& options, const std::vector<Island>& islands)
{
    std::mt19937 random(options.seed);
    std::vector<MarkovChain> chains;
    chains.emplace_back(random, 0.50, 0.45);
    for (const Island& island : islands)
        chains.emplace_back(random, islandPlans[island.chain - 1].gcContent, 0.9);

    std::string genome;
    genome.reserve(static_cast<std::size_t>(options.length));
    int context = static_cast<int>(random() % contextCount);
    std::size_t nextIsland = 0;
    for (long long position = 0; position < options.length; ++position) {
        while (nextIsland < islands.size() && position >= islands[nextIsland].end) ++nextIsland;
        const bool inIsland = nextIsland < islands.size() && position >= islands[nextIsland].start;
        const MarkovChain& chain = chains[inIsland ? islands[nextIsland].chain : 0];
        const int base = chain.next(context, random);
        genome.push_back(bases[base]);
        context = (context * 4 + base) % contextCount;
    }
    return genome;
}

bool writeGenome(const std::string& path, const std::string& genome, int lineWidth)
{
    std::ofstream out(path, std::ios::binary);
    for (std::size_t at = 0; at < genome.size(); at += static_cast<std::size_t>(lineWidth))
        out << std::string_view(genome).substr(at, static_cast<std::size_t>(lineWidth)) << '\n';
    return static_cast<bool>(out);
}

bool writeIslands(const std::string& path, const std::vector<Island>& islands)
{
    std::ofstream out(path, std::ios::binary);
    for (const Island& island : islands) out << island.start << '\t' << island.end << '\n';
    return static_cast<bool>(out);
}

template <typename Number>
bool parseNumber(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

void printUsage()
{
    std::cerr << "usage: make_sample_genome [--length N] [--seed S] [--islands 0..3]\n"
                 "                          [--line-width W] [--out PATH] [--islands-file PATH]\n";
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc) return false;
        const std::string_view value = argv[++i];
        bool ok = true;
        if (name == "--length") ok = parseNumber(value, options.length);
        else if (name == "--seed") ok = parseNumber(value, options.seed);
        else if (name == "--islands") ok = parseNumber(value, options.islandCount);
        else if (name == "--line-width") ok = parseNumber(value, options.lineWidth);
        else if (name == "--out") options.out = value;
        else if (name == "--islands-file") options.islandsFile = value;
        else ok = false;
        if (!ok) return false;
    }
    return options.length > 0 && options.lineWidth > 0 && options.islandCount >= 0 &&
           options.islandCount <= static_cast<int>(islandPlans.size());
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        printUsage();
        return 2;
    }
    const std::vector<Island> islands = placeIslands(options);
    long long previousEnd = 0;
    for (const Island& island : islands) {
        if (island.start < previousEnd || island.end > options.length) {
            std::cerr << "make_sample_genome: a genome of " << options.length
                      << " letters is too short for its islands; use --islands 0 or a longer --length\n";
            return 2;
        }
        previousEnd = island.end;
    }
    const std::string genome = generateGenome(options, islands);
    if (!writeGenome(options.out, genome, options.lineWidth)) {
        std::cerr << "make_sample_genome: cannot write " << options.out << '\n';
        return 1;
    }
    if (!writeIslands(options.islandsFile, islands)) {
        std::cerr << "make_sample_genome: cannot write " << options.islandsFile << '\n';
        return 1;
    }
    return 0;
}
