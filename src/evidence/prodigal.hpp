// Protein-coding genes predicted by prodigal, for the mobility-gene search.
// prodigal learns a genome's gene model once (the training: its codon usage,
// start codons and ribosome binding motifs, from a sample of its letters) and
// then predicts genes in any piece of the genome with that model, so that a
// record is read in chunks side by side and only where genes are wanted.
// Genes are in letter positions: 0-based, end exclusive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "evidence/child_process.hpp"

namespace tarnevo {

struct PredictedGene {
    std::int64_t start = 0;  // 0-based, included
    std::int64_t end = 0;    // excluded
    char strand = '+';
    // The gene runs off the left (lower) or right end of the sequence it was
    // predicted in: prodigal's partial=10, 01 or 11. Such a gene has no start
    // or no stop codon there.
    bool openLeft = false;
    bool openRight = false;
    std::string protein;  // one-letter amino acids, without the final '*'
};

// The proteins prodigal writes with -a: a header per gene,
// ">NAME # START # END # STRAND # ID=...;partial=XY;...", 1-based inclusive
// coordinates and a strand of 1 or -1, then the amino acids over one or more
// lines. A header that does not read so is a Failure naming its line.
std::vector<PredictedGene> parseProdigalProteins(std::string_view proteins);

// Genomes with fewer letters than this are too short to learn a gene model
// from (prodigal asks for 20,000 and advises 100,000): their genes are
// predicted with prodigal's built-in models (-p meta).
inline constexpr std::int64_t shortestTrainingSample = 100000;

// The letters prodigal learns from: at most `limit` letters in pieces of
// `pieceLength` spread evenly over the records, each piece within one
// record (a short record gives a shorter piece); all the letters when there
// are no more than limit. Learning costs more than linear time in its
// letters, and a megabase predicts as well as a whole genome (see
// docs/mobility-genes.md).
std::vector<std::string_view> trainingSample(const std::vector<std::string_view>& records, std::int64_t limit,
                                             std::int64_t pieceLength);

// Learns the gene model of the pieces with `prodigal -p single -t FILE` into
// trainingFile (which must not exist yet, or prodigal reads it instead). A
// Failure when prodigal fails.
void trainProdigal(const std::filesystem::path& program, const std::vector<std::string_view>& pieces,
                   const std::filesystem::path& trainingFile, const ToolBounds& bounds = {});

// The genes prodigal predicts in letters with the learnt model (-p single -t),
// or with its built-in models when there is none (-p meta). A Failure when it
// fails, overstays its bounds or writes what cannot be read.
std::vector<PredictedGene> predictGenes(const std::filesystem::path& program,
                                        const std::optional<std::filesystem::path>& trainingFile,
                                        std::string_view letters, const ToolBounds& bounds = {});

// A stretch of a record to find genes in, cut into chunks searched side by
// side. Each chunk owns the genes that start in its part of the stretch (the
// first also those that start before the stretch and reach into it) and
// reaches `margin` letters further on each side, so that every gene it owns
// shorter than the margin lies whole inside it.
struct GeneChunk {
    std::int64_t start = 0, end = 0;          // the letters given to prodigal
    std::int64_t ownStart = 0, ownEnd = 0;    // its part of the stretch
    std::int64_t stretchStart = 0, stretchEnd = 0;
};

// The chunks of the stretch [stretchStart, stretchEnd) of a record of
// recordLength letters, parts of at most chunkLength letters.
std::vector<GeneChunk> geneChunks(std::int64_t stretchStart, std::int64_t stretchEnd, std::int64_t recordLength,
                                  std::int64_t chunkLength, std::int64_t margin);

// The genes a chunk keeps, in record positions: those it owns that overlap
// the stretch. A gene open at an end of the chunk that is not an end of the
// record is passed over (it is longer than the margin, or belongs to a
// neighbour that holds it whole); at an end of the record it stays open.
std::vector<PredictedGene> keptGenes(std::vector<PredictedGene> genes, const GeneChunk& chunk,
                                     std::int64_t recordLength);

}  // namespace tarnevo
