// The operations the dialogue drives, wired to the real scans and island
// calling. It owns the program-wide k-mer dictionary: the first scan of a run
// builds it and a refinement after it finds every word in place.
#pragma once

#include "dialogue/environment.hpp"
#include "composition/kmer_dictionary.hpp"
#include "dialogue/dialogue.hpp"
#include "dialogue/dialogue_phases.hpp"

namespace tarnevo {

class ScanOperations : public DialogueOperations {
public:
    explicit ScanOperations(Environment environment) : environment_(std::move(environment)) {}

    bool runFirstPhase(const FirstPhaseParameters& parameters) override;
    void callFirstPhaseIslands(int overlapWindowCount, double cutOffPValue, const std::string& scanFileName,
                               const std::string& islandsFileName) override;
    void runRefinement(const RefinementParameters& parameters) override;
    void callRefinementIslands(double cutOffPValue, const std::string& scanFileName,
                               const std::string& islandsFileName) override;

private:
    Environment environment_;
    KmerDictionary dictionary_;
    SessionGenome genome_;  // what the first phase read, for a refinement right after it
};

}  // namespace tarnevo
