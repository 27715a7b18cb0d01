// A genome's whole analysis as one call: its records in, its results model
// out. The scans (the run's seed and each replicate's), their island calling,
// the consensus of the replicates, the evidence (RNA genes, repeats, mobility
// genes, relatives), the calls by the island score and the numbering of the
// islands all happen here, in this order; the front end turns its options
// into the request and the results into files. The analysis never prints: it
// tells an observer how it goes and what it met, and throws the facts it
// cannot go on with (a Failure, or the scan's BackgroundTooShort and
// NumericalFailure, for the front end to word).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "evidence/island_evidence.hpp"
#include "evidence/island_score.hpp"
#include "evidence/mobility_genes.hpp"
#include "evidence/relatives.hpp"
#include "formats/sequence_file.hpp"
#include "islands/genome_scan.hpp"
#include "results/genome_results.hpp"
#include "results/provenance.hpp"

namespace tarnevo {

// Islands given to the refinement instead of the first phase's, per record in
// its letters, and the file they came from for the provenance.
struct GivenIslands {
    std::vector<IslandList> islands;
    InputFileRecord input;
};

// A relative read for the comparison, and its file for the provenance.
struct RelativeInput {
    NamedRelative relative;
    InputFileRecord input;
};

struct GenomeAnalysisRequest {
    std::string name;                         // the genome's name in its results
    // The scans: the first seed is the run's own, the others its replicates'.
    std::vector<std::uint32_t> seeds;
    // What each scan is asked for; the analysis gives it the records' letters
    // and lengths and the islands given.
    GenomeScanRequest scan;
    // Read when the scan starts (on its thread), so that its failure comes
    // in the scan's place; empty: the first phase runs.
    std::function<GivenIslands()> givenIslands;
    EvidenceOptions evidence;
    CallingRule calling = CallingRule::evidence;
    // The relatives, each read in turn while the scan runs; none for 0.
    std::size_t relativeCount = 0;
    std::function<RelativeInput(std::size_t)> readRelative;
    RelativeSettings relatives;
    ComparativeSettings comparative;
    // The known islands to draw beside the calls (of every genome of the
    // run) and their file as given; empty for none.
    std::string knownFile;
    std::vector<KnownIsland> known;
    // The settings as the results keep them, and how the results are made
    // (the analysis adds the tools and the relatives' files).
    RunSettings settings;
    Provenance provenance;
};

// What the analysis tells beside the scans' own news; every call comes from
// the thread that called analyseGenome, except those of GenomeScanObserver
// (from the scan's thread).
class GenomeAnalysisObserver : public GenomeScanObserver {
public:
    // Lines of the known islands' file name no record of the genome (each
    // name once, in the file's order); anyKept: some line is the genome's.
    virtual void knownIslandsLeftOut(const std::vector<std::string>& /*records*/, bool /*anyKept*/) {}
    // A replicon one phase could not judge, first met in scan `scan` of `scans`.
    virtual void repliconUnjudged(const UnjudgedReplicon& /*left*/, std::size_t /*scan*/, std::size_t /*scans*/) {}
    // A line of an evidence tool's for the user: a program missing or
    // failed, records skipped, lines passed over.
    virtual void evidenceNotice(const std::string& /*line*/) {}
    // Calls by the island score were asked for, but the mobility genes were
    // not searched: the candidates stay called as composition calls them.
    virtual void scoreCallingUnavailable() {}
};

struct GenomeAnalysis {
    GenomeResults results;  // numbered, with the evidence; seconds and folderFiles are the front end's
    GenomeScan scan;        // the run's own scan, in letters, for the dialogue's files of each record
};

// The analysis of a genome whose records (in file order) the request
// describes. Throws Failure, BackgroundTooShort or NumericalFailure (see
// scanGenome) when the genome cannot be analysed.
GenomeAnalysis analyseGenome(const std::vector<SequenceRecord>& records, const GenomeAnalysisRequest& request,
                             const MobilityModels& mobility, GenomeAnalysisObserver& observer);

// The record among the results: its name, written length, G+C and G+C track.
RecordResult recordResultOf(const SequenceRecord& record);

// One phase's significant windows and islands of one record (letters, as the
// scan or a session's files give them; the windows' P-values as the files
// give them back) among the results: the windows in letters (writtenResults
// gives their written positions), the islands in written positions. Islands
// that clamping to the record leaves empty are left out.
void addRecordPhase(GenomeResults& results, const SequenceRecord& record, ScanPhase phase,
                    const RecordPhase& found);

}  // namespace tarnevo
