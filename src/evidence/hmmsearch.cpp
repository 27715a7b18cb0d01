/*
 * Runs hmmsearch over a protein set in parallel parts and reduces its tables to one best family
 * per protein. Each protein's position in the caller's list is written into its FASTA name, which
 * is how a hit read back from a table finds its slot in the result. The parts share no state while
 * they run: each fills its own entry of a vector, and the entries are joined once all have
 * finished. Unreadable table lines and unknown protein names end the search with a Failure.
 */
#include "evidence/hmmsearch.hpp"

#include <algorithm>
#include <charconv>
#include <map>

#include "core/failure.hpp"
#include "core/parallel_for.hpp"
#include "core/owned_file.hpp"
#include "core/text_lines.hpp"
#include "evidence/child_process.hpp"
#include "evidence/fasta_text.hpp"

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
        // The size test comes first, so that fields 4 and 5 are read only when they exist. More
        // than 18 fields are accepted.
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
        // The index offered is where a new hit would go; emplace ignores it when the protein is
        // already known, and found then gives the place of its earlier hit.
        const auto [found, fresh] = at.emplace(hit.protein, best.size());
        if (fresh)
            best.push_back(hit);
        else if (hit.score > best[found->second].score)
            best[found->second] = hit;
    }
    return best;
}

std::vector<std::optional<FamilyHit>> searchFamilies(const std::filesystem::path& program,
                                                     const std::filesystem::path& hmmFile,
                                                     const std::vector<std::string>& proteins, int threads,
                                                     const ToolBounds& bounds, std::size_t perSearch)
{
    const std::size_t count = proteins.size();
    // The protein count divided by perSearch, rounded up, and capped by threads: 600 proteins at
    // 250 each give 3 parts with 8 threads, 2 with 2.
    const std::size_t parts =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(1, threads)),
                              std::max<std::size_t>(1, (count + std::max<std::size_t>(1, perSearch) - 1) /
                                                           std::max<std::size_t>(1, perSearch)));
    std::vector<std::vector<FamilyHit>> found(parts);
    parallelFor(parts, threads, [&](std::size_t part, int) {
        // Protein i is named p<i> in its part's FASTA.
        std::string targets;
        // These bounds cover every protein once, without gaps: 10 proteins in 3 parts give 0-2,
        // 3-5 and 6-9.
        for (std::size_t i = part * count / parts; i < (part + 1) * count / parts; ++i)
            appendFasta(targets, "p" + std::to_string(i), proteins[i]);
        const TemporaryFile fasta(".faa");
        const TemporaryFile table(".tbl");
        fasta.write(targets);
        // -Z is given the count of all proteins, not of this part, so that E-values from different
        // parts are comparable.
        runProgram(program,
                   {"hmmsearch", "--cut_ga", "--noali", "--cpu", "0", "-Z", std::to_string(std::max<std::size_t>(1, count)),
                    "-o", "/dev/null", "--tblout", table.path().string(), hmmFile.string(), fasta.path().string()},
                   outputLimit, 4096, bounds);
        const std::optional<std::string> written = readInputFile(table.path());
        if (!written) throw Failure(program.string() + " wrote no table " + table.path().string());
        found[part] = parseHmmsearchTable(*written);
    });
    // Joined in part order, so the result does not depend on which part finished first.
    std::vector<FamilyHit> hits;
    for (std::vector<FamilyHit>& part : found) hits.insert(hits.end(), part.begin(), part.end());
    std::vector<std::optional<FamilyHit>> best(count);
    for (FamilyHit& hit : bestHitPerProtein(hits)) {
        std::size_t index = 0;
        // The min keeps substr from throwing on an empty name, which the check below then reports.
        const std::string_view digits = std::string_view(hit.protein).substr(std::min<std::size_t>(1, hit.protein.size()));
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        if (!hit.protein.starts_with('p') || digits.empty() || error != std::errc() ||
            end != digits.data() + digits.size() || index >= count)
            throw Failure(program.string() + " named a protein it was not given: " + hit.protein);
        // The hit keeps its search name, such as p12, in protein; callers identify the protein by
        // the index.
        best[index] = std::move(hit);
    }
    return best;
}

}  // namespace tarnevo
