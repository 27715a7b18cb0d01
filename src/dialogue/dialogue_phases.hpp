// The dialogue's two phases: its start-up checks worded at its prompts, the
// genome read from a plain-format file, the old result file deleted, the scan
// run with the profile files on one thread, and every significant window
// appended to the measure's result file as soon as it is judged, with the
// dialogue's progress lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "composition/genome_sequence.hpp"
#include "composition/kmer_dictionary.hpp"
#include "dialogue/environment.hpp"
#include "findings/scan_phase.hpp"
#include "scan/paired_t_test.hpp"
#include "scan/refinement.hpp"
#include "scan/scan_parameters.hpp"

namespace tarnevo {

// The genome a session has read. A refinement that follows the first phase in
// the same session, on the same file name, scans the letters the first phase
// read instead of opening the file again: a named pipe or a process
// substitution gives its bytes only once, and a second open would wait for a
// writer that never comes.
class SessionGenome {
public:
    // The genome of fileName for phase: the kept one when a first phase read
    // that name, otherwise read with loadGenome (below) and kept.
    const GenomeSequence& load(const Environment& environment, const std::string& fileName, ScanPhase phase);

private:
    std::string fileName_;
    std::optional<GenomeSequence> genome_;
};

// Island-I. Returns false when the genome is not longer than the initial
// window: "Check the Window size [Sugg: Minimize it]" has been said, and the
// session ends there with status 0. A phase that cannot start (a parameter out
// of range, a genome that cannot be opened) throws Failure before anything is
// deleted or written.
bool runFirstPhase(const Environment& environment, KmerDictionary& dictionary,
                   const FirstPhaseParameters& parameters, SessionGenome& genome);
bool runFirstPhase(const Environment& environment, KmerDictionary& dictionary,
                   const FirstPhaseParameters& parameters);

// Island-II on the islands file the parameters name; cannot-start cases as above.
void runRefinement(const Environment& environment, KmerDictionary& dictionary,
                   const RefinementParameters& parameters, SessionGenome& genome);
void runRefinement(const Environment& environment, KmerDictionary& dictionary,
                   const RefinementParameters& parameters);

// Loads the genome of a phase. When the file cannot be opened it prints "Cannot
// open sequence file" on standard output (with a line end in the first phase,
// without one in the refinement) and throws a Failure that says which file
// could not be opened and why.
GenomeSequence loadGenome(const Environment& environment, const std::string& fileName, ScanPhase phase);

// The first phase's length check: unless the genome is longer than the initial
// window, prints "Check the Window size [Sugg: Minimize it]\n" and returns false.
bool checkGenomeLength(Console& console, const GenomeSequence& genome, int initialWindowSize);

// The dialogue's wording of the first problem, as one line.
std::string describeProblem(const ParameterProblem& problem, bool refinement);

// The facts of the scan that stop a phase (BackgroundTooShort,
// NumericalFailure) are worded in wording/engine_facts, for both front ends.

}  // namespace tarnevo
