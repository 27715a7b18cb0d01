// Protein families found by hmmsearch (HMMER 3): each family's profile HMM
// searched against a set of proteins with Pfam's gathering cut-offs
// (--cut_ga), the hits read from its table of per-sequence hits (--tblout).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "evidence/child_process.hpp"

namespace tarnevo {

// One protein's hit by one family.
struct FamilyHit {
    std::string protein;    // the protein's name in the searched FASTA
    std::string family;     // the HMM's name: "Phage_integrase"
    std::string accession;  // its accession: "PF00589.18", or "-"
    double eValue = 0;      // of the whole sequence
    double score = 0;       // bit score of the whole sequence
};

// The hits of `hmmsearch --tblout`: lines of at least 18 blank-separated
// fields (target, its accession, query, its accession, E-value, score, ...);
// lines whose first field starts with '#' are comments, blank lines are
// passed over. Any other line is a Failure naming it.
std::vector<FamilyHit> parseHmmsearchTable(std::string_view table);

// The best hit of each protein (the highest score; the first of equal ones),
// in the order the proteins first appear among the hits.
std::vector<FamilyHit> bestHitPerProtein(const std::vector<FamilyHit>& hits);

// hmmsearch spends its time per family on every protein, and its own threads
// gain nothing on a few thousand proteins (one thread: 0.38 s for 1,000
// proteins; --cpu 15: 1.07 s): the proteins are searched in parts of at least
// this many, one hmmsearch without threads each, side by side.
inline constexpr std::size_t proteinsPerSearch = 250;

// The best family (bestHitPerProtein) of each of the proteins (one-letter
// amino acids), by every HMM of hmmFile (plain text, HMMER 3 format) with the
// gathering cut-offs; nothing for a protein that no family reaches. The parts
// run on up to `threads` threads; E-values are those of one search of all
// the proteins (-Z), so nothing depends on the parts. A Failure when
// hmmsearch fails, overstays its bounds or writes what cannot be read.
std::vector<std::optional<FamilyHit>> searchFamilies(const std::filesystem::path& program,
                                                     const std::filesystem::path& hmmFile,
                                                     const std::vector<std::string>& proteins, int threads,
                                                     const ToolBounds& bounds = {},
                                                     std::size_t perSearch = proteinsPerSearch);

}  // namespace tarnevo
