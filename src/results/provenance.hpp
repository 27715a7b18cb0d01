// Provenance: how a result was made, written into every result file of
// `tarnevo run` and `tarnevo report` as lines that each format reads as a
// comment ("#!" lines, as GFF3 files conventionally carry "#!genome-build"
// or "#!processor"), and as a block of the HTML report:
//
//   #!tarnevo-version 1.1.0
//   #!command tarnevo run --seed 7 -o results 'my genome.fa'
//   #!input 'my genome.fa' bytes=1234567 sha256=<64 hexadecimal digits>
//   #!tool aragorn path=/usr/bin/aragorn version='ARAGORN v1.2.38 Dean Laslett'
//   #!seed 7
//   #!date 2026-12-25T07:40:00Z
//
// The command holds every argument as given, quoted for a POSIX shell so
// that it can be pasted back; an input is named as it was given (quoted the
// same way, "-" for standard input), with the number of bytes read and their
// SHA-256, compressed files as they are on disk. Each program of the field
// the run called (aragorn, barrnap) is named with the file it ran and the
// version it reported, quoted the same way. The date is UTC, ISO 8601,
// to the second.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnevo {

struct InputFileRecord {
    std::string path;      // as given on the command line
    std::uint64_t bytes = 0;
    std::string sha256;    // hexadecimal, lower case
};

struct ToolRecord {
    std::string name;     // "aragorn", "barrnap"
    std::string path;     // the executable run
    std::string version;  // the version line it printed ("barrnap 0.9")
};

struct Provenance {
    std::string version;               // empty: no provenance (a model made in memory)
    std::vector<std::string> command;  // the program's words and arguments, unquoted
    std::vector<InputFileRecord> inputs;
    std::vector<ToolRecord> tools;      // the programs of the field the run called
    std::optional<std::uint32_t> seed;  // none for a dialogue session, which does not record it
    std::string date;                   // UTC, ISO 8601

    bool present() const { return !version.empty(); }
};

// word quoted for a POSIX shell: as it is when it holds only letters, digits
// and "%+,-./:=@_", in single quotes otherwise, and in bash's $'...' form
// (\n, \t, \xHH) when it holds a control character, so the command stays
// on one line.
std::string shellQuoted(std::string_view word);

// The words quoted and joined by blanks.
std::string quotedCommandLine(const std::vector<std::string>& words);

// The provenance as "name value" lines without their prefix or line end:
// "tarnevo-version ...", "command ...", one "input ..." per input, one
// "tool ..." per tool, "seed ..." (when known), "date ...". Empty when absent.
std::vector<std::string> provenanceLines(const Provenance& provenance);

// The same lines, each after "#!" and with its line end: the comment block
// of the BED, GFF3, TSV and bedGraph files.
std::string provenanceComments(const Provenance& provenance);

// time as UTC in ISO 8601, "2026-12-25T07:40:00Z".
std::string isoDateUtc(std::time_t time);

// The date a run records: SOURCE_DATE_EPOCH (the reproducible-builds
// convention: seconds since 1970-01-01 UTC) when sourceDateEpoch is not null,
// the clock's now otherwise. Throws Failure (usage error) for a value that is
// not a whole number from 0 to 253402300799 (the last second of year 9999).
std::string provenanceDate(const char* sourceDateEpoch, std::time_t now);

}  // namespace tarnevo
