#include "dialogue/file_hand_off.hpp"

#include <cerrno>
#include <exception>
#include <ostream>
#include <system_error>

#include "core/failure.hpp"

namespace tarnevo {

FileHandOff::FileHandOff(const Environment& environment, KmerDictionary& dictionary, DistanceMeasure measure,
                         ScanPhase phase)
    : environment_(environment), dictionary_(dictionary), measure_(measure), phase_(phase)
{
    // Whatever an earlier run left under these names (an interrupted run's
    // samples above all) must not mix into this one's windows.
    removeFile(environment_, windowProfileFileName);
    removeFile(environment_, sampleProfileFileName);
}

FileHandOff::~FileHandOff()
{
    if (std::uncaught_exceptions() == 0) return;  // a finished phase has deleted them and said so
    removeFile(environment_, windowProfileFileName);
    removeFile(environment_, sampleProfileFileName);
}

void FileHandOff::handOver(const HandOffWindow& window, WindowWork& work)
{
    ProfileFile windowFile = createWindowProfileFile();
    writeProfile(windowFile, window.probe, window.start, window.size, work);
    const auto samplePath = environment_.pathOf(sampleProfileFileName);
    // The window's first sample creates freqOther (the last window's file is
    // gone), the others are appended to it.
    ProfileFileMode mode = ProfileFileMode::createNew;
    for (const int start : window.sampleStarts) {
        ProfileFile file(samplePath, mode);
        if (!file.isOpen()) {
            const int error = errno;
            environment_.console.out << "Cannot open freqOther.txt file" << std::flush;
            throw Failure("Cannot open the profile file " + nameForMessages(samplePath) + ": " +
                          systemReason(error));
        }
        writeProfile(file, window.samples, start, window.size, work);
        file.close();
        mode = ProfileFileMode::appendExisting;
    }
    windowFile.close();
    readBack(windowProfileFileName, work.windowProfile);
    readBack(sampleProfileFileName, work.sampleProfiles);
}

ProfileFile FileHandOff::createWindowProfileFile()
{
    // The old file is removed first: truncating a file that still holds data
    // makes the file system write it out at close, which costs more than the
    // whole window.
    const auto path = environment_.pathOf(windowProfileFileName);
    removeFile(environment_, windowProfileFileName);  // absent is fine
    ProfileFile file(path, ProfileFileMode::createNew);
    if (!file.isOpen()) {
        const int error = errno;
        environment_.console.out << "Cannot open freqOutgp.txt file" << std::flush;
        throw Failure("Cannot create the profile file " + nameForMessages(path) + ": " +
                      systemReason(error));
    }
    return file;
}

void FileHandOff::writeProfile(ProfileFile& file, const KmerCountIndex& index, int start, int size, WindowWork& work)
{
    resetCounts(dictionary_);
    index.countWindow(static_cast<std::size_t>(start), static_cast<std::size_t>(size), work.profile.counts);
    writeCountedProfile(size, file, dictionary_, measure_, work.profile);
}

void FileHandOff::readBack(const char* name, std::span<double> values)
{
    // A file that cannot be opened leaves its array as it was.
    const auto read = readProfileValues(environment_.pathOf(name), values, readBuffer_);
    if (!read && phase_ == ScanPhase::first)
        environment_.console.err << "Unable to open " << name << '\n' << std::flush;
}

void FileHandOff::windowDone()
{
    const int error = removeFile(environment_, sampleProfileFileName);
    if (error != 0) reportSystemError(environment_.console, "Can not delete freqOther", error);
}

bool FileHandOff::deleteWindowProfileFile()
{
    const int error = removeFile(environment_, windowProfileFileName);
    if (error != 0) reportSystemError(environment_.console, "Can not delete freqOutgp", error);
    return error == 0;
}

void FileHandOff::sizeDone()
{
    deleteWindowProfileFile();
}

void FileHandOff::phaseDone()
{
    if (deleteWindowProfileFile()) environment_.console.out << "freqOutgp is deleted\n" << std::flush;
}

}  // namespace tarnevo
