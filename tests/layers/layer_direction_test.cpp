// The layers of src/ point one way. docs/internals.md's layer table lists the
// folders from the top down; a source file may include its own folder and the
// folders below it, never one above, and a library of CMakeLists.txt
// (tarnevo_<folder>) links only libraries below it and reaches, directly or
// through them, every folder its sources include.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path sourceDir = TARNEVO_SOURCE_DIR;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The folders of the layer table, from the top down: the rows "| `src/<folder>/` | ... |".
std::vector<std::string> layerTable(const std::string& markdown)
{
    std::vector<std::string> folders;
    std::istringstream lines(markdown);
    const std::string rowStart = "| `src/";
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(rowStart)) continue;
        const std::size_t end = line.find("/`", rowStart.size());
        if (end != std::string::npos) folders.push_back(line.substr(rowStart.size(), end - rowStart.size()));
    }
    return folders;
}

struct Include {
    std::string file;  // relative to src/
    int line = 0;
    std::string from;  // the file's folder
    std::string to;    // the folder it includes
};

// Every #include "<folder>/..." of the text whose folder is a layer.
std::vector<Include> includesOf(const std::string& file, const std::string& folder, const std::string& text,
                                const std::set<std::string>& layers)
{
    std::vector<Include> found;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const std::string mark = "#include \"";
        if (!line.starts_with(mark)) continue;
        const std::size_t slash = line.find('/', mark.size());
        if (slash == std::string::npos) continue;
        const std::string to = line.substr(mark.size(), slash - mark.size());
        if (layers.contains(to)) found.push_back({file, number, folder, to});
    }
    return found;
}

// The links between layer libraries: tarnevo_<a> -> tarnevo_<b> for every
// target_link_libraries(tarnevo_<a> ...) naming tarnevo_<b>.
std::map<std::string, std::set<std::string>> libraryLinks(const std::string& cmake, const std::set<std::string>& layers)
{
    std::map<std::string, std::set<std::string>> links;
    const std::string call = "target_link_libraries(tarnevo_";
    for (std::size_t at = cmake.find(call); at != std::string::npos; at = cmake.find(call, at + 1)) {
        const std::size_t close = cmake.find(')', at);
        std::istringstream words(cmake.substr(at + call.size(), close - at - call.size()));
        std::string library;
        words >> library;
        if (!layers.contains(library)) continue;
        for (std::string word; words >> word;)
            if (word.starts_with("tarnevo_") && layers.contains(word.substr(8))) links[library].insert(word.substr(8));
    }
    return links;
}

// What breaks the direction: an include or a link that names a folder above
// its own, and an include of a folder its library does not reach.
std::vector<std::string> layerProblems(const std::vector<std::string>& table, const std::vector<Include>& includes,
                                       const std::map<std::string, std::set<std::string>>& links)
{
    std::map<std::string, std::size_t> depth;
    for (std::size_t i = 0; i < table.size(); ++i) depth[table[i]] = i;
    std::vector<std::string> problems;
    for (const Include& include : includes)
        if (depth.at(include.to) < depth.at(include.from))
            problems.push_back("src/" + include.file + ":" + std::to_string(include.line) + " includes " +
                               include.to + "/, a layer above " + include.from + "/");
    for (const auto& [library, linked] : links)
        for (const std::string& to : linked)
            if (depth.at(to) <= depth.at(library))
                problems.push_back("tarnevo_" + library + " links tarnevo_" + to + ", a layer " +
                                   (to == library ? "of its own" : "above it"));
    const auto reaches = [&](const std::string& from, const std::string& to) {
        std::set<std::string> seen{from};
        std::vector<std::string> open{from};
        while (!open.empty()) {
            const std::string at = open.back();
            open.pop_back();
            if (at == to) return true;
            if (const auto next = links.find(at); next != links.end())
                for (const std::string& linked : next->second)
                    if (seen.insert(linked).second) open.push_back(linked);
        }
        return false;
    };
    for (const Include& include : includes)
        if (include.from != include.to && depth.at(include.to) > depth.at(include.from) &&
            !reaches(include.from, include.to))
            problems.push_back("src/" + include.file + ":" + std::to_string(include.line) + " includes " +
                               include.to + "/, which tarnevo_" + include.from + " does not link");
    return problems;
}

TEST(LayerDirection, CatchesAnIncludeOrALinkThatPointsUpAndAnIncludeNoLinkReaches)
{
    const std::vector<std::string> table = {"top", "middle", "bottom"};
    const std::map<std::string, std::set<std::string>> links = {{"top", {"middle"}}, {"middle", {"bottom"}}};
    struct Case {
        std::vector<Include> includes;
        std::map<std::string, std::set<std::string>> links;
        std::size_t problems;
    };
    const Case cases[] = {
        {{{"top/a.cpp", 1, "top", "bottom"}, {"middle/b.hpp", 2, "middle", "middle"}}, links, 0},
        {{{"bottom/c.hpp", 3, "bottom", "middle"}}, links, 1},
        {{}, {{"middle", {"top"}}, {"top", {"middle"}}}, 1},
        {{{"top/a.cpp", 1, "top", "bottom"}}, {{"top", {"middle"}}}, 1},  // middle does not link bottom
    };
    for (const Case& c : cases) EXPECT_EQ(layerProblems(table, c.includes, c.links).size(), c.problems);
    EXPECT_EQ(layerProblems(table, {{"bottom/c.hpp", 3, "bottom", "top"}}, links).front(),
              "src/bottom/c.hpp:3 includes top/, a layer above bottom/");
}

TEST(LayerDirection, TheLayerTableListsEveryFolderOfSrcAndNoOther)
{
    const std::vector<std::string> table = layerTable(readFile(sourceDir / "docs/internals.md"));
    std::set<std::string> folders;
    for (const auto& entry : fs::directory_iterator(sourceDir / "src"))
        if (entry.is_directory()) folders.insert(entry.path().filename().string());
    EXPECT_EQ(std::set<std::string>(table.begin(), table.end()), folders);
    EXPECT_EQ(std::set<std::string>(table.begin(), table.end()).size(), table.size()) << "a folder listed twice";
}

TEST(LayerDirection, EveryIncludeAndLinkOfSrcPointsDownTheLayerTable)
{
    const std::vector<std::string> table = layerTable(readFile(sourceDir / "docs/internals.md"));
    const std::set<std::string> layers(table.begin(), table.end());
    std::vector<Include> includes;
    for (const auto& entry : fs::recursive_directory_iterator(sourceDir / "src")) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".hpp" && path.extension() != ".cpp")) continue;
        const fs::path relative = path.lexically_relative(sourceDir / "src");
        const std::string folder = relative.begin()->string();
        if (!layers.contains(folder)) continue;  // the table test names it
        for (Include& include : includesOf(relative.string(), folder, readFile(path), layers))
            includes.push_back(std::move(include));
    }
    const auto links = libraryLinks(readFile(sourceDir / "CMakeLists.txt"), layers);
    // Whatever the table says, it must be read: every layer, their includes and links.
    ASSERT_GE(table.size(), 8u);
    ASSERT_GE(includes.size(), 300u);
    ASSERT_GE(links.size(), table.size() - 1);
    for (const std::string& problem : layerProblems(table, includes, links)) ADD_FAILURE() << problem;
}

}  // namespace
