// The naming rules of sequence files: a record's name from its title, the
// genome's name from its file's name, and a record name made safe as a folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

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

// The genome's name for output: the file name without its directory and
// without its compression and sequence extensions, stripped repeatedly from the
// end (.gz, .bgz, .fa, .fasta, .fna, .fas, .fq, .fastq, .txt, in any case), as
// long as something is left. "dir/E_coli.fna.gz" gives "E_coli"; "-" gives "stdin".
std::string genomeNameOf(const std::filesystem::path& path);

// A record name made safe as the name of one folder: every character outside
// [A-Za-z0-9._-] becomes '_', and "", "." and ".." get a leading '_'.
std::string safeRecordFolderName(std::string_view recordName);

}  // namespace tarnevo
