// Each island with its evidence: the tRNA, tmRNA and rRNA genes of its
// records (found by aragorn and barrnap when they are installed), the direct
// repeats at its edges, its edges placed on that evidence, its support across
// replicate scans and a confidence class drawn from all of these. This is the
// one step a run takes between calling its islands and writing them.
#pragma once

#include <string>
#include <vector>

#include "evidence/child_process.hpp"
#include "evidence/edge_placement.hpp"
#include "evidence/rna_batches.hpp"
#include "results/provenance.hpp"
#include "results/genome_results.hpp"
#include "formats/sequence_file.hpp"

namespace tarnevo {

struct EvidenceOptions {
    bool enabled = true;             // false: the islands stay as the scan called them
    bool searchTransferRna = true;   // tRNA and tmRNA genes by aragorn
    bool searchRibosomalRna = true;  // rRNA genes by barrnap
    std::string aragorn = "aragorn";  // program name (looked up on PATH) or path
    std::string barrnap = "barrnap";
    int threads = 1;  // the most threads of the tools running at once
    // The bounds of each run of aragorn, barrnap, prodigal or hmmsearch (--tool-timeout sets the time).
    ToolBounds tools;
    // Records longer than one chunk are searched in chunks side by side, and
    // shorter ones in batches of about a chunk's letters (evidence/rna_batches).
    // The rRNA chunks overlap by a margin on each side, so that each gene is
    // found with as much sequence around it as in the whole record; they are
    // larger, for each barrnap costs about 0.08 s of its own before it searches.
    std::int64_t aragornChunk = 500000;
    std::int64_t barrnapChunk = 2000000;
    // The RNA genes are searched only near the candidate islands, where their
    // evidence is used (rnaSearchStretches); false: over the whole genome,
    // while the scan runs.
    bool rnaNearIslands = true;
    EdgeSettings edges;
    // Mobility genes by prodigal and hmmsearch near the islands (mobility_genes.hpp).
    bool searchMobility = true;
    std::string prodigal = "prodigal";
    std::string hmmsearch = "hmmsearch";
    std::string mobilityHmm;  // the HMM file, gzip or plain; empty when none was found
    // Letters beside each island edge searched for mobility genes: the
    // flank in which the island score counts them (scoreMobilityFlank).
    std::int64_t mobilityFlank = 10000;
    std::int64_t mobilityChunk = 500000;  // the most letters of a stretch one prodigal run owns
};

// Support at or above this share of the scans keeps an island's class.
inline constexpr double steadySupport = 0.8;

// The confidence class of an island from its evidence: "rRNA" when it
// overlaps an rRNA gene; otherwise "high" with a direct repeat in a tRNA or
// tmRNA gene at its edges (the attachment sites), "medium" with a tRNA/tmRNA
// gene at an edge or a meaningful repeat, "low" on composition alone; one
// class lower (high to medium, medium to low) when fewer than steadySupport
// of several scans call it.
std::string confidenceClass(const IslandEvidence& evidence);

// The stretches of the records that each RNA search covers near the islands
// (rnaSearchStretches), in written positions, by record order, then start.
struct RnaStretches {
    std::vector<SearchStretch> transferRna;   // aragorn's
    std::vector<SearchStretch> ribosomalRna;  // barrnap's
};

// The structural RNA genes of a genome's records, and what was searched.
struct RnaGenes {
    // The stretches searched; with nearIslands false, the whole genome.
    bool nearIslands = false;
    RnaStretches stretches;
    GeneSearch transferRna = GeneSearch::off;
    GeneSearch ribosomalRna = GeneSearch::off;
    std::vector<RecordGene> genes;     // in their records' letters, by record order, then start
    std::vector<std::string> notices;  // warnings for the user: a program missing or failed, records skipped, lines passed over
    std::vector<ToolRecord> tools;     // each program whose genes are used, with its version, for the provenance
};

// The genes as the results hold them: in their records' letters, with their
// records' names, in the same order (the files give them written positions).
std::vector<RnaGeneResult> resultGenes(const std::vector<SequenceRecord>& records, const std::vector<RecordGene>& genes);

// The tRNA/tmRNA genes (by aragorn) and rRNA genes (by barrnap) of every
// record, each tool run on batches of records and chunks of long ones
// (evidence/rna_batches), the runs side by side with at most options.threads
// threads of the tools at once. It needs nothing of the scan, so a run may
// search while it scans. A program that is missing, or fails (exit status,
// signal, output past its bound), leaves its kind of gene not searched, with
// a notice saying why; a line of its output it cannot read, or a gene outside
// its sequence, is a notice and the rest is used.
RnaGenes findRnaGenes(const std::vector<SequenceRecord>& records, const EvidenceOptions& options);

// A gene that reaches into a stretch may begin up to its own length before
// it: each stretch searched reaches this much further. The longest rRNA
// genes (23S) have about 2,900 letters; tRNA and tmRNA genes are shorter than
// aragorn's overlap of chunks (aragorn.hpp).
inline constexpr std::int64_t ribosomalRnaReach = 5000;
inline constexpr std::int64_t transferRnaReach = 2000;

// Where the RNA genes that the islands' evidence uses can lie. The tRNA and
// tmRNA genes count within the flank of an island's edge (options.edges.flank,
// in letters, edge_placement): aragorn searches each edge of each island of
// each list (every scan and phase) widened on either side by the flank and
// transferRnaReach letters. rRNA genes count where an island overlaps one
// once its edges are placed in that flank, between its pieces too (at most
// pieceGap, twice the flank, apart): barrnap searches each island widened by
// the flank and ribosomalRnaReach. Both clipped to the record, and the
// stretches that meet merged.
RnaStretches rnaSearchStretches(const std::vector<SequenceRecord>& records,
                                const std::vector<const std::vector<IslandResult>*>& islands,
                                const EvidenceOptions& options);

// The same search over the stretches given only (each fed with the margins
// a chunk has): the genes that begin in them, as the search of the whole
// records finds them there. Without stretches, the tool does not run.
RnaGenes findRnaGenes(const std::vector<SequenceRecord>& records, const EvidenceOptions& options,
                      RnaStretches stretches);

// The versions of the RNA search's programs (those wanted and found), asked
// beforehand: a run asks them while it scans, instead of after the search
// (barrnap's costs 0.02 s).
struct RnaToolVersions {
    std::optional<ToolRecord> aragorn;
    std::optional<ToolRecord> barrnap;
};
RnaToolVersions askRnaToolVersions(const EvidenceOptions& options);

// The search near the islands with the versions asked beforehand, where they
// were; as the one above otherwise.
RnaGenes findRnaGenes(const std::vector<SequenceRecord>& records, const EvidenceOptions& options,
                      RnaStretches stretches, const RnaToolVersions& asked);

// Replaces the islands of results (of each phase) by the consensus of the
// scans when otherScans is not empty (the islands of each further scan of the
// same genome, in written positions), places their edges on the genes and the
// repeats, merges the pieces of one island and fills in each island's
// evidence; the genes go into results too. Islands must be numbered again
// afterwards (numberIslands).
void annotateIslands(GenomeResults& results, const std::vector<SequenceRecord>& records, RnaGenes genes,
                     const EvidenceOptions& options, const std::vector<std::vector<IslandResult>>& otherScans);

}  // namespace tarnevo
