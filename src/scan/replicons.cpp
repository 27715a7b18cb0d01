/*
 * Splits record indexes into replicons in one pass over the titles, which are searched only under
 * plasmidsApart.
 */
#include "scan/replicons.hpp"

#include <algorithm>
#include <cctype>

namespace tarnevo {

bool namesPlasmid(std::string_view title)
{
    constexpr std::string_view word = "plasmid";
    // std::tolower is undefined for negative values other than EOF, hence the cast.
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    // Only the title's letter is lowered, so word must stay in lower case.
    const auto found = std::search(title.begin(), title.end(), word.begin(), word.end(),
                                   [&lower](char a, char b) { return lower(a) == b; });
    return found != title.end();
}

std::vector<std::vector<int>> groupReplicons(const std::vector<std::string>& titles, RepliconRule rule)
{
    std::vector<std::vector<int>> replicons;
    int pooled = -1;  // index of the replicon the pooled records go to
    for (int record = 0; record < static_cast<int>(titles.size()); ++record) {
        const bool alone = rule == RepliconRule::eachRecord ||
                           (rule == RepliconRule::plasmidsApart && namesPlasmid(titles[static_cast<std::size_t>(record)]));
        if (alone) {
            replicons.push_back({record});
            continue;
        }
        // Created at the first pooled record, so no list stays empty and the order by first record
        // holds: chromosome, plasmid, contig under plasmidsApart give {0, 2}, {1}.
        if (pooled < 0) {
            pooled = static_cast<int>(replicons.size());
            replicons.emplace_back();
        }
        replicons[static_cast<std::size_t>(pooled)].push_back(record);
    }
    return replicons;
}

}  // namespace tarnevo
