#include "evidence/hmmsearch.hpp"

#include <algorithm>
#include <map>

#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "core/text_lines.hpp"
#include "evidence/child_process.hpp"

namespace tarnevo {
namespace {

// With -o /dev/null hmmsearch writes nothing on standard output.
constexpr std::size_t outputLimit = 1u << 20;

}  // namespace

std::vector<FamilyHit> parseHmmsearchTable(std::string_view table)
{
    std::vector<FamilyHit> hits;
    long long lineNumber = 0;
    for (const std::string_view line : splitTextLines(table, "hmmsearch table").lines) {
        ++lineNumber;
        const std::vector<std::string_view> fields = blankSeparatedFields(line);
        if (fields.empty() || fields[0].starts_with('#')) continue;
        FamilyHit hit;
        if (fields.size() < 18 || !parseFiniteField(fields[4], hit.eValue) || !parseFiniteField(fields[5], hit.score))
            throw Failure(placeInFile("hmmsearch table", lineNumber) +
                          ": expected target, accession, query, accession, E-value, score and 12 more fields in \"" +
                          std::string(line.substr(0, 200)) + "\"");
        hit.protein = fields[0];
        hit.family = fields[2];
        hit.accession = fields[3];
        hits.push_back(std::move(hit));
    }
    return hits;
}

std::vector<FamilyHit> bestHitPerProtein(const std::vector<FamilyHit>& hits)
{
    std::vector<FamilyHit> best;
    std::map<std::string, std::size_t> at;
    for (const FamilyHit& hit : hits) {
        const auto [found, fresh] = at.emplace(hit.protein, best.size());
        if (fresh)
            best.push_back(hit);
        else if (hit.score > best[found->second].score)
            best[found->second] = hit;
    }
    return best;
}

std::vector<FamilyHit> searchFamilies(const std::filesystem::path& program, const std::filesystem::path& hmmFile,
                                      const std::string& proteins, int threads, const ToolBounds& bounds)
{
    const TemporaryFile targets(".faa");
    const TemporaryFile table(".tbl");
    targets.write(proteins);
    runProgram(program,
               {"hmmsearch", "--cut_ga", "--noali", "--cpu", std::to_string(std::max(1, threads)), "-o", "/dev/null",
                "--tblout", table.path().string(), hmmFile.string(), targets.path().string()},
               outputLimit, 4096, bounds);
    const std::optional<std::string> written = readInputFile(table.path());
    if (!written) throw Failure(program.string() + " wrote no table " + table.path().string());
    return parseHmmsearchTable(*written);
}

}  // namespace tarnevo
