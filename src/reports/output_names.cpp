/*
 * Decides which names can serve as folders in the output and words the reason when one cannot. The
 * problem functions return the rest of a message, or nothing when the name is acceptable, and stop
 * at the first problem found. Names given for genomes are refused when unfit, whereas record names
 * are first turned into folder names by recordFolderName and only then judged.
 */
#include "reports/output_names.hpp"

#include <algorithm>
#include <cctype>

#include "formats/bed_reader.hpp"
#include "reports/bed_file.hpp"
#include "reports/genome_report.hpp"
#include "formats/sequence_names.hpp"
#include "reports/summary_table.hpp"

namespace tarnevo {
namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes must be compared first, since this form of std::equal reads as many letters from b
    // as a has. The casts are needed because tolower is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The files of an output folder and of a genome folder, which no folder may take.
bool isResultFileName(std::string_view name)
{
    // Case is ignored because some file systems do so: there "Plot.SVG" and plot.svg are the same
    // entry. candidates.bed is tested by itself as it is not in genomeReportFiles.
    if (sameIgnoringCase(name, summaryFileName) || sameIgnoringCase(name, "index.html") ||
        sameIgnoringCase(name, candidatesFileName))
        return true;
    return std::ranges::any_of(genomeReportFiles, [&](const char* file) { return sameIgnoringCase(name, file); });
}

}  // namespace

std::optional<std::string> genomeFolderNameProblem(std::string_view name)
{
    if (name.empty()) return "is empty";
    // Comes before the general test for a leading '.', so that "." and ".." get the more exact
    // reason.
    if (name.find_first_not_of('.') == std::string_view::npos)
        return "is made only of dots, which name the folder itself or the one above it";
    if (name.find('/') != std::string_view::npos) return "holds a '/', which would make it a path of folders";
    if (std::ranges::any_of(name, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return "holds a tab, a line end or another control character, which summary.tsv cannot hold";
    // The length is in bytes, so letters that take several bytes in UTF-8 count more than once; a
    // name of exactly longestFolderName bytes is accepted.
    if (name.size() > longestFolderName)
        return "is " + std::to_string(name.size()) + " bytes long; a folder name can have at most " +
               std::to_string(longestFolderName);
    // front() needs a letter to read, which the test for an empty name above ensures.
    if (name.front() == '.') return "begins with '.', which tarnevo keeps for its temporary folders";
    if (isResultFileName(name)) return "is taken by one of tarnevo's result files";
    return std::nullopt;
}

std::string recordFolderName(std::string_view recordName)
{
    std::string folder = safeRecordFolderName(recordName);
    // A record whose folder name comes out as "plot.svg" gets "_plot.svg", so the folder cannot
    // collide with the file.
    if (isResultFileName(folder)) folder.insert(0, "_");
    return folder;
}

std::optional<std::string> recordNameProblem(std::string_view recordName)
{
    // The length is taken from the final folder name, as the making of it can add bytes, such as
    // the "_" in front.
    const std::string folder = recordFolderName(recordName);
    if (folder.size() > longestFolderName)
        return "its folder name would be " + std::to_string(folder.size()) +
               " bytes long; a folder name can have at most " + std::to_string(longestFolderName);
    // This tests the record name itself and not the folder name, because the record name is what
    // begins each BED line.
    if (beginsBedHeader(recordName))
        return "BED readers (bedtools, genome browsers) take a line beginning with '#', \"track\" or \"browser\" "
               "for a header and would drop its islands; rename the record";
    return std::nullopt;
}

std::string shortenedForMessages(std::string_view name)
{
    // Only names longer than this are cut, and the dots come on top: 61 bytes become 60 and "...",
    // 63 in all.
    constexpr std::size_t shown = 60;
    if (name.size() <= shown) return std::string(name);
    return std::string(name.substr(0, shown)) + "...";
}

}  // namespace tarnevo
