// validity_genome: writes an island-free genome as a FASTA file of one record,
// for judging how many islands a scan calls where there are none.
//
//   validity_genome uniform --length N [--gc F] --seed S --name NAME --out FILE
//   validity_genome markov  --train FASTA [--record NAME] --length N --seed S --name NAME --out FILE
//   validity_genome shuffle --source FASTA [--record NAME] --regions TSV --accession ACC
//                           [--block N] --seed S --name NAME --out FILE
//
// uniform: independent letters at G+C content F (default 0.5). markov: an
// order-5 chain counted on both strands of the record (default: the file's
// first). shuffle: the record with the island and island-comparative rows of
// the accession in the reference-regions table cut out, the rest in blocks of N
// letters (default 5000) in a random order. The same arguments give the same
// bytes.

#include <charconv>
#include <iostream>
#include <map>
#include <string>
#include <string_view>

#include "core/atomic_file.hpp"
#include "core/failure.hpp"
#include "null_genomes.hpp"

namespace {

using tarnevo::Failure;
namespace validity = tarnevo::validity;

constexpr std::string_view usage =
    "usage: validity_genome uniform --length N [--gc F] --seed S --name NAME --out FILE\n"
    "       validity_genome markov --train FASTA [--record NAME] --length N --seed S --name NAME --out FILE\n"
    "       validity_genome shuffle --source FASTA [--record NAME] --regions TSV --accession ACC [--block "
    "N]\n"
    "                               --seed S --name NAME --out FILE\n";

class Arguments {
public:
    Arguments(int argc, char** argv)
    {
        for (int i = 2; i < argc; i += 2) {
            const std::string_view key = argv[i];
            if (key.substr(0, 2) != "--" || i + 1 >= argc)
                throw Failure("expected --OPTION VALUE pairs, got '" + std::string(key) + "'", 2);
            values_[std::string(key.substr(2))] = argv[i + 1];
        }
    }

    std::string text(const std::string& key, const std::string& fallback = {}) const
    {
        const auto found = values_.find(key);
        if (found != values_.end()) return found->second;
        if (fallback.empty()) throw Failure("--" + key + " is needed", 2);
        return fallback;
    }

    // The value, or empty when the option is not given.
    std::string values(const std::string& key) const
    {
        const auto found = values_.find(key);
        return found == values_.end() ? std::string() : found->second;
    }

    long long whole(const std::string& key, const std::string& fallback = {}) const
    {
        const std::string value = text(key, fallback);
        long long number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (error != std::errc() || end != value.data() + value.size() || number < 0)
            throw Failure("--" + key + " takes a whole number, not '" + value + "'", 2);
        return number;
    }

    double fraction(const std::string& key, const std::string& fallback) const
    {
        const std::string value = text(key, fallback);
        std::size_t used = 0;
        double number = -1;
        try {
            number = std::stod(value, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != value.size() || !(number >= 0 && number <= 1))
            throw Failure("--" + key + " takes a fraction from 0 to 1, not '" + value + "'", 2);
        return number;
    }

private:
    std::map<std::string, std::string> values_;
};

const tarnevo::SequenceRecord& recordOf(const tarnevo::SequenceFile& file, const std::string& name,
                                        const std::string& path)
{
    if (name.empty()) return file.records.front();
    for (const auto& record : file.records)
        if (record.name == name) return record;
    throw Failure(path + " has no record named '" + name + "'");
}

void run(int argc, char** argv)
{
    if (argc < 2) throw Failure(std::string(usage), 2);
    const std::string_view kind = argv[1];
    const Arguments arguments(argc, argv);
    const auto seed = static_cast<std::uint64_t>(arguments.whole("seed"));
    std::string letters;
    if (kind == "uniform") {
        letters = validity::uniformLetters(arguments.whole("length"), arguments.fraction("gc", "0.5"), seed);
    } else if (kind == "markov") {
        const std::string path = arguments.text("train");
        const auto file = tarnevo::readSequenceFile(path);
        const auto& record = recordOf(file, arguments.values("record"), path);
        letters =
            validity::markovLetters(validity::countWords(record.letters), arguments.whole("length"), seed);
    } else if (kind == "shuffle") {
        const std::string path = arguments.text("source");
        const auto file = tarnevo::readSequenceFile(path);
        const auto& record = recordOf(file, arguments.values("record"), path);
        const auto removed =
            validity::islandStretches(arguments.text("regions"), arguments.text("accession"));
        if (removed.empty()) throw Failure("the table has no island rows for " + arguments.text("accession"));
        letters = validity::shuffledOutside(record, removed,
                                            static_cast<int>(arguments.whole("block", "5000")), seed);
    } else {
        throw Failure("unknown kind '" + std::string(kind) + "'\n" + std::string(usage), 2);
    }
    tarnevo::writeFileAtomically(arguments.text("out"), validity::fastaText(arguments.text("name"), letters));
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        run(argc, argv);
        return 0;
    } catch (const Failure& failure) {
        std::cerr << "validity_genome: " << failure.what() << '\n';
        return failure.status();
    }
}
