#include "scan/refinement.hpp"

#include <algorithm>
#include <cassert>
#include <memory>

#include "core/parallel_for.hpp"
#include "scan/random_below.hpp"

namespace tarnevo {

BackgroundTooShort::BackgroundTooShort(int windowSize, int longestStretch)
    : std::runtime_error("no background stretch of " + std::to_string(windowSize + 2) + " letters in one record"),
      windowSize_(windowSize),
      longestStretch_(longestStretch)
{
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

long long refinementWindowCount(const std::vector<IslandList>& islands, int windowSize, int windowStep)
{
    long long windows = 0;
    for (const IslandList& list : islands)
        for (const Island& island : list)
            windows += static_cast<long long>(refinementWindowStarts(island, windowSize, windowStep).size());
    return windows;
}

namespace {

struct Background {
    std::unique_ptr<char[]> storage;
    std::string_view letters;  // in storage
    std::vector<int> recordLengths;
};

// The background of every record back to back. The pieces between islands are
// copied straight into place, by the threads side by side: each copies one
// share of the background, whose pages the system then gives it.
Background buildBackground(const ScanSequence& genome, const std::vector<IslandList>& islands, int threads)
{
    struct Piece {
        std::size_t from, to, length;  // in the genome, in the background
    };
    std::vector<Piece> pieces;
    Background background;
    std::size_t total = 0;
    for (int record = 0; record < genome.recordCount(); ++record) {
        const auto start = static_cast<std::size_t>(genome.recordStart(record));
        const auto end = start + static_cast<std::size_t>(genome.recordLength(record));
        const std::size_t before = total;
        std::size_t kept = start;  // first letter not yet looked at
        const auto keep = [&](std::size_t until) {
            if (until > kept) pieces.push_back({kept, total, until - kept});
            total += until > kept ? until - kept : 0;
        };
        for (const Island& island : islands[static_cast<std::size_t>(record)]) {
            keep(start + static_cast<std::size_t>(island.start));
            kept = start + static_cast<std::size_t>(island.end);
        }
        keep(end);
        background.recordLengths.push_back(static_cast<int>(total - before));
    }
    background.storage = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(total, 1));
    char* const to = background.storage.get();
    const std::string_view from = genome.letters();
    const auto copyShare = [&](std::size_t part, std::size_t parts) {
        const std::size_t first = total * part / parts, last = total * (part + 1) / parts;
        for (const Piece& piece : pieces) {
            const std::size_t begin = std::max(first, piece.to), end = std::min(last, piece.to + piece.length);
            if (begin < end) std::copy_n(from.data() + piece.from + (begin - piece.to), end - begin, to + begin);
        }
    };
    // A share of at least 1 MB a thread: below that a thread costs more than it copies.
    const std::size_t parts = std::clamp<std::size_t>(total >> 20, 1, static_cast<std::size_t>(std::max(threads, 1)));
    parallelFor(parts, static_cast<int>(parts), [&](std::size_t part, int) { copyShare(part, parts); });
    background.letters = std::string_view(to, total);
    return background;
}

}  // namespace

RefinementSummary scanRefinement(const ScanSequence& genome, const std::vector<IslandList>& islands,
                                 const RefinementParameters& parameters, std::uint32_t seed, int threads,
                                 ProfileHandOff& handOff, ScanObserver& observer,
                                 const std::optional<Calibration>& calibration)
{
    assert(islands.size() == static_cast<std::size_t>(genome.recordCount()));
    const int size = parameters.windowSize;
    const Background background = buildBackground(genome, islands, threads);
    const ScanSequence backgroundSequence(background.letters, background.recordLengths);
    // The genome's checkpoints pay off only when the windows inside the islands
    // count more letters than building them does; otherwise each window is
    // counted letter by letter (the same counts either way).
    const long long probeWindows = refinementWindowCount(islands, size, parameters.windowStep);
    const long long probeLetters = probeWindows * size;
    const bool probesPayForTable = probeLetters > 4LL * genome.length();
    // The refinement holds the genome, its background and their tables at once,
    // and judges far fewer windows than the first phase: its tables keep to a
    // byte a letter (a sparser spacing at k = 3 to 5), so that its peak memory
    // stays within the first phase's.
    const KmerCountIndex genomeIndex(genome.letters(), parameters.kmerLength,
                                     probesPayForTable ? genome.letters().size() : 1, threads);
    const KmerCountIndex backgroundIndex(background.letters, parameters.kmerLength, background.letters.size(),
                                         threads);
    const SamplePlacement placement(backgroundSequence, size);
    const ScanSettings settings{parameters.kmerLength, parameters.sampleCount, parameters.measure, threads};
    WindowScanner scanner(genomeIndex, backgroundIndex, settings, handOff, observer);
    std::optional<Inflation> inflation;
    if (calibration && placement.anyStart() && probeWindows > 0) {
        std::mt19937 nullDraws = nullGenerator(seed, NullStream::refinement, size);
        inflation = measureInflation(backgroundSequence, backgroundIndex, size, settings, *calibration, nullDraws,
                                     handOff);
        scanner.judgeBy(*inflation);
        observer.inflationMeasured(size, *inflation);
    }
    SampleGenerator generator;
    generator.seed(seed);
    // Up to largestSingleDrawRange the sample starts lie on a grid of at most
    // 32,768 points, and their profiles recur.
    if (parameters.sampleCount > 0 && placement.anyStart() && placement.range() <= largestSingleDrawRange)
        scanner.cacheSamples(placement.range());

    for (int record = 0; record < genome.recordCount(); ++record) {
        const int offset = genome.recordStart(record);
        for (const Island& island : islands[static_cast<std::size_t>(record)])
            for (const int local : refinementWindowStarts(island, size, parameters.windowStep)) {
                const std::span<int> starts =
                    scanner.queue({record, offset + local, local, size, local + size / 2.0});
                if (!starts.empty() && !placement.anyStart())
                    throw BackgroundTooShort(size, backgroundSequence.longestRecord());
                // Background samples never overlap the window: the background holds no island letter.
                for (int& start : starts) {
                    int r = 0;
                    do {
                        r = generator.randomBelow(placement.range());
                    } while (!placement.takes(r));
                    start = r;
                }
            }
    }
    scanner.finish();
    handOff.phaseDone();
    return {scanner.windowsJudged(), static_cast<long long>(background.letters.size()), inflation};
}

}  // namespace tarnevo
