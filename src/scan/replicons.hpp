// Replicons: which records of a genome are scanned together. A record's
// windows are compared with sample windows of its own replicon only, the
// inflation is measured on it, and the refinement's background is made of it.
// A plasmid differs in composition from its chromosome as a whole; pooled with
// it, it would be called an island from end to end, and its letters among the
// samples would shift the chromosome's calls. The contigs of a draft assembly
// are pieces of one chromosome and are pooled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnevo {

enum class RepliconRule {
    plasmidsApart,  // a record whose title names a plasmid is a replicon of its own; the rest form one
    pooled,         // every record in one replicon
    eachRecord,     // every record a replicon of its own
};

// Whether a FASTA/FASTQ title names a plasmid: the word "plasmid" in any case
// anywhere in it, as assemblies title them ("... plasmid pKPHS1, complete
// sequence", "plasmid_2").
bool namesPlasmid(std::string_view title);

// The replicons of records with these titles: lists of record indexes, each
// in file order, the replicons ordered by their first record. Every record is
// in exactly one.
std::vector<std::vector<int>> groupReplicons(const std::vector<std::string>& titles, RepliconRule rule);

}  // namespace tarnevo
