// barrnap, the rRNA gene finder: how Tarnevo runs it and reads it. It is run
// as `barrnap --quiet --kingdom bac --threads N [--evalue E] FILE` and writes
// GFF3. Its E-value cut-off (1e-6 by default) holds for the whole file it
// reads, and an E-value grows with the letters searched, so a file that holds
// only a part of what the cut-off is meant for gets a share of it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "evidence/rna_batches.hpp"
#include "evidence/rna_genes.hpp"

namespace tarnevo {

// barrnap searches with windows of 3,878 letters (1.2 times its longest
// model) around each hit: a chunk holds this much more than its kept part on
// each side, so that every gene kept and the windows around it lie inside it.
inline constexpr std::int64_t barrnapMargin = 10000;
// barrnap keeps no hit shorter than a quarter of its model, and its shortest
// model (5S) is 119 letters: a record of fewer bases cannot hold a gene it reports.
inline constexpr std::int64_t barrnapMinimumBases = 30;
// barrnap's own E-value cut-off, for a whole record.
inline constexpr double barrnapEvalue = 1e-6;

ChunkRule barrnapChunks(std::int64_t chunk);

// The arguments (the program's own name first) for a run of batch on fasta
// with threads threads of nhmmer. A chunk of a record has the chunk's share of
// the record's cut-off, so a hit passes in the chunk exactly when it passes in
// the whole record. A batch of several short records has the cut-off of a
// record as long as its longest one: each hit is held to at least the rule it
// would meet in the longest record searched alone. A batch of one whole
// record has barrnap's own cut-off.
std::vector<std::string> barrnapArguments(const ToolBatch& batch, const std::vector<SequenceRecord>& records,
                                          int threads, const std::filesystem::path& fasta);

// The arguments that make barrnap say its version ("barrnap 0.9", on standard error).
std::vector<std::string> barrnapVersionArguments();

// The rRNA features of barrnap's GFF3, on the sequence its first column
// names (by the number batchSequenceName gave it). The product is the Name
// attribute, its percent-encoding undone (5S_rRNA, 16S_rRNA, 23S_rRNA, ...).
// Comment lines are passed over; a feature line without nine tab-separated
// columns, with positions that are not whole numbers, a start after its end,
// a strand other than + or -, or on a sequence it was not given, is one
// unexpected line; the rest is read on.
ToolReport parseBarrnap(std::string_view gff3);

}  // namespace tarnevo
