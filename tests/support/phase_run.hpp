// One run of a scan phase in a scratch directory, with string streams for the
// console and a fixed clock, as the phase tests drive it.
#pragma once

#include <cstdint>
#include <optional>
#include <sstream>

#include "core/environment.hpp"
#include "core/failure.hpp"
#include "composition/kmer_dictionary.hpp"
#include "scan/first_phase.hpp"
#include "scan/refinement.hpp"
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

    // The exit status the run asked for, or nothing when the phase returned.
    std::optional<int> run(const FirstPhaseParameters& parameters)
    {
        return ended([&] { runFirstPhase(environment, dictionary, parameters); });
    }
    std::optional<int> run(const RefinementParameters& parameters)
    {
        return ended([&] { runRefinement(environment, dictionary, parameters); });
    }
    bool profileFilesLeft() const { return scratch.exists("freqOutgp") || scratch.exists("freqOther"); }

private:
    // A failure's message goes to the error stream, as main writes it.
    template <typename Phase>
    std::optional<int> ended(Phase phase)
    {
        try {
            phase();
        } catch (const Failure& failure) {
            if (*failure.what() != '\0') err << failure.what() << '\n';
            return failure.status();
        }
        return std::nullopt;
    }
};

}  // namespace tarnevo::testing_support
