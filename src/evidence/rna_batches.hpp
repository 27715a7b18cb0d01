// What aragorn and barrnap are given to read, and their genes taken back to
// the records. A genome of one chromosome and a draft of thousands of contigs
// both become a few FASTA files: a record longer than a chunk is cut into
// chunks (each with margins on either side, each a file of its own, so that
// the chunks of one long record are searched side by side), and the shorter
// records are gathered into batches of about a chunk's letters, in file
// order, so that a tool starts a few times per genome rather than once per
// contig. A sequence is fed as the record was written, with every character
// that is not A, C, G or T (N, IUPAC codes, gaps) written as N: the tools then
// count in written positions, and a gene never joins letters across a gap.
// Records with fewer bases than a tool's minimum are not fed, only counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "evidence/rna_genes.hpp"
#include "formats/sequence_file.hpp"

namespace tarnevo {

// How one tool takes a genome's records.
struct ChunkRule {
    std::int64_t chunk = 500000;    // written letters kept per chunk; a batch of short records holds about as many
    std::int64_t leftMargin = 0;    // letters a chunk holds before the part it keeps
    std::int64_t rightMargin = 0;   // and after it
    std::int64_t minimumBases = 1;  // a record with fewer bases is not fed
    // barrnap's nhmmer decides from a file's first sequence whether it holds
    // DNA, and refuses the whole file when that sequence lacks one of the four
    // bases: such sequences are not fed, and each batch starts with its longest.
    bool allFourBases = false;
};

// One sequence of a tool's file: the written positions start..end-1 of a
// record. The genes that begin in keepStart..keepEnd-1 are kept (the chunks
// of one record overlap; each gene is kept once); where the kept range meets
// the record's own ends it runs on past them, so a partial gene there is kept
// too.
struct BatchSequence {
    std::size_t record = 0;
    std::int64_t start = 0, end = 0;
    std::int64_t keepStart = 0, keepEnd = 0;
};

// One file and one run of a tool.
struct ToolBatch {
    std::vector<BatchSequence> sequences;  // in the file's order
    bool chunk = false;                    // holds a part of a record rather than the whole record
};

struct Batches {
    std::vector<ToolBatch> batches;
    std::size_t skippedRecords = 0;  // records with too few bases (or, allFourBases, missing one of them)
};

Batches batchesOf(const std::vector<SequenceRecord>& records, const ChunkRule& rule);

// Written positions start..end-1 of a record that a search covers.
struct SearchStretch {
    std::size_t record = 0;
    std::int64_t start = 0, end = 0;
};

// The batches of a search over the stretches given (in record order, then by
// start, none overlapping another): a stretch that covers its record whole is
// fed as batchesOf feeds the record; the others are cut as chunks are, each
// piece with the rule's margins around the part it keeps, and the pieces are
// gathered into batches of about a chunk's letters with the short records.
// Over every record whole this is batchesOf.
Batches batchesOf(const std::vector<SequenceRecord>& records, const ChunkRule& rule,
                  const std::vector<SearchStretch>& stretches);

// The FASTA file of a batch: sequence i titled batchSequenceName(i), 80 letters a line.
std::string batchFasta(const ToolBatch& batch, const std::vector<SequenceRecord>& records);

// A gene in its record's base (letter) positions.
struct RecordGene {
    std::size_t record = 0;
    RnaGene gene;
};

// The genes of one run of a tool in their records' letters. A gene that runs
// past either end of its sequence is clipped to it and counted; one that lies
// wholly outside it, or on a sequence the file did not hold, or on no base at
// all, is left out with a warning naming the tool; the tool's own unexpected
// lines are passed on as warnings.
struct BatchGenes {
    std::vector<RecordGene> genes;
    std::vector<std::string> warnings;
    std::size_t clipped = 0;
};

BatchGenes genesOfBatch(const ToolBatch& batch, const std::vector<SequenceRecord>& records, ToolReport report,
                        std::string_view tool);

}  // namespace tarnevo
