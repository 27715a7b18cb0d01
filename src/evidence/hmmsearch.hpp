// Protein families found by hmmsearch (HMMER 3): each family's profile HMM
// searched against a set of proteins with Pfam's gathering cut-offs
// (--cut_ga), the hits read from its table of per-sequence hits (--tblout).
#pragma once

#include <filesystem>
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

// Searches the proteins (FASTA text) with every HMM of hmmFile (plain text,
// HMMER 3 format) on `threads` threads, with the gathering cut-offs. A Failure
// when hmmsearch fails, overstays its bounds or writes what cannot be read.
std::vector<FamilyHit> searchFamilies(const std::filesystem::path& program, const std::filesystem::path& hmmFile,
                                      const std::string& proteins, int threads, const ToolBounds& bounds = {});

}  // namespace tarnevo
