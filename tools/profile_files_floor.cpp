// profile_files_floor: the cost of the profile files alone. A first phase hands
// every probing window to its evaluation through two files, freqOutgp (the
// window's profile) and freqOther (the profiles of its 3·b samples); this
// program writes and reads those files exactly as often, as large and in the
// same order, with a fixed value on every line and no counting, distances or
// test, so its time is the floor a whole phase cannot go below.
//
//   profile_files_floor --length L --kmer k --window w --step s --increment d
//                       --samples b [--dir DIRECTORY]
//
// Window geometry as in the first phase: sizes w, w+d, ... while the size is at
// most 20000 and less than L; starts 0, s, 2s, ... while the start is less than
// L - size. Prints the number of probing windows, the total seconds and the
// seconds per probing window.

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr long long largestWindowSize = 20000;
constexpr std::string_view profileLine = "0.003906\n";  // 1/256 as "%lf\n" writes it

struct Options {
    long long length = 0;
    int kmerLength = 0;
    long long windowSize = 0;
    long long windowStep = 0;
    long long windowIncrement = 0;
    int sampleCount = 0;
    std::filesystem::path directory = ".";
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openFile(const std::filesystem::path& path, const char* mode)
{
    File file(std::fopen(path.c_str(), mode));
    if (!file) {
        std::cerr << "profile_files_floor: cannot open " << path.string() << '\n';
        std::exit(1);
    }
    return file;
}

void writeProfile(std::FILE* file, const std::string& profileText)
{
    std::fwrite(profileText.data(), 1, profileText.size(), file);
}

// Reads the whole file into buffer (kept by the caller, so it stops growing
// once warm) and parses its values into values; returns how many it read.
std::size_t readProfileValues(const std::filesystem::path& path, std::vector<char>& buffer,
                              std::vector<double>& values)
{
    File file = openFile(path, "r");
    std::fseek(file.get(), 0, SEEK_END);
    const long size = std::ftell(file.get());
    std::rewind(file.get());
    if (buffer.size() < static_cast<std::size_t>(size)) buffer.resize(static_cast<std::size_t>(size));
    const std::size_t bytes = std::fread(buffer.data(), 1, static_cast<std::size_t>(size), file.get());

    const char* at = buffer.data();
    const char* const end = buffer.data() + bytes;
    std::size_t count = 0;
    while (count < values.size()) {
        while (at != end && (*at == '\n' || *at == ' ' || *at == '\t' || *at == '\r')) ++at;
        const auto [next, error] = std::from_chars(at, end, values[count]);
        if (error != std::errc{}) break;
        at = next;
        ++count;
    }
    return count;
}

void requireCount(std::size_t got, std::size_t expected, const char* name)
{
    if (got != expected) {
        std::cerr << "profile_files_floor: read " << got << " values from " << name << ", expected "
                  << expected << '\n';
        std::exit(1);
    }
}

template <typename Number>
bool parseNumber(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const std::string_view value = argv[i + 1];
        bool ok = true;
        if (name == "--length") ok = parseNumber(value, options.length);
        else if (name == "--kmer") ok = parseNumber(value, options.kmerLength);
        else if (name == "--window") ok = parseNumber(value, options.windowSize);
        else if (name == "--step") ok = parseNumber(value, options.windowStep);
        else if (name == "--increment") ok = parseNumber(value, options.windowIncrement);
        else if (name == "--samples") ok = parseNumber(value, options.sampleCount);
        else if (name == "--dir") options.directory = value;
        else ok = false;
        if (!ok) return false;
    }
    return argc % 2 == 1 && options.length > 0 && options.kmerLength >= 1 && options.kmerLength <= 7 &&
           options.windowSize >= 1 && options.windowStep >= 1 && options.windowIncrement >= 1 &&
           options.sampleCount >= 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::cerr << "usage: profile_files_floor --length L --kmer k --window w --step s --increment d\n"
                     "                           --samples b [--dir DIRECTORY]\n";
        return 2;
    }
    const std::size_t wordCount = std::size_t{1} << (2 * options.kmerLength);
    const std::size_t sampleWindows = 3 * static_cast<std::size_t>(options.sampleCount);
    const std::filesystem::path windowFile = options.directory / "freqOutgp";
    const std::filesystem::path samplesFile = options.directory / "freqOther";

    std::string profileText;
    for (std::size_t word = 0; word < wordCount; ++word) profileText += profileLine;
    std::vector<double> windowProfile(wordCount);
    std::vector<double> sampleProfiles(sampleWindows * wordCount);
    std::vector<char> buffer;
    std::error_code ignored;
    std::filesystem::remove(samplesFile, ignored);

    const auto started = std::chrono::steady_clock::now();
    long long windows = 0;
    for (long long size = options.windowSize; size <= largestWindowSize && size < options.length;
         size += options.windowIncrement) {
        for (long long start = 0; start < options.length - size; start += options.windowStep) {
            // As the scans do: remove the old file, then create it. Truncating a file
            // that still holds data would make ext4 write it out at close.
            std::filesystem::remove(windowFile, ignored);
            File window = openFile(windowFile, "w+");
            writeProfile(window.get(), profileText);
            for (std::size_t sample = 0; sample < sampleWindows; ++sample) {
                File samples = openFile(samplesFile, "a+");
                writeProfile(samples.get(), profileText);
            }
            window.reset();
            requireCount(readProfileValues(windowFile, buffer, windowProfile), wordCount, "freqOutgp");
            requireCount(readProfileValues(samplesFile, buffer, sampleProfiles), sampleProfiles.size(),
                         "freqOther");
            std::filesystem::remove(samplesFile);
            ++windows;
        }
        std::filesystem::remove(windowFile);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::cout << "probing windows: " << windows << '\n'
              << "total seconds: " << seconds << '\n'
              << "seconds per window: " << (windows > 0 ? seconds / static_cast<double>(windows) : 0.0)
              << '\n';
    return 0;
}
