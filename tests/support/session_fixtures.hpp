// What the command-line tests share: the sample genome, FASTA text of it, and
// a whole dialogue session run in-process with a fixed clock, whose files the
// command line must reproduce.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "dialogue/environment.hpp"
#include "dialogue/dialogue_phases.hpp"
#include "formats/result_file_names.hpp"
#include "dialogue/file_island_caller.hpp"
#include "support/scratch_directory.hpp"

namespace tarnevo::testing_support::session_fixtures {

namespace fs = std::filesystem;

inline const fs::path sourceDirectory = TARNEVO_SOURCE_DIR;

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample genome's letters: 300,000 of them, three planted islands.
inline const std::string& sampleLetters()
{
    static const std::string letters = [] {
        std::string text = readFile(sourceDirectory / "data/sample-genome.txt");
        std::erase_if(text, [](char c) { return c == '\n'; });
        return text;
    }();
    return letters;
}

inline std::string fastaRecord(const std::string& title, std::string_view letters)
{
    std::string text = ">" + title + "\n";
    for (std::size_t at = 0; at < letters.size(); at += 70) {
        text += letters.substr(at, 70);
        text += '\n';
    }
    return text;
}

inline constexpr std::uint32_t sessionSeed = 4242;

struct DialogueFiles {
    std::string firstResult, firstIslands, refinementResult, refinementIslands;
};

// The folder of a finished session and the four files it left.
struct DialogueSession {
    std::unique_ptr<ScratchDirectory> directory = std::make_unique<ScratchDirectory>();
    DialogueFiles files;
};

// A whole dialogue session on the sample genome (genome.txt): measure as given,
// k 3, windows 5000 to 20000 by 5000, step 2500, b 8, islands of 2 windows at
// P <= 0.05; the refinement at 4001, step 1000, islands at P <= 0.001.
inline DialogueSession dialogueSession(DistanceMeasure measure)
{
    DialogueSession session;
    const ScratchDirectory& directory = *session.directory;
    directory.write("genome.txt", sampleLetters());
    std::istringstream in;
    std::ostringstream out, err;
    Console console{in, out, err};
    const Environment environment{console, [] { return sessionSeed; }, directory.path()};
    KmerDictionary dictionary;
    const FirstPhaseParameters first{.kmerLength = 3,
                                     .windowSize = 5000,
                                     .sampleCount = 8,
                                     .windowStep = 2500,
                                     .windowIncrement = 5000,
                                     .genomeFileName = "genome.txt",
                                     .measure = measure};
    EXPECT_TRUE(runFirstPhase(environment, dictionary, first));
    callFirstPhaseIslandsOnFiles(environment, 2, 0.05, firstPhaseResultFileName(measure),
                                 firstPhaseIslandsFileName(measure));
    const RefinementParameters refinement{.kmerLength = 3,
                                          .windowSize = 4001,
                                          .sampleCount = 8,
                                          .windowStep = 1000,
                                          .genomeFileName = "genome.txt",
                                          .islandsFileName = firstPhaseIslandsFileName(measure),
                                          .measure = measure};
    runRefinement(environment, dictionary, refinement);
    callRefinementIslandsOnFiles(environment, 0.001, refinementResultFileName(measure),
                                 refinementIslandsFileName(measure));
    session.files = {directory.read(firstPhaseResultFileName(measure)), directory.read(firstPhaseIslandsFileName(measure)),
                     directory.read(refinementResultFileName(measure)), directory.read(refinementIslandsFileName(measure))};
    return session;
}

}  // namespace tarnevo::testing_support::session_fixtures
