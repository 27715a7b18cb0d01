// What a scan reports and what its hand-off is given, recorded window by
// window, and the scans run both ways (profiles in memory, or through the
// profile files in a scratch directory) so that tests can compare them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "composition/kmer_dictionary.hpp"
#include "dialogue/environment.hpp"
#include "dialogue/file_hand_off.hpp"
#include "formats/scan_result_file.hpp"
#include "scan/first_phase.hpp"
#include "scan/profile_hand_off.hpp"
#include "scan/refinement.hpp"
#include "scan/window_scanner.hpp"
#include "support/reference_scan.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo::testing_support {

// Every call of a scan's observer, in order.
class RecordingObserver final : public ScanObserver {
public:
    struct SizeStart {
        int size;
        long long windows;
        bool operator==(const SizeStart&) const = default;
    };
    std::vector<WindowOutcome> outcomes;
    std::vector<SizeStart> sizes;
    std::vector<std::string> notices;

    void sizeStarted(int size, long long windows) override { sizes.push_back({size, windows}); }
    void windowJudged(const WindowOutcome& outcome) override { outcomes.push_back(outcome); }
    void notice(const std::string& line) override { notices.push_back(line); }
};

// One window as a hand-off was asked for it, with the profiles it handed over.
struct HandedWindow {
    int start = 0;
    int size = 0;
    std::vector<int> sampleStarts;
    std::vector<double> windowProfile;
    std::vector<double> sampleProfiles;
};

// Passes every call on to the hand-off it wraps and keeps what went through.
// It runs alone, so the windows it records are in scan order.
class RecordingHandOff final : public ProfileHandOff {
public:
    explicit RecordingHandOff(ProfileHandOff& inner) : inner_(inner) {}
    std::vector<HandedWindow> windows;

    void handOver(const HandOffWindow& window, WindowWork& work) override
    {
        inner_.handOver(window, work);
        windows.push_back({window.start,
                           window.size,
                           {window.sampleStarts.begin(), window.sampleStarts.end()},
                           work.windowProfile,
                           work.sampleProfiles});
    }
    bool isConcurrent() const override { return false; }
    void windowDone() override { inner_.windowDone(); }
    void sizeDone() override { inner_.sizeDone(); }
    void phaseDone() override { inner_.phaseDone(); }

private:
    ProfileHandOff& inner_;
};

// The lines the dialogue writes to a result file for these outcomes.
inline std::string resultFileBytes(const std::vector<WindowOutcome>& outcomes)
{
    std::string bytes;
    for (const WindowOutcome& outcome : outcomes)
        if (outcome.significant())
            bytes +=
                formatScanLine({outcome.window.size, outcome.window.centre, outcome.result.probability});
    return bytes;
}

// The same windows in the same order with bit-for-bit the same t and P.
inline void expectSameOutcomes(const std::vector<WindowOutcome>& actual,
                               const std::vector<WindowOutcome>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const ProbingWindow& a = actual[i].window;
        const ProbingWindow& e = expected[i].window;
        SCOPED_TRACE(testing::Message() << "window " << i << " at " << e.start << ", size " << e.size);
        ASSERT_EQ(a.record, e.record);
        ASSERT_EQ(a.start, e.start);
        ASSERT_EQ(a.localStart, e.localStart);
        ASSERT_EQ(a.size, e.size);
        ASSERT_EQ(a.centre, e.centre);
        ASSERT_EQ(actual[i].result.t, expected[i].result.t);
        ASSERT_EQ(actual[i].result.probability, expected[i].result.probability);
    }
    EXPECT_EQ(resultFileBytes(actual), resultFileBytes(expected));
}

// Checks every recorded window against the reference model: the profiles the
// hand-off gave are those of the letters at the starts it was given (the
// window in probeLetters, its samples in sampleLetters), and the outcome is
// the reference test of those profiles by the measure's distance.
inline void expectJudgedAsReference(const std::vector<HandedWindow>& handed,
                                    const std::vector<WindowOutcome>& outcomes,
                                    const std::string& probeLetters, const std::string& sampleLetters,
                                    int kmerLength, int measure)
{
    ASSERT_EQ(handed.size(), outcomes.size());
    const bool markov = measure >= 4;
    for (std::size_t i = 0; i < handed.size(); ++i) {
        const HandedWindow& window = handed[i];
        SCOPED_TRACE(testing::Message()
                     << "window " << i << " at " << window.start << ", size " << window.size);
        ASSERT_EQ(window.start, outcomes[i].window.start);
        const std::vector<double> profile =
            referenceProfile(probeLetters, window.start, window.size, kmerLength, markov);
        ASSERT_EQ(window.windowProfile, profile);
        std::vector<std::vector<double>> samples;
        for (std::size_t j = 0; j < window.sampleStarts.size(); ++j) {
            samples.push_back(
                referenceProfile(sampleLetters, window.sampleStarts[j], window.size, kmerLength, markov));
            ASSERT_TRUE(
                std::equal(samples.back().begin(), samples.back().end(),
                           window.sampleProfiles.begin() + static_cast<std::ptrdiff_t>(j * profile.size())))
                << "sample " << j << " at " << window.sampleStarts[j];
        }
        const ReferenceTest expected = referenceWindowTest(profile, samples, measure);
        const TTestResult& result = outcomes[i].result;
        EXPECT_NEAR(result.t, expected.t, 1e-9 * std::fabs(expected.t) + 1e-12);
        EXPECT_NEAR(result.probability, expected.probability, 1e-9 * expected.probability + 1e-15);
    }
}

// A scan whose profiles go through the profile files, as the dialogue's do, in
// a scratch directory of its own with a console of string streams.
struct FileScan {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    Console console{in, out, err};
    ScratchDirectory scratch;
    Environment environment{console, [] { return std::uint32_t{0}; }, scratch.path()};
    KmerDictionary dictionary;
    RecordingObserver observer;

    std::vector<WindowOutcome> firstPhase(const ScanSequence& genome, const FirstPhaseParameters& parameters,
                                          std::uint32_t seed)
    {
        buildDictionary(dictionary, parameters.kmerLength);
        FileHandOff handOff(environment, dictionary, parameters.measure, ScanPhase::first);
        scanFirstPhase(genome, parameters, seed, 1, handOff, observer);
        return observer.outcomes;
    }
    std::vector<WindowOutcome> refinement(const ScanSequence& genome, const std::vector<IslandList>& islands,
                                          const RefinementParameters& parameters, std::uint32_t seed)
    {
        buildDictionary(dictionary, parameters.kmerLength);
        FileHandOff handOff(environment, dictionary, parameters.measure, ScanPhase::refinement);
        scanRefinement(genome, islands, parameters, seed, 1, handOff, observer);
        return observer.outcomes;
    }
};

inline std::vector<WindowOutcome> firstPhaseInMemory(const ScanSequence& genome,
                                                     const FirstPhaseParameters& parameters,
                                                     std::uint32_t seed, int threads = 1)
{
    MemoryHandOff handOff(parameters.measure);
    RecordingObserver observer;
    scanFirstPhase(genome, parameters, seed, threads, handOff, observer);
    return observer.outcomes;
}

inline std::vector<WindowOutcome> refinementInMemory(const ScanSequence& genome,
                                                     const std::vector<IslandList>& islands,
                                                     const RefinementParameters& parameters,
                                                     std::uint32_t seed, int threads = 1)
{
    MemoryHandOff handOff(parameters.measure);
    RecordingObserver observer;
    scanRefinement(genome, islands, parameters, seed, threads, handOff, observer);
    return observer.outcomes;
}

}  // namespace tarnevo::testing_support
