// Structural RNA genes found by the field's own tools: tRNA and tmRNA genes
// from aragorn's batch output (-w), rRNA genes from barrnap's GFF3. Each
// parser reads the output of one run on one sequence and gives the genes in
// the coordinates of that sequence: 0-based, end exclusive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnevo {

enum class RnaKind { tRNA, tmRNA, rRNA };

// "tRNA", "tmRNA", "rRNA".
std::string_view rnaKindName(RnaKind kind);

struct RnaGene {
    RnaKind kind = RnaKind::tRNA;
    std::int64_t start = 0;  // 0-based, included
    std::int64_t end = 0;    // excluded
    char strand = '+';       // '+' or '-'
    std::string product;     // "tRNA-Leu", "tmRNA", "16S_rRNA", "5S_rRNA", ...
    std::string anticodon;   // a tRNA's anticodon as aragorn writes it ("caa"); empty otherwise

    // The gene's 3' end: the last letter it covers on its own strand, as a
    // 0-based position. Islands integrate at the 3' end of a tRNA gene.
    std::int64_t threePrime() const { return strand == '+' ? end - 1 : start; }
};

// The genes of `aragorn -t -m -w` on one sequence. Gene lines read
// "<n> <product> [c][<start>,<end>] <...> (<anticodon>)" for tRNA and
// "<n> tmRNA[ (Permuted)] [c][<start>,<end>] <...>" for tmRNA; other lines
// (the title, "N genes found") are passed over. A gene line that does not read
// so is a Failure naming its line. Genes with a start after their end (one
// that wraps round a circular sequence) are a Failure too: run aragorn with -l.
std::vector<RnaGene> parseAragorn(std::string_view output);

// The rRNA features of barrnap's GFF3 on one sequence (the product from its
// Name attribute: 5S_rRNA, 16S_rRNA, 23S_rRNA, ...). Comment lines are passed
// over; a feature line without nine tab-separated columns or with bad
// coordinates or strand is a Failure naming its line.
std::vector<RnaGene> parseBarrnap(std::string_view gff3);

}  // namespace tarnevo
