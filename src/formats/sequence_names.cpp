/*
 * Turns record titles and file paths into short names, and finds which record a given name refers
 * to. A title's first word becomes the record's name, which the sequence reader requires to be
 * non-empty and unique. Lookup tries those names first and the other title words second; when it
 * finds nothing, a separate function words the complaint. All functions work on their arguments
 * alone, so they share no state and need no order of calls.
 */
#include "formats/sequence_names.hpp"

#include <algorithm>
#include <cctype>

namespace tarnevo {

namespace {

bool endsWithIgnoringCase(std::string_view text, std::string_view ending)
{
    // Keeps the subtraction below from stepping in front of text's first character.
    if (text.size() < ending.size()) return false;
    return std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b) {
                          // tolower is undefined for negative values, which a plain char can hold
                          // for UTF-8 bytes, hence the casts.
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

// Whether name is one of the words of title, between blanks and '|'.
bool isWordOfTitle(std::string_view name, std::string_view title)
{
    const auto separates = [](char c) { return c == '|' || isSequenceBlank(c); };
    // Separators at the end of the title yield one empty word, which only an empty name would
    // equal; recordMeant turns that name away beforehand.
    for (auto at = title.begin(); at != title.end();) {
        const auto word = std::find_if_not(at, title.end(), separates);
        at = std::find_if(word, title.end(), separates);
        if (std::string_view(word, at) == name) return true;
    }
    return false;
}

}  // namespace

std::optional<std::size_t> recordMeant(std::string_view name, const std::vector<std::string>& names,
                                       const std::vector<std::string>& titles)
{
    if (name.empty()) return std::nullopt;
    // This pass finishes before any title is looked at, so an exact name wins even when other
    // titles contain the same word.
    for (std::size_t r = 0; r < names.size(); ++r)
        if (names[r] == name) return r;
    std::optional<std::size_t> holding;
    for (std::size_t r = 0; r < titles.size() && r < names.size(); ++r) {
        if (!isWordOfTitle(name, titles[r])) continue;
        if (holding) return std::nullopt;  // two records hold it: neither is meant
        holding = r;
    }
    return holding;
}

std::string recordNameList(const std::vector<std::string>& names)
{
    constexpr std::size_t listed = 10;
    std::string list;
    for (std::size_t r = 0; r < names.size() && r < listed; ++r) list += (r == 0 ? "" : ", ") + names[r];
    // Twelve names give the first ten, then " and 2 more".
    if (names.size() > listed) list += " and " + std::to_string(names.size() - listed) + " more";
    return list;
}

std::string unmatchedRecordText(std::string_view name, const std::string& genomeName,
                                const std::vector<std::string>& names)
{
    return std::string(name) + " names no record of " + genomeName + " (its records: " + recordNameList(names) +
           "), neither by the record's name nor by a word of its title";
}

std::string_view recordNameOf(std::string_view title)
{
    // A blank title gives an empty view. The result points into title's storage and must not
    // outlive it.
    const auto nameBegin = std::find_if_not(title.begin(), title.end(), isSequenceBlank);
    const auto nameEnd = std::find_if(nameBegin, title.end(), isSequenceBlank);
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
    // Each round strips one ending and starts the list again: "x.fa.gz" becomes "x.fa", then "x".
    // The strict size comparison leaves a name such as ".fa" whole, so the result is never empty.
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const std::string_view ending : endings) {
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
    // Works byte by byte, so a two-byte UTF-8 letter becomes "__", and different names can end up
    // equal: "a|b" and "a:b" both give "a_b".
    for (char& c : safe) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '_' || c == '-';
        if (!kept) c = '_';
    }
    // "." and ".." would mean the current and the parent directory; the prefix makes them ordinary
    // names.
    if (safe.empty() || safe == "." || safe == "..") safe = "_" + safe;
    return safe;
}

}  // namespace tarnevo
