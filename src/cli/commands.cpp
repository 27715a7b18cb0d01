#include "cli/commands.hpp"

#include <cerrno>
#include <iostream>
#include <string_view>
#include <system_error>

#include "cli/deferred_signals.hpp"
#include "cli/report_command.hpp"
#include "cli/run_command.hpp"
#include "cli/summarize_command.hpp"
#include "core/failure.hpp"
#include "core/failure_report.hpp"

namespace tarnevo {
namespace {

// A subcommand: its name, what runs it (with the arguments after the name),
// and its lines in the program's help.
struct Subcommand {
    std::string_view name;
    int (*run)(const std::vector<std::string>& arguments);
    std::string_view usage;  // after "tarnevo NAME "
    std::string_view help;
};

constexpr Subcommand subcommands[] = {
    {"run", runRunCommand, "[options] GENOME...", "scan FASTA/FASTQ genomes without prompts (tarnevo run --help)"},
    {"report", runReportCommand, "--genome G [options]", "the standard result files from a dialogue session's files"},
    {"summarize", runSummarizeCommand, "DIR... -o OUTDIR",
     "one summary.tsv and index.html over the results of several runs"},
};

// The help column of the usage lines.
constexpr std::string_view helpIndent = "                               ";

std::string programHelp()
{
    std::string text =
        "Tarnevo finds genomic islands: stretches of a genome whose k-mer composition differs from the rest.\n"
        "\n"
        "Usage:\n"
        "  tarnevo                      the interactive dialogue, in the current folder\n";
    for (const Subcommand& command : subcommands)
        text += "  tarnevo " + std::string(command.name) + " " + std::string(command.usage) + "\n" +
                std::string(helpIndent) + std::string(command.help) + "\n";
    return text + "  tarnevo --version            the version\n";
}

// "run, report and summarize".
std::string subcommandNames()
{
    std::string names;
    const std::size_t count = std::size(subcommands);
    for (std::size_t i = 0; i < count; ++i)
        names += (i == 0 ? "" : i + 1 == count ? " and " : ", ") + std::string(subcommands[i].name);
    return names;
}

// The program's own options; a Failure for anything else.
int runProgramOption(const std::string& command)
{
    if (command == "-h" || command == "--help") {
        std::cout << programHelp() << std::flush;
        return 0;
    }
    if (command == "--version") {
        std::cout << "tarnevo " << TARNEVO_VERSION << '\n' << std::flush;
        return 0;
    }
    throw Failure("unknown command \"" + command + "\"; the commands are " + subcommandNames() +
                      " (see tarnevo --help)",
                  usageErrorStatus);
}

// Runs the subcommand or program option the arguments name. Whatever fails is
// reported here, once, in the voice of the command that met it: "tarnevo
// run: ...", or "tarnevo: ..." for the program's own.
int dispatch(const std::vector<std::string>& arguments)
{
    const std::string& command = arguments.front();
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    for (const Subcommand& subcommand : subcommands)
        if (command == subcommand.name)
            return statusOf([&] { return subcommand.run(rest); }, std::cerr, "tarnevo " + std::string(subcommand.name));
    return statusOf([&] { return runProgramOption(command); }, std::cerr, "tarnevo");
}

}  // namespace

int runCommand(const std::vector<std::string>& arguments)
{
    reportFileSizeLimitAsWriteError();  // every command writes its files whole or not at all
    installCommandLineSignalHandlers();
    const int status = dispatch(arguments);
    // Help and version go to standard output: a full disk or a closed pipe
    // there must not pass for success.
    errno = 0;
    std::cout.flush();
    if (!std::cout) {
        const int error = errno;
        std::cerr << "tarnevo: cannot write standard output"
                  << (error != 0 ? ": " + systemReason(error) : std::string()) << '\n'
                  << std::flush;
        return status != 0 ? status : runFailedStatus;
    }
    return status;
}

}  // namespace tarnevo
