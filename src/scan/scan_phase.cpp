/*
 * Stops a phase with a Failure at the first parameter it cannot run with, and manages the two
 * profile files and the work arrays of a phase. For a probing window, createWindowProfileFile
 * supplies an empty file for writeProfile, and writeSampleProfiles adds the windows listed in
 * sampleStarts to a second file. That second file is opened for appending, so it has to be deleted
 * before the next window's samples are written.
 */
#include <cerrno>
#include <exception>
#include <ostream>
#include <string>
#include <system_error>

#include "core/failure.hpp"
#include "composition/kmer_codes.hpp"
#include "scan/scan_phase_internal.hpp"

namespace tarnevo {

void checkScanParameters(Console& console, int kmerLength, int windowSize, std::string_view windowName,
                         int windowStep, int sampleCount)
{
    // k is checked before the window size, whose lower bound it is.
    if (kmerLength < 1 || kmerLength > longestKmerLength)
        throw Failure("The size of k-tuples must be from 1 to " + std::to_string(longestKmerLength) + ", not " +
                             std::to_string(kmerLength) + ".");
    if (windowSize < kmerLength)
        throw Failure("The " + std::string(windowName) + " must be at least the size of k-tuples (" +
                             std::to_string(kmerLength) + "), not " + std::to_string(windowSize) + ".");
    checkAtLeastOne(console, windowStep, "size of the overlapping probing window");
    if (sampleCount < 0)
        throw Failure("The number of random samples cannot be negative, not " + std::to_string(sampleCount) +
                             ".");
}

void checkAtLeastOne(Console&, int value, std::string_view what)
{
    if (value < 1)
        throw Failure("The " + std::string(what) + " must be at least 1, not " + std::to_string(value) + ".");
}

void deleteOldResult(const Environment& environment, const std::string& name)
{
    const int error = removeFile(environment, name);
    if (error == 0)
        environment.console.out << name << " is deleted\n" << std::flush;
    else
        reportSystemError(environment.console, name + " does not exist", error);
}

// The arrays follow from k and b: k = 2 and b = 5 give 16 window values, 15 starts and 240 sample
// values. sampleCount must not be negative, since the cast would turn it into a huge size;
// checkScanParameters refuses such a value.
ScanWork::ScanWork(const Environment& environment, KmerDictionary& dictionary, int kmerLength, int sampleCount,
                   DistanceMeasure measure)
    : windowProfile(wordCount(kmerLength), 0.0),
      sampleProfiles(3 * static_cast<std::size_t>(sampleCount) * wordCount(kmerLength), 0.0),
      sampleStarts(3 * static_cast<std::size_t>(sampleCount), 0),
      evaluation(sampleCount),
      environment_(environment),
      dictionary_(dictionary),
      measure_(measure),
      profile_(kmerLength)
{
}

ScanWork::~ScanWork()
{
    // The count is above zero while an exception unwinds the stack. Results of the removals below
    // are ignored, so a file that was not yet created goes unreported.
    if (std::uncaught_exceptions() == 0) return;  // a finished phase has deleted them and said so
    removeFile(environment_, windowProfileFileName);
    removeFile(environment_, sampleProfileFileName);
}

ProfileFile ScanWork::createWindowProfileFile()
{
    const auto path = environment_.pathOf(windowProfileFileName);
    removeFile(environment_, windowProfileFileName);  // absent is fine
    ProfileFile file(path, "w+");
    if (!file.isOpen()) {
        // errno is copied first because the console output may overwrite it.
        const int error = errno;
        environment_.console.out << "Cannot open freqOutgp.txt file" << std::flush;
        throw Failure("Cannot create the profile file " + path.string() + ": " +
                                          std::generic_category().message(error));
    }
    return file;
}

void ScanWork::writeProfile(ProfileFile& file, const KmerCountIndex& index, int start, int size)
{
    // profile_ carries the counts from countWindow to writeCountedProfile, so one ScanWork can
    // write only one profile at a time. start and size are cast to unsigned and must not be
    // negative.
    resetCounts(dictionary_);
    index.countWindow(static_cast<std::size_t>(start), static_cast<std::size_t>(size), profile_.counts);
    writeCountedProfile(size, file, dictionary_, measure_, profile_);
}

void ScanWork::writeSampleProfiles(const KmerCountIndex& index, int size)
{
    const auto path = environment_.pathOf(sampleProfileFileName);
    for (const int start : sampleStarts) {
        // Append mode puts the profiles in the order of sampleStarts, behind whatever the file
        // already holds.
        ProfileFile file(path, "a+");
        if (!file.isOpen()) {
            environment_.console.out << "Cannot open freqOther.txt file" << std::flush;
            continue;
        }
        writeProfile(file, index, start, size);
    }
}

void ScanWork::deleteSampleProfileFile()
{
    const int error = removeFile(environment_, sampleProfileFileName);
    if (error != 0) reportSystemError(environment_.console, "Can not delete freqOther", error);
}

// The failure is returned as well as reported, whereas deleteSampleProfileFile only reports it.
bool ScanWork::deleteWindowProfileFile()
{
    const int error = removeFile(environment_, windowProfileFileName);
    if (error != 0) reportSystemError(environment_.console, "Can not delete freqOutgp", error);
    return error == 0;
}

}  // namespace tarnevo
