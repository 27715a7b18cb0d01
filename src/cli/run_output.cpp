#include "cli/run_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <system_error>

#include "cli/deferred_signals.hpp"
#include "cli/option_parsing.hpp"
#include "core/atomic_file.hpp"
#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "core/atomic_file.hpp"
#include "reports/output_names.hpp"
#include "reports/summary_index.hpp"

namespace tarnevo {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void usageError(const std::string& message)
{
    throw usageFailure("run", message);
}

[[noreturn]] void runFailure(const std::string& message)
{
    throw Failure(message);
}

// A name as a message can show it on one line: control characters as '?', and shortened.
std::string shown(std::string_view name)
{
    std::string text = shortenedForMessages(name);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text;
}

void checkGenomeNames(const RunOptions& options)
{
    if (options.genomeName && options.genomes.size() != 1)
        usageError("--name names one genome, and " + std::to_string(options.genomes.size()) + " are given");
    for (const fs::path& genome : options.genomes) {
        const std::string name = options.genomeNameFor(genome);
        const auto problem = genomeFolderNameProblem(name);
        if (!problem) continue;
        if (options.genomeName) usageError("--name \"" + shown(name) + "\": the name " + *problem);
        usageError(shown(genome.string()) + ": its genome name \"" + shown(name) + "\" " + *problem +
                   "; give the genome another name with --name, or rename the file");
    }
}

// The output folder held open when it exists; when it does not, the folder
// it would be made in is checked instead (it is made when the first genome is
// written, so a run that writes nothing leaves nothing behind).
Folder checkedOutputFolder(const fs::path& path)
{
    const std::string shownPath = nameForMessages(path);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOTDIR) usageError("-o " + shownPath + ": a part of the path is a file, not a folder");
        if (errno != ENOENT) runFailure("cannot reach the output folder " + shownPath + ": " + systemReason(errno));
        fs::path existing = fs::absolute(path).lexically_normal().parent_path();
        while (::stat(existing.c_str(), &status) != 0 && existing.has_relative_path())
            existing = existing.parent_path();
        if (!S_ISDIR(status.st_mode)) usageError("-o " + shownPath + ": a part of the path is a file, not a folder");
        if (::access(existing.c_str(), W_OK | X_OK) != 0)
            runFailure("cannot create the output folder " + shownPath + ": " + systemReason(errno) + " (in " +
                       nameForMessages(existing) + ")");
        return {};
    }
    if (!S_ISDIR(status.st_mode)) usageError("-o " + shownPath + ": is a file, not a folder");
    Folder folder = openFolder(path);
    if (!folder) runFailure("cannot open the output folder " + shownPath + ": " + systemReason(errno));
    if (::faccessat(folder.descriptor(), ".", W_OK | X_OK, AT_EACCESS) != 0)
        runFailure("cannot write into the output folder " + shownPath + ": " + systemReason(errno));
    return folder;
}

// Whether folder is one a run may replace as a whole: empty, or a genome
// folder tarnevo wrote (its summary.tsv begins with the table's header, or is
// a symbolic link, which a run replaces as it does at any of its files).
bool isReplaceableFolder(const Folder& folder)
{
    const UniqueDescriptor table(
        ::openat(folder.descriptor(), std::string(summaryFileName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!table) return errno == ELOOP || isEmptyFolder(folder);  // a link at its table is replaced as ours
    struct stat status {};
    if (::fstat(table.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    std::string start;
    // The header of this version begins with the earlier one, then a tab.
    if (readUpTo(table.get(), earlierSummaryHeader.size() + 1, start) != 0) return false;
    return start == std::string(earlierSummaryHeader) + "\n" || start == std::string(earlierSummaryHeader) + "\t";
}

std::string notOursMessage(const std::filesystem::path& place)
{
    return nameForMessages(place) + " is a folder that tarnevo did not write (it holds no " +
           std::string(summaryFileName) + " of a genome), ";
}

void checkGenomeFolders(const RunOptions& options, const Folder& output)
{
    for (const fs::path& genome : options.genomes) {
        const std::string name = options.genomeNameFor(genome);
        const fs::path place = output.path() / name;
        switch (kindOfNameIn(output, name)) {
            case NameKind::absent:
            case NameKind::regularFile:
            case NameKind::symbolicLink:  // replaced; what it points to is never touched
                continue;
            case NameKind::directory:
                if (const Folder folder = openFolderIn(output, name); folder && isReplaceableFolder(folder)) continue;
                runFailure(notOursMessage(place) + "and a rerun replaces the folder of genome " + shown(name) +
                           " as a whole: move it away or choose another -o");
            case NameKind::other:
                runFailure(nameForMessages(place) + " is " + describeForeignFile(place).value_or("not a regular file") +
                           ", where the folder of genome " + shown(name) + " goes; remove it or choose another -o");
        }
    }
}

void checkSummaryTable(const RunOptions& options, const Folder& output)
{
    const fs::path table = output.path() / std::string(summaryFileName);
    switch (kindOfNameIn(output, std::string(summaryFileName))) {
        case NameKind::absent:
        case NameKind::symbolicLink:  // replaced by the table, never followed
            return;
        case NameKind::regularFile: {
            std::vector<SummaryRow> rows;
            try {
                rows = readSummaryTable(table);
            } catch (const Failure& failure) {
                runFailure(std::string(failure.what()) + "; tarnevo adds its rows to this table: repair or remove it");
            }
            // Room for the genomes it does not list yet, before any is scanned and swapped in.
            std::set<std::string> listed;
            for (const SummaryRow& row : rows) listed.insert(row.genome);
            std::size_t added = 0;
            for (const fs::path& genome : options.genomes) added += listed.insert(options.genomeNameFor(genome)).second;
            if (rows.size() + added > mostSummaryRows)
                runFailure(tooManySummaryRows(nameForMessages(table)) + "; with the " + std::to_string(added) +
                           " genomes of this run it would hold " + std::to_string(rows.size() + added));
            return;
        }
        case NameKind::directory:
        case NameKind::other:
            runFailure(nameForMessages(table) + " is " + describeForeignFile(table).value_or("not a regular file") +
                       "; it must be the table of the folder's genomes: remove it or choose another -o");
    }
}

}  // namespace

void checkRunOutput(const RunOptions& options)
{
    checkGenomeNames(options);
    const Folder output = checkedOutputFolder(options.outputFolder);
    if (!output) return;  // a folder still to be made holds nothing in the way
    checkGenomeFolders(options, output);
    checkSummaryTable(options, output);
}

void checkReplaceableAtSwap(const Folder& folder, const std::string& genome)
{
    if (isReplaceableFolder(folder)) return;
    runFailure(notOursMessage(folder.path()) + "made while genome " + shown(genome) +
               " was worked on; it is kept as it is and the genome's results are not written: move it away or "
               "choose another -o");
}

void tidyRunOutput(const RunOptions& options)
{
    const Folder output = openFolder(options.outputFolder);
    if (!output) return;  // made when the first genome is written: nothing to tidy
    const DeferredSignals signals;
    const FolderLock lock(output);
    removeAbandonedTemporaries(output);
    reconcileSummaryTable(output, lock);
}

}  // namespace tarnevo
