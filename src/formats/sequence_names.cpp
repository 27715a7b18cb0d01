/*
 * Turns titles and paths into names by plain text rules, without opening a file or keeping state
 * between calls.
 */
#include "formats/sequence_names.hpp"

#include <algorithm>
#include <cctype>

namespace tarnevo {

namespace {

bool endsWithIgnoringCase(std::string_view text, std::string_view ending)
{
    // Without this check the subtraction below would step before the start of text.
    if (text.size() < ending.size()) return false;
    return std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b) {
                          // The casts matter because tolower is undefined for a negative char
                          // other than EOF.
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

}  // namespace

std::string_view recordNameOf(std::string_view title)
{
    const auto nameBegin = std::find_if_not(title.begin(), title.end(), isSequenceBlank);
    const auto nameEnd = std::find_if(nameBegin, title.end(), isSequenceBlank);
    // With no word in the title both iterators stand at its end, giving an empty view. The view
    // points into the caller's characters, which must outlive it.
    return title.substr(static_cast<std::size_t>(nameBegin - title.begin()),
                        static_cast<std::size_t>(nameEnd - nameBegin));
}

std::string genomeNameOf(const std::filesystem::path& path)
{
    if (path == "-") return "stdin";
    std::string name = path.filename().string();
    if (name.empty()) name = path.parent_path().filename().string();  // "dir/" names dir
    if (name.empty() || name == "." || name == "..") return "genome";

    static constexpr std::string_view endings[] = {".gz",  ".bgz", ".fa",    ".fasta", ".fna",
                                                   ".fas", ".fq",  ".fastq", ".txt"};
    // Each strip restarts the search, so order in the table doesn't matter: "reads.fastq.gz" loses
    // ".gz", then ".fastq", and a third pass finds nothing.
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const std::string_view ending : endings) {
            // The strict comparison keeps a name that is only an ending, such as ".fa".
            if (name.size() > ending.size() && endsWithIgnoringCase(name, ending)) {
                name.resize(name.size() - ending.size());
                stripped = true;
                break;
            }
        }
    }
    return name;
}

std::string safeRecordFolderName(std::string_view recordName)
{
    std::string safe(recordName);
    for (char& c : safe) {
        // Works byte by byte, so "a|b" and "a/b" both give "a_b".
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '_' || c == '-';
        if (!kept) c = '_';
    }
    if (safe.empty() || safe == "." || safe == "..") safe = "_" + safe;
    return safe;
}

}  // namespace tarnevo
