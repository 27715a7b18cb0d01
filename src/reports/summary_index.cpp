#include "reports/summary_index.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "core/atomic_file.hpp"
#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "reports/result_text.hpp"
#include "reports/summary_table.hpp"

namespace tarnevo {

namespace {

// A relative path as a URL path: every byte but the unreserved ones and the
// separators percent-encoded, so that names with blanks, '#', '?' or '%' link
// to the file they name.
std::string encodeUrlPath(std::string_view path)
{
    constexpr std::string_view hexDigits = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                          c == '/';
        if (keep) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hexDigits[byte >> 4];
            encoded += hexDigits[byte & 0xF];
        }
    }
    return encoded;
}

std::string cell(std::string_view text, bool number = true)
{
    return std::string(number ? "<td class=\"n\">" : "<td>") + escapeXml(text) + "</td>";
}

// A count with its thousands grouped by commas, as a reader expects in a table
// (5,682,321); a minus sign stays in front.
std::string grouped(std::int64_t value)
{
    const std::string digits = std::to_string(value);
    const std::size_t first = digits[0] == '-' ? 1 : 0;
    std::string text = digits.substr(0, first);
    for (std::size_t i = first; i < digits.size(); ++i) {
        if (i > first && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string islandCells(int islands, std::int64_t bases)
{
    if (islands == notRefined) return cell("not run", false) + cell("", false);
    return cell(grouped(islands)) + cell(grouped(bases));
}

// The share of the genome's letters in the islands of its last phase, in per cent.
std::string islandShare(const SummaryRow& row)
{
    const std::int64_t bases = row.refinedIslands == notRefined ? row.firstIslandBases : row.refinedIslandBases;
    if (row.letters <= 0) return cell("", false);
    return cell(fixedDecimals(100.0 * static_cast<double>(bases) / static_cast<double>(row.letters), 2));
}

// One setting of a row, by its name on the page.
struct NamedSetting {
    std::string name;
    std::string value;
    bool operator==(const NamedSetting&) const = default;
};

// The settings a row records, in the table's order ("measure 4", "k 4", ...,
// "relatives 3", "replicates 3", ..., "evidence score+trna+rrna+mobility");
// those the table does not hold (NA) are left out, so a row of an earlier
// version has none.
std::vector<NamedSetting> settingsOf(const SummaryRow& row)
{
    const std::pair<const char*, const std::string*> columns[] = {
        {"measure", &row.measure}, {"k", &row.k}, {"window", &row.window}, {"increment", &row.increment},
        {"step", &row.step}, {"samples", &row.samples}, {"fdr", &row.fdr}, {"cutoff", &row.cutoff},
        {"refine-cutoff", &row.refineCutoff}, {"null", &row.nullModel}, {"relatives", &row.relatives},
        {"replicates", &row.replicates}, {"null-windows", &row.nullWindows}, {"extend", &row.extend},
        {"replicons", &row.replicons}, {"evidence", &row.evidence}};
    std::vector<NamedSetting> settings;
    for (const auto& [name, value] : columns) {
        if (*value == "NA" || value->empty()) continue;
        if (value == &row.relatives) {
            // The relatives by their number: their names and SHA-256 are in the table.
            if (*value != "-") settings.push_back({name, std::to_string(std::ranges::count(*value, ',') + 1)});
            continue;
        }
        settings.push_back({name, *value});
    }
    return settings;
}

// The settings every row holds alike, which the page says once above the table.
std::vector<NamedSetting> sharedSettings(std::span<const SummaryRow> rows)
{
    if (rows.empty()) return {};
    std::vector<NamedSetting> shared = settingsOf(rows.front());
    for (const SummaryRow& row : rows.subspan(1)) {
        const std::vector<NamedSetting> own = settingsOf(row);
        std::erase_if(shared, [&](const NamedSetting& setting) { return std::ranges::find(own, setting) == own.end(); });
    }
    return shared;
}

// "measure 4, k 4, ...": the settings of list that are not among left out.
std::string settingsText(const std::vector<NamedSetting>& list, const std::vector<NamedSetting>& leftOut = {})
{
    std::string text;
    for (const NamedSetting& setting : list) {
        if (std::ranges::find(leftOut, setting) != leftOut.end()) continue;
        if (!text.empty()) text += ", ";
        text += setting.name + ' ' + setting.value;
    }
    return text;
}

}  // namespace

std::string summaryIndexPage(std::span<const SummaryRow> rows)
{
    std::int64_t letters = 0;
    for (const SummaryRow& row : rows)
        if (__builtin_add_overflow(letters, row.letters, &letters))
            throw Failure("The genomes of the index hold more than " +
                          std::to_string(std::numeric_limits<std::int64_t>::max()) + " letters in all");
    const std::string count = std::to_string(rows.size()) + (rows.size() == 1 ? " genome" : " genomes");

    // All style inline, nothing fetched: the page works from a copied folder or an archive.
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<title>Tarnevo: genomic islands of " + count + "</title>\n";
    page +=
        "<style>\n"
        "body { font-family: sans-serif; margin: 2em; color: #222; }\n"
        "table { border-collapse: collapse; }\n"
        "th, td { padding: 0.3em 0.8em; border-bottom: 1px solid #ccc; text-align: left; }\n"
        "th { background: #eee; }\n"
        "td.n { text-align: right; font-variant-numeric: tabular-nums; }\n"
        "</style>\n</head>\n<body>\n";
    page += "<h1>Genomic islands of " + count + "</h1>\n";
    page += "<p>" + grouped(letters) + " letters in all. Each genome links to its own report.</p>\n";
    // What every genome was run with is said once; each row keeps only its own.
    const std::vector<NamedSetting> shared = sharedSettings(rows);
    if (!shared.empty()) page += "<p>Settings of every genome: " + escapeXml(settingsText(shared)) + ".</p>\n";
    page +=
        "<table>\n"
        "<thead><tr><th>Genome</th><th>Records</th><th>Letters</th><th>GC %</th>"
        "<th>First-phase islands</th><th>Letters in them</th>"
        "<th>Refined islands</th><th>Letters in them</th><th>% in islands</th><th>Seed</th><th>Seconds</th>"
        "<th>Run</th><th>Settings</th></tr></thead>\n"
        "<tbody>\n";
    for (const SummaryRow& row : rows) {
        page += "<tr><td><a href=\"" + escapeXml(encodeUrlPath(row.report)) + "\">" +
                escapeXml(row.genome) + "</a></td>";
        page += cell(grouped(row.records)) + cell(grouped(row.letters)) + cell(fixedDecimals(100 * row.gcFraction, 2));
        page += islandCells(row.firstIslands, row.firstIslandBases);
        page += islandCells(row.refinedIslands, row.refinedIslandBases);
        page += islandShare(row);
        page += cell(std::to_string(row.seed)) + cell(fixedDecimals(row.seconds, 1)) + cell(row.run, false) +
                cell(settingsText(settingsOf(row), shared), false) + "</tr>\n";
    }
    page += "</tbody>\n</table>\n</body>\n</html>\n";
    return page;
}

void writeSummaryIndex(std::span<const SummaryRow> rows, const std::filesystem::path& outputFolder)
{
    const std::string table = summaryTableText(rows);
    const std::string page = summaryIndexPage(rows);
    const Folder folder = openFolder(outputFolder, AbsentFolder::create);
    if (!folder)
        throw Failure("Cannot create the folder " + outputFolder.string() + ": " + systemReason(errno));
    // The same lock as a run's, when the index goes into a run's own folder.
    const FolderLock lock(folder);
    writeFileAtomically(folder, summaryFileName, table);
    writeFileAtomically(folder, indexFileName, page);
}

}  // namespace tarnevo
