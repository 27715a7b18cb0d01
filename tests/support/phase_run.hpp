// One run of one of the dialogue's phases in a scratch directory, with string
// streams for the console and a fixed clock, as the phase tests drive it.
#pragma once

#include <cstdint>
#include <optional>
#include <sstream>

#include "dialogue/environment.hpp"
#include "core/failure.hpp"
#include "composition/kmer_dictionary.hpp"
#include "dialogue/dialogue_phases.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo::testing_support {

// The seed every phase test runs with.
inline constexpr std::uint32_t clockSeconds = 12345;

struct PhaseRun {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    Console console{in, out, err};
    ScratchDirectory scratch;
    Environment environment{console, [] { return clockSeconds; }, scratch.path()};
    KmerDictionary dictionary;

    // The exit status the run asked for, or nothing when the phase returned
    // and the session goes on. A first phase that ends the session (returns
    // false) asks for status 0.
    std::optional<int> run(const FirstPhaseParameters& parameters)
    {
        return ended([&]() -> std::optional<int> {
            if (!runFirstPhase(environment, dictionary, parameters)) return 0;
            return std::nullopt;
        });
    }
    std::optional<int> run(const RefinementParameters& parameters)
    {
        return ended([&]() -> std::optional<int> {
            runRefinement(environment, dictionary, parameters);
            return std::nullopt;
        });
    }
    bool profileFilesLeft() const { return scratch.exists("freqOutgp") || scratch.exists("freqOther"); }

private:
    // A failure's message goes to the error stream, as main writes it.
    template <typename Phase>
    std::optional<int> ended(Phase phase)
    {
        try {
            return phase();
        } catch (const Failure& failure) {
            if (*failure.what() != '\0') err << failure.what() << '\n';
            return failure.status();
        }
    }
};

}  // namespace tarnevo::testing_support
