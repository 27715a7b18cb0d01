// The console dialogue: the measure and phase menus, the prompts for each
// phase's parameters, the cut-off loop of island calling and the question that
// starts the refinement after a first phase. It is the program's only driver;
// the work itself is reached through DialogueOperations, so that main can wire
// the real scans and island calling and the tests a recorder.
#pragma once

#include <string>

#include "dialogue/environment.hpp"
#include "scan/scan_parameters.hpp"

namespace tarnevo {

// What the dialogue drives, each call run to completion before the next prompt.
// The dialogue looks at no result of any of them.
class DialogueOperations {
public:
    virtual ~DialogueOperations() = default;
    // Island-I: every window size from parameters.windowSize up, over the whole genome.
    // Returns false when the session ends there, with status 0 (a genome not
    // longer than the initial window).
    virtual bool runFirstPhase(const FirstPhaseParameters& parameters) = 0;
    // Keeps the first-phase windows at or under cutOffPValue and merges them into
    // islands of at least overlapWindowCount windows, rewriting islandsFileName.
    virtual void callFirstPhaseIslands(int overlapWindowCount, double cutOffPValue,
                                       const std::string& scanFileName, const std::string& islandsFileName) = 0;
    // Island-II: one fixed window size inside every island of parameters.islandsFileName.
    virtual void runRefinement(const RefinementParameters& parameters) = 0;
    // Island calling on the refinement scan result, rewriting islandsFileName.
    virtual void callRefinementIslands(double cutOffPValue, const std::string& scanFileName,
                                       const std::string& islandsFileName) = 0;
};

// Runs one whole session on console: at most one first phase and one refinement.
// Returns 0 at the end of every path, early stops (a wrong menu choice, the
// refinement declined or answered wrongly) included. An answer that cannot be
// read (not a number of the asked kind, or the input ends) is reported on one
// line of console.err and ends the run with a Failure of status 1; when
// console.inputIsTerminal, a number prompt is first asked again, up to three
// times (answers.hpp says how an answer is read).
int runDialogue(Console& console, DialogueOperations& operations);

}  // namespace tarnevo
