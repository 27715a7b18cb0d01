// Mobility genes near the islands: the genes of integrases, transposases,
// recombinases, excisionases and phage proteins that move DNA between
// genomes. prodigal predicts the protein-coding genes of each island and of a
// flank beside each edge, hmmsearch finds which proteins belong to the Pfam
// families of mobility genes (data/mobility-genes.hmm.gz, gathering
// cut-offs), and each island is told the mobility genes inside it and in its
// flanks, their families, and how near an edge an integrase lies: an
// integrase at the edge of a stretch of foreign composition is the mark of
// DNA that was integrated there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "evidence/child_process.hpp"
#include "evidence/island_evidence.hpp"
#include "formats/sequence_file.hpp"
#include "results/genome_results.hpp"

namespace tarnevo {

// Whether a family (its Pfam name) is one of integrases or site-specific
// recombinases (tyrosine and serine recombinases, with their DNA-binding and
// SAM-like domains), the enzymes that integrate and excise islands and
// prophages. Transposases and the retroviral-type integrase core (rve, which
// in bacteria is the transposase of IS3-family elements) are not.
bool isIntegraseFamily(std::string_view family);

// What the search needs, made once per run: the programs, and the HMM file
// as plain text. Not ready when the search is turned off, or a program or the
// HMM file is missing or cannot be read; notices say why.
struct MobilityModels {
    std::optional<std::filesystem::path> prodigal;
    std::optional<std::filesystem::path> hmmsearch;
    std::unique_ptr<TemporaryFile> hmmText;  // HMMER 3's plain text
    // Its binary form, made by hmmconvert beside the first genome's scan
    // (on a thread of its own when the run has more than one thread, else
    // when first asked for); none when it cannot be made. Declared after the
    // text, so that it is awaited before the text goes.
    std::shared_future<std::unique_ptr<TemporaryFile>> hmmBinary;
    std::vector<std::string> notices;  // a line for the user per problem
    bool ready = false;

    // The file hmmsearch reads: the binary form once made, or the text.
    // Waits for hmmconvert.
    const std::filesystem::path& hmmFile() const;
};

MobilityModels prepareMobilityModels(const EvidenceOptions& options);

// HMMER's binary form of an HMM file of text, made by hmmconvert (found
// beside hmmsearch, or on PATH), which hmmsearch reads faster and with the
// same numbers; none when hmmconvert is missing or fails.
std::unique_ptr<TemporaryFile> binaryHmmFile(const std::filesystem::path& hmmsearch, const std::filesystem::path& text,
                                             const ToolBounds& bounds);

// And once per genome, while the scan runs: the gene model prodigal learns
// from a sample of the genome's letters (none for a genome too short to
// learn from, whose genes prodigal predicts with its built-in models). Not
// ready when the models are not, or the training failed (a notice says why).
struct GeneModel {
    std::unique_ptr<TemporaryFolder> training;  // its file the training file; none for prodigal's own models
    std::vector<std::string> notices;
    bool ready = false;
};

GeneModel learnGeneModel(const MobilityModels& models, const std::vector<SequenceRecord>& records,
                         const ToolBounds& bounds);

// The whole text of a gzip-compressed (or plain) file, at most limit bytes
// once decompressed; a Failure naming the file when it cannot be read or is
// longer.
std::string decompressedFile(const std::filesystem::path& path, std::size_t limit);

// The stretches of a record's letters searched for genes: each island of the
// record (in letter positions) widened by flank on each side, clipped to the
// record, and merged with those less than `join` letters apart, in order.
struct LetterStretch {
    std::int64_t start = 0, end = 0;
};
std::vector<LetterStretch> searchStretches(std::vector<LetterStretch> islands, std::int64_t flank, std::int64_t join,
                                           std::int64_t recordLength);

struct MobilityGenes {
    GeneSearch search = GeneSearch::off;
    std::vector<MobilityGeneResult> genes;  // written positions, by record order, then start
    std::vector<std::string> notices;
    // The joins of a draft's contigs (findContigJoins) that the search and
    // the islands' flanks reach across.
    std::vector<ContigJoin> joins;
};

// The mobility genes in and beside the islands of results (every phase), the
// records' genes predicted in chunks and their proteins searched in parts,
// side by side on options.threads threads. On a draft, a flank cut by a
// contig end goes on into the contigs the assembly joins there
// (reachAcrossJoins), and those letters are searched too. A program that
// fails leaves the genes not searched, with a notice saying why.
MobilityGenes findMobilityGenes(const MobilityModels& models, const GeneModel& geneModel,
                                const std::vector<SequenceRecord>& records,
                                const GenomeResults& results, const EvidenceOptions& options);

// Puts the genes and joins into results and each island's mobility evidence
// (IslandEvidence::mobility...) from the genes within flank of its edges; a
// gene on a joined contig within the flank reached across a contig end
// counts as one of its flank genes (and an integrase there as no mark: its
// distance to the edge is not known letter for letter).
void annotateMobility(GenomeResults& results, MobilityGenes genes, std::int64_t flank);

}  // namespace tarnevo
