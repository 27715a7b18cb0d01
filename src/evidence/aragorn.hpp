// aragorn, the tRNA and tmRNA gene finder: how Tarnevo runs it and reads it.
// It is run as `aragorn -t -m -gcbact -l -w FILE`: tRNA and tmRNA genes, the
// bacterial genetic code, every sequence linear (a gene never wraps round a
// sequence's end, though one may run off it: a partial gene), batch output.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "evidence/rna_batches.hpp"
#include "evidence/rna_genes.hpp"

namespace tarnevo {

// Records longer than aragornChunk letters are searched in chunks side by
// side; neighbouring chunks share this many letters, more than the longest
// tmRNA gene. aragorn reads any sequence of at least one base.
inline constexpr std::int64_t aragornOverlap = 2000;
ChunkRule aragornChunks(std::int64_t chunk);

// The arguments (the program's own name first) for a run on fasta.
std::vector<std::string> aragornArguments(const std::filesystem::path& fasta);

// The arguments that make aragorn say its version, and the version line of
// what it then wrote: aragorn's help begins with a rule of dashes, then
// "ARAGORN v1.2.38 Dean Laslett".
std::vector<std::string> aragornVersionArguments();

// The genes of aragorn's batch output. The output reads, for each sequence,
// ">name", then "<n> genes found", then a line per gene:
// "<n> <product> [c][<start>,<end>] <...> (<anticodon>)" for tRNA and
// "<n> tmRNA[ (Permuted)] [c][<start>,<end>] <...>" for tmRNA, and ends with a
// ">end ..." line. Genes are given on the sequence whose title precedes
// them, by the number batchSequenceName gave it. A line that reads like none
// of these (a gene line without its positions, a number that is not one, a
// gene that wraps, a gene before any title) is one unexpected line; the rest
// is read on.
ToolReport parseAragorn(std::string_view output);

}  // namespace tarnevo
