// The naming rules of sequence files: a record's name from its title, the
// genome's name from its file's name, and a record name made safe as a folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnevo {

// The blanks of a sequence file (space, tab, carriage return, vertical tab,
// form feed): they separate the words of a title and count nowhere in a
// sequence line.
constexpr bool isSequenceBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A record's name: the first word of its title (the title line without its
// '>' or '@'), blanks before it skipped; empty when the title has no word.
std::string_view recordNameOf(std::string_view title);

// The record that a name read from another file (the first field of a BED
// line) means, among a genome's records (their names, and their titles where
// known: titles may be empty): the record of that name, or else the one record
// whose title holds the name as a word, words being separated by blanks and
// '|' (the accession NC_008253.1 in the title "gi|110640213|ref|NC_008253.1|
// Escherichia coli 536"). Empty when no record holds it, or several hold it as
// a word and none is named so.
std::optional<std::size_t> recordMeant(std::string_view name, const std::vector<std::string>& names,
                                       const std::vector<std::string>& titles);

// Record names for a message, the first ten written out: "chr1, plasmid",
// "c1, c2, ..., c10 and 5 more".
std::string recordNameList(const std::vector<std::string>& names);

// What a message says of a name that means no record (recordMeant): "chr2
// names no record of g (its records: chr1, plasmid), neither by the record's
// name nor by a word of its title".
std::string unmatchedRecordText(std::string_view name, const std::string& genomeName,
                                const std::vector<std::string>& names);

// The genome's name for output: the file name without its directory and
// without its compression and sequence extensions, stripped repeatedly from the
// end (.gz, .bgz, .fa, .fasta, .fna, .fas, .fq, .fastq, .txt, in any case), as
// long as something is left. "dir/E_coli.fna.gz" gives "E_coli"; "-" gives "stdin".
std::string genomeNameOf(const std::filesystem::path& path);

// A record name made safe as the name of one folder: every character outside
// [A-Za-z0-9._-] becomes '_', and "", "." and ".." get a leading '_'.
std::string safeRecordFolderName(std::string_view recordName);

}  // namespace tarnevo
