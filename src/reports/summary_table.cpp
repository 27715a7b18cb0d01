/*
 * Turns summary rows into tab-separated lines and back, and keeps the tables on disk in step with
 * the genome folders beside them. Writing and reading share settingKinds and settingProblem, so a
 * later column is held to one rule in both directions. Table files pass through readNumberedRows,
 * which picks the layout from the header and hands the other lines to parseSummaryRow.
 * replaceSummaryRow and reconcileSummaryTable work under the folder's lock: they read the old
 * table, build a new list of rows and write the table whole. collectSummaries reads several tables
 * and rewrites their paths for one new place.
 */
#include "reports/summary_table.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <optional>
#include <limits>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "core/atomic_file.hpp"
#include "core/failure.hpp"
#include "core/owned_file.hpp"
#include "core/text_lines.hpp"

namespace tarnevo {

namespace {

// These counts must match the names in the three headers. settingKinds and laterColumns cover the
// 29 - 11 = 18 later columns, and a table of the settings layout fills the first 23 - 11 = 12 of
// them.
constexpr int earlierColumnCount = 11;
constexpr int settingsColumnCount = 23;
constexpr int columnCount = 29;
constexpr std::string_view notRefinedText = "-";
constexpr std::string_view notRecorded = "NA";

// What a column of the later versions (from length on) may hold: "NA", and
// a whole number in a range, a P-value or "-", a null model, a list of
// relatives, a count or "-", a replicon rule, an evidence list, or any name.
enum class Setting {
    count, name, measure, kmer, size, pValue, nullModel, relatives, replicates, sizeOrNone, replicons, evidence
};
// Entry i describes column 11 + i, so the order must be that of the header and of laterColumns;
// entry 12, for instance, is column 23, relatives. A new column needs its entry here as well: a
// list that is too short still compiles, and the entries left out become Setting::count.
constexpr Setting settingKinds[columnCount - earlierColumnCount] = {
    Setting::count, Setting::name,   Setting::measure, Setting::kmer,   Setting::size,     Setting::size,
    Setting::size,  Setting::size,   Setting::pValue,  Setting::pValue, Setting::pValue,   Setting::nullModel,
    Setting::relatives, Setting::replicates, Setting::sizeOrNone, Setting::pValue, Setting::replicons,
    Setting::evidence};

// The genes the evidence column may name after its first word, in their order.
constexpr std::string_view evidenceSearches[] = {"trna", "rrna", "mobility"};

// Whether text is evidenceColumn's form: "none", or "score" or
// "composition" and then searched genes, each once and in their order.
bool evidenceList(std::string_view text)
{
    // "none" stands alone: "none+trna" fails below, because its first word is neither "score" nor
    // "composition".
    if (text == "none") return true;
    std::size_t plus = text.find('+');
    const std::string_view calling = text.substr(0, plus);
    if (calling != "score" && calling != "composition") return false;
    std::size_t next = 0;  // the first of evidenceSearches that may still follow
    // next moves only forward, which enforces both the order and the absence of repeats. In
    // "score+trna+mobility", trna matches entry 0 and next becomes 1, then mobility skips rrna and
    // matches entry 2. In "score+rrna+trna", next is 2 after rrna, so trna is not found and the
    // text is refused. A '+' at the end leaves an empty word, which matches nothing.
    while (plus != std::string_view::npos) {
        text.remove_prefix(plus + 1);
        plus = text.find('+');
        const std::string_view word = text.substr(0, plus);
        while (next < std::size(evidenceSearches) && evidenceSearches[next] != word) ++next;
        if (next == std::size(evidenceSearches)) return false;
        ++next;
    }
    return true;
}

bool isSha256(std::string_view text)
{
    // Upper-case digits are refused, so one hash has one spelling in the tables.
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Whether text is relativesColumn's list: NAME=SHA256 entries separated by
// ',', each name not empty and free of the letters it escapes.
bool relativesList(std::string_view text)
{
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view entry = text.substr(0, comma);
        const std::size_t equals = entry.find('=');
        // The first '=' ends the name. One left unescaped inside a name would put more than 64
        // characters after it, and isSha256 refuses that. An empty text or a ',' at the end leaves
        // an entry without '=', which is refused too.
        if (equals == 0 || equals == std::string_view::npos || !isSha256(entry.substr(equals + 1)) ||
            entry.substr(0, equals).find_first_of("\t\n\r") != std::string_view::npos)
            return false;
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

// The bounds decide the type that is parsed. from_chars skips no white space and takes no leading
// '+', a number too large for the type comes back as an error, and comparing ptr with the end
// refuses trailing text such as "12x".
template <typename Integer>
bool wholeIn(std::string_view text, Integer smallest, Integer largest)
{
    Integer value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size() && value >= smallest &&
           value <= largest;
}

// Empty when text fits a column of that kind; what it must be otherwise.
std::string settingProblem(Setting kind, std::string_view text)
{
    // Names come before the "NA" test because they have a rule of their own; "NA" passes it like
    // other text that is not empty. The other kinds accept "NA", which is what rows of earlier
    // layouts hold.
    if (kind == Setting::name)
        return text.empty() || text.find_first_of("\t\n\r") != std::string_view::npos
                   ? "a name without tabs or line ends"
                   : "";
    if (text == notRecorded) return "";
    switch (kind) {
        case Setting::count:
            // The type is spelled out because 0 is an int and the upper bound is not, so the
            // template could not deduce one type from both.
            return wholeIn<std::int64_t>(text, 0, std::numeric_limits<std::int64_t>::max()) ? "" : "NA or a whole number of 0 or more";
        case Setting::measure:
            return wholeIn(text, 1, 6) ? "" : "NA or a whole number from 1 to 6";
        case Setting::kmer:
            return wholeIn(text, 1, 7) ? "" : "NA or a whole number from 1 to 7";
        case Setting::size:
            return wholeIn(text, 0, std::numeric_limits<int>::max()) ? "" : "NA or a whole number of 0 or more";
        case Setting::pValue: {
            if (text == "-") return "";
            double value = -1;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
            // from_chars also reads "nan" and "inf". The range comparisons refuse both, since a
            // comparison with NaN is false.
            const bool good = !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size() &&
                              value >= 0 && value <= 1;
            return good ? "" : "NA, - or a number from 0 to 1";
        }
        case Setting::nullModel:
            return text == "empirical" || text == "median" || text == "none" ? "" : "NA, empirical, median or none";
        case Setting::relatives:
            return text == "-" || relativesList(text) ? "" : "NA, - or NAME=SHA256 entries separated by ','";
        case Setting::replicates:
            return wholeIn(text, 1, std::numeric_limits<int>::max()) ? "" : "NA or a whole number of 1 or more";
        case Setting::sizeOrNone:
            return text == "-" || wholeIn(text, 1, std::numeric_limits<int>::max())
                       ? ""
                       : "NA, - or a whole number of 1 or more";
        case Setting::replicons:
            return text == "auto" || text == "pool" || text == "each" ? "" : "NA, auto, pool or each";
        case Setting::evidence:
            return evidenceList(text) ? ""
                                      : "NA, none, or score or composition followed by +trna, +rrna and +mobility "
                                        "in that order (\"score+trna+rrna+mobility\")";
        case Setting::name:
            break;
    }
    return "";
}

// The later columns of a row, in header order.
std::array<std::string*, columnCount - earlierColumnCount> laterColumns(SummaryRow& row)
{
    // The pointers lead into row itself, so reading and writing can go over the columns by the
    // index of settingKinds. They hold only while row lives and stays where it is.
    return {&row.length, &row.run,  &row.measure, &row.k,   &row.window,       &row.increment,
            &row.step,   &row.samples, &row.fdr,  &row.cutoff, &row.refineCutoff, &row.nullModel,
            &row.relatives, &row.replicates, &row.nullWindows, &row.extend, &row.replicons, &row.evidence};
}

// --- Formatting ------------------------------------------------------------

std::string fixed(double value, int decimals)
{
    return fixedDecimals(value, decimals);
}

// The parser splits at tabs and the file at line ends, so a name holding either would come back as
// more columns or lines than were written.
void checkText(std::string_view column, const std::string& text)
{
    if (text.empty()) throw Failure("A summary row needs a " + std::string(column) + "; it is empty");
    if (text.find_first_of("\t\n\r") != std::string::npos)
        throw Failure("The " + std::string(column) + " \"" + text +
                      "\" holds a tab or a line end, which a summary table cannot hold");
}

void checkAtLeastZero(std::string_view column, std::int64_t value, const std::string& genome)
{
    if (value < 0)
        throw Failure("The " + std::string(column) + " of genome \"" + genome + "\" must be 0 or more, not " +
                      std::to_string(value));
}

// --- Parsing ---------------------------------------------------------------

// The columns of a line; more or fewer than expected is the caller's to report.
std::vector<std::string_view> splitColumns(std::string_view line)
{
    // The views point into line, whose text must outlive them. Empty columns are kept: "a\t" gives
    // "a" and an empty one, and an empty line gives one empty column, so the caller's count is
    // exact.
    std::vector<std::string_view> columns;
    while (true) {
        const std::size_t tab = line.find('\t');
        columns.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return columns;
        line.remove_prefix(tab + 1);
    }
}

// The header's name of column index, for messages.
std::string_view columnName(int index)
{
    // The current header serves the rows of each layout, because the earlier headers are
    // beginnings of it. index counts from 0 and must be below columnCount: index 1 drops "genome"
    // and its tab and returns "records".
    std::string_view header = summaryHeader;
    for (int i = 0; i < index; ++i) header.remove_prefix(header.find('\t') + 1);
    return header.substr(0, header.find('\t'));
}

// Reads typed values out of the split columns of one row and throws a Failure that names the
// place, the column and its text when one does not fit. It keeps a view and a reference, so where
// and columns must outlive it. Indexes are not checked here; parseSummaryRow compares the number
// of columns before it makes one.
class RowParser {
public:
    RowParser(std::string_view where, const std::vector<std::string_view>& columns)
        : where_(where), columns_(columns)
    {
    }

    std::string text(int index) const
    {
        if (columns_[index].empty()) fail(index, "a name");
        // Tabs and line feeds were used up in splitting the text, so a carriage return is what can
        // still be left, as in a table saved with CRLF line ends.
        if (columns_[index].find('\r') != std::string_view::npos) fail(index, "a name without a carriage return");
        return std::string(columns_[index]);
    }

    // Integer is named by the caller and sets the default upper bound. With an unsigned type, as
    // for the seed, from_chars takes no minus sign, so "-1" is refused rather than wrapped round
    // to a large number.
    template <typename Integer>
    Integer whole(int index, Integer smallest, Integer largest = std::numeric_limits<Integer>::max()) const
    {
        Integer value{};
        if (!parsesWhole(columns_[index], value) || value < smallest || value > largest)
            fail(index, "a whole number from " + std::to_string(smallest) + " to " + std::to_string(largest));
        return value;
    }

    // The finite test is separate from the range because a caller may pass infinity as largest, as
    // is done for the seconds; "inf" would otherwise be within the range.
    double decimal(int index, double smallest, double largest, const std::string& expected) const
    {
        const std::string_view field = columns_[index];
        double value = 0;
        const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
        if (field.empty() || result.ec != std::errc() || result.ptr != field.data() + field.size() ||
            !std::isfinite(value) || value < smallest || value > largest)
            fail(index, expected);
        return value;
    }

    bool isNotRefined(int index) const { return columns_[index] == notRefinedText; }

    // Being noreturn, it lets the readers above go on after a failed test without a dummy return
    // value.
    [[noreturn]] void fail(int index, const std::string& expected) const
    {
        throw Failure(std::string(where_) + ": the " + std::string(columnName(index)) + " column holds \"" +
                      std::string(columns_[index]) + "\"; expected " + expected);
    }

private:
    template <typename Integer>
    static bool parsesWhole(std::string_view field, Integer& value)
    {
        const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
        return !field.empty() && result.ec == std::errc() && result.ptr == field.data() + field.size();
    }

    std::string_view where_;
    const std::vector<std::string_view>& columns_;
};

// --- Files -----------------------------------------------------------------

struct NumberedRow {
    SummaryRow row;
    int line = 0;
};

std::string lineName(const std::filesystem::path& file, int line)
{
    return placeInFile(file.string(), line);
}

// The table is read whole, but only from a regular file (a named pipe or a
// device could block or never end) of at most longestInputFile bytes, and no
// line may be longer than longestTableLine.
std::vector<NumberedRow> readNumberedRows(const std::filesystem::path& file)
{
    std::optional<std::string> text;
    try {
        text = readInputFile(file);
    } catch (const Failure& failure) {
        throw Failure("Cannot read " + std::string(failure.what()));
    }
    // No text and no Failure is reported as a missing file, with the system's own wording for
    // ENOENT.
    if (!text) throw Failure("Cannot read " + file.string() + ": " + systemReason(ENOENT));
    const TextLines lines = splitTextLines(*text, file.string());
    std::vector<NumberedRow> rows;
    int number = 0;
    SummaryLayout layout = SummaryLayout::current;  // an earlier version's table has fewer columns
    for (const std::string_view line : lines.lines) {
        ++number;
        // Tested before the line is parsed, because a cut row can still look whole:
        // "score+trna+rrna" cut to "score+trna" is a valid evidence column, and the loss would go
        // unnoticed. A header without a line end is refused in the same way.
        if (number == static_cast<int>(lines.lines.size()) && !lines.lastLineEnded)
            throw Failure(lineName(file, number) + ": no line end: the table was cut short");
        if (number == 1) {
            // The headers are compared whole, so a table with other names or another order of
            // columns is refused instead of being read into the wrong fields.
            if (line == earlierSummaryHeader)
                layout = SummaryLayout::earliest;
            else if (line == settingsSummaryHeader)
                layout = SummaryLayout::settings;
            else if (line != summaryHeader)
                throw Failure(lineName(file, 1) + ": not the header of a summary table; expected \"" +
                              std::string(summaryHeader) + "\" (or an earlier \"" +
                              std::string(settingsSummaryHeader) + "\" or \"" + std::string(earlierSummaryHeader) +
                              "\")");
            continue;
        }
        // Tested before the row is parsed and added: a table of exactly mostSummaryRows rows
        // passes, and the next row throws.
        if (rows.size() == mostSummaryRows) throw Failure(tooManySummaryRows(file.string()));
        rows.push_back({parseSummaryRow(line, lineName(file, number), layout), number});
    }
    // Without a line the loop has checked no header, so an empty file needs its own refusal. A
    // table of the header alone is valid and gives no rows.
    if (number == 0)
        throw Failure(file.string() + " is empty; expected the header line \"" + std::string(summaryHeader) +
                      "\"");
    return rows;
}

// path relative to base, both made absolute first, element by element as a
// browser resolves a link.
std::string relativeLink(const std::filesystem::path& path, const std::filesystem::path& base)
{
    // Works on the text of the paths and the current folder, so the files need not exist. Both
    // sides must be absolute, as lexically_relative finds no answer between an absolute and a
    // relative path. For example, "out/a/report.html" seen from "all" becomes
    // "../out/a/report.html", and a path seen from itself is ".".
    auto normal = [](const std::filesystem::path& p) {
        return std::filesystem::absolute(p).lexically_normal();
    };
    return normal(path).lexically_relative(normal(base)).generic_string();
}

}  // namespace

std::string tooManySummaryRows(const std::string& table)
{
    return table + ": more than " + std::to_string(mostSummaryRows) + " rows; a summary table lists at most " +
           std::to_string(mostSummaryRows) + " genomes: split them over several folders";
}

std::string fixedDecimals(double value, int decimals)
{
    // Room for the longest fixed form of a double: a sign, 309 digits, the
    // point and up to 20 decimals.
    std::array<char, 1 + 309 + 1 + 20> buffer;
    // The limit of 20 decimals is what makes the buffer large enough, so it is tested before
    // to_chars writes. to_chars rounds and ignores the locale: 0.9504 with 3 decimals gives
    // "0.950", with a point everywhere.
    if (!std::isfinite(value) || decimals < 0 || decimals > 20)
        throw Failure("Cannot write the number " + std::to_string(value) + " with " + std::to_string(decimals) +
                      " decimals in a summary table");
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        throw Failure("Cannot write the number " + std::to_string(value) + " in a summary table");
    return {buffer.data(), result.ptr};
}

std::string relativesColumn(std::span<const SummaryRelative> relatives)
{
    if (relatives.empty()) return "-";
    std::string text;
    for (const SummaryRelative& relative : relatives) {
        // The reader refuses such a hash, so it is stopped here, where the message can still name
        // the relative.
        if (!isSha256(relative.sha256))
            throw Failure("The SHA-256 \"" + relative.sha256 + "\" of relative " + relative.name +
                          " cannot be written in a summary table; expected 64 lower-case hexadecimal digits");
        if (!text.empty()) text += ',';
        // '%' is escaped as well, so that different names stay different: "a,b" becomes "a%2Cb",
        // while a file really named "a%2Cb" becomes "a%252Cb". With ',' and '=' escaped,
        // relativesList can split at these characters without decoding anything.
        for (const char c : relative.name) {
            if (c == '%') text += "%25";
            else if (c == ',') text += "%2C";
            else if (c == '=') text += "%3D";
            else if (c == '\t') text += "%09";
            else if (c == '\n') text += "%0A";
            else if (c == '\r') text += "%0D";
            else text += c;
        }
        text += '=' + relative.sha256;
    }
    return text;
}

std::string evidenceColumn(const SummaryEvidence& evidence)
{
    if (!evidence.enabled) return "none";
    std::string text = evidence.scoredCalls ? "score" : "composition";
    // The order must be that of evidenceSearches, since the loop pairs them by index and
    // evidenceList refuses another order. With scoredCalls false and transferRna and mobility true
    // the text is "composition+trna+mobility".
    const bool searched[] = {evidence.transferRna, evidence.ribosomalRna, evidence.mobility};
    for (std::size_t i = 0; i < std::size(evidenceSearches); ++i)
        if (searched[i]) text += '+' + std::string(evidenceSearches[i]);
    return text;
}

// Checks each field against the limits the parser has, then builds the line in header order.
// Fractions are rounded on the way, so the row read back can differ from the one given: a
// gcFraction of 0.41237 is written 0.4124.
std::string formatSummaryRow(const SummaryRow& row)
{
    checkText("genome name", row.genome);
    checkText("report path", row.report);
    checkAtLeastZero("number of records", row.records, row.genome);
    checkAtLeastZero("number of letters", row.letters, row.genome);
    checkAtLeastZero("number of first-phase islands", row.firstIslands, row.genome);
    checkAtLeastZero("letters of the first-phase islands", row.firstIslandBases, row.genome);
    // refinedIslands alone decides whether there was a refinement. The other field must then
    // agree, because "-" would be written in its place and its number lost.
    const bool refined = row.refinedIslands != notRefined;
    if (refined) {
        checkAtLeastZero("number of refined islands", row.refinedIslands, row.genome);
        checkAtLeastZero("letters of the refined islands", row.refinedIslandBases, row.genome);
    } else if (row.refinedIslandBases != notRefined) {
        throw Failure("Genome \"" + row.genome + "\" was not refined but has " +
                      std::to_string(row.refinedIslandBases) + " letters of refined islands");
    }
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(row.gcFraction >= 0 && row.gcFraction <= 1))
        throw Failure("The GC fraction of genome \"" + row.genome + "\" must be from 0 to 1, not " +
                      std::to_string(row.gcFraction));
    if (!(row.seconds >= 0 && std::isfinite(row.seconds)))
        throw Failure("The seconds of genome \"" + row.genome + "\" must be 0 or more, not " +
                      std::to_string(row.seconds));

    // laterColumns needs a row it may change, and row is const, so the pointers lead into this
    // copy. It must live until the columns have been added to the line below.
    SummaryRow later = row;
    const auto settings = laterColumns(later);
    for (std::size_t i = 0; i < settings.size(); ++i)
        if (const std::string problem = settingProblem(settingKinds[i], *settings[i]); !problem.empty())
            throw Failure("The " + std::string(columnName(earlierColumnCount + static_cast<int>(i))) + " \"" +
                          *settings[i] + "\" of genome \"" + row.genome + "\" cannot be written in a summary table; expected " +
                          problem);
    std::string line = row.genome;
    for (const std::string& column :
         {std::to_string(row.records), std::to_string(row.letters), fixed(row.gcFraction, 4),
          std::to_string(row.firstIslands), std::to_string(row.firstIslandBases),
          refined ? std::to_string(row.refinedIslands) : std::string(notRefinedText),
          refined ? std::to_string(row.refinedIslandBases) : std::string(notRefinedText),
          std::to_string(row.seed), fixed(row.seconds, 3), row.report}) {
        line += '\t';
        line += column;
    }
    for (const std::string* column : settings) {
        line += '\t';
        line += *column;
    }
    line += '\n';
    return line;
}

// Fills the first 11 columns by type, then stores the later ones as text once settingProblem
// accepts them. Columns that the layout lacks keep the defaults of SummaryRow, which are "NA", and
// "." for run.
SummaryRow parseSummaryRow(std::string_view line, std::string_view where, SummaryLayout layout)
{
    const std::vector<std::string_view> columns = splitColumns(line);
    const int expected = layout == SummaryLayout::earliest   ? earlierColumnCount
                         : layout == SummaryLayout::settings ? settingsColumnCount
                                                             : columnCount;
    const std::string_view header = layout == SummaryLayout::earliest   ? earlierSummaryHeader
                                    : layout == SummaryLayout::settings ? settingsSummaryHeader
                                                                        : summaryHeader;
    // This comes before any column is read, since the indexes used below are valid only for the
    // expected count.
    if (static_cast<int>(columns.size()) != expected)
        throw Failure(std::string(where) + ": " + std::to_string(columns.size()) +
                      " tab-separated columns; " + "expected " + std::to_string(expected) + " (" +
                      std::string(header) + ")");
    const RowParser parse(where, columns);
    SummaryRow row;
    row.genome = parse.text(0);
    row.records = parse.whole<int>(1, 0);
    row.letters = parse.whole<std::int64_t>(2, 0);
    row.gcFraction = parse.decimal(3, 0, 1, "a decimal number from 0 to 1");
    row.firstIslands = parse.whole<int>(4, 0);
    row.firstIslandBases = parse.whole<std::int64_t>(5, 0);
    // Either both columns are "-" or neither is. The message names the one that is not: with "-"
    // and "1200" it points at refined_island_bases.
    if (parse.isNotRefined(6) != parse.isNotRefined(7))
        parse.fail(parse.isNotRefined(6) ? 7 : 6, "\"-\" as in the other refinement column");
    // The mark is turned into notRefined here and nowhere else; a literal "-1" in the table is
    // refused by the lower bound of 0.
    if (parse.isNotRefined(6)) {
        row.refinedIslands = notRefined;
        row.refinedIslandBases = notRefined;
    } else {
        row.refinedIslands = parse.whole<int>(6, 0);
        row.refinedIslandBases = parse.whole<std::int64_t>(7, 0);
    }
    row.seed = parse.whole<std::uint32_t>(8, 0);
    row.seconds =
        parse.decimal(9, 0, std::numeric_limits<double>::infinity(), "a decimal number of 0 or more");
    row.report = parse.text(10);
    if (layout == SummaryLayout::earliest) return row;
    const auto settings = laterColumns(row);
    // For the settings layout this stops after 12 columns, at null_model. The text is stored as it
    // stands, so a row that is read and written again keeps its spelling of numbers such as
    // "0.050".
    for (std::size_t i = 0; i < static_cast<std::size_t>(expected - earlierColumnCount); ++i) {
        const int index = earlierColumnCount + static_cast<int>(i);
        if (const std::string problem = settingProblem(settingKinds[i], columns[index]); !problem.empty())
            parse.fail(index, problem);
        *settings[i] = std::string(columns[index]);
    }
    return row;
}

// The header is the current one whatever layout the rows were read from. No rows give the header
// alone, which reads back as an empty table. The number of rows is not tested here;
// replaceSummaryRow and reconcileSummaryTable do so before they call it.
std::string summaryTableText(std::span<const SummaryRow> rows)
{
    std::string text(summaryHeader);
    text += '\n';
    for (const SummaryRow& row : rows) text += formatSummaryRow(row);
    return text;
}

std::vector<SummaryRow> readSummaryTable(const std::filesystem::path& file)
{
    std::vector<SummaryRow> rows;
    for (NumberedRow& numbered : readNumberedRows(file)) rows.push_back(std::move(numbered.row));
    return rows;
}

namespace {

// The rows of folder's summary.tsv: none when there is no table (or a link,
// which is not ours to read and is replaced by the table).
std::vector<SummaryRow> rowsOfFolderTable(const Folder& folder)
{
    const std::string name(summaryFileName);
    const std::filesystem::path file = folder.path() / name;
    switch (kindOfNameIn(folder, name)) {
        case NameKind::regularFile:
            return readSummaryTable(file);
        case NameKind::absent:
        case NameKind::symbolicLink:
            return {};
        // The table is to be put at this name, so a folder there is reported as a failure to
        // write, before anything is changed.
        case NameKind::directory:
            throw Failure(cannotWriteMessage(file, EISDIR));
        case NameKind::other:
            break;
    }
    throw Failure(nameForMessages(file) + " is not a regular file; it holds the table of genomes");
}

// The row a genome folder holds of its own genome (its report "report.html"),
// as a row of the table of the folder above it, whose report is report; or
// nothing when the folder holds no such row.
std::optional<SummaryRow> ownRowOf(const Folder& output, const std::string& folderName, const std::string& genome,
                                   const std::string& report)
{
    const Folder folder = openFolderIn(output, folderName);
    // A genome folder need not have a table: nothing is returned then, and the caller decides what
    // that means for its row.
    if (!folder || kindOfNameIn(folder, summaryFileName) != NameKind::regularFile) return std::nullopt;
    std::vector<SummaryRow> rows;
    try {
        rows = readSummaryTable(folder.path() / summaryFileName);
    } catch (const Failure&) {
        return std::nullopt;  // not a table of a genome folder: the index keeps what it says
    }
    // One row with this genome and the plain report name marks a genome folder's own table. The
    // table of a nested run's output folder has reports such as "a/report.html" and does not
    // match.
    if (rows.size() != 1 || rows[0].genome != genome || rows[0].report != "report.html") return std::nullopt;
    rows[0].report = report;
    return rows[0];
}

// The genome folder a report path of a run's table names ("a" of
// "a/report.html"), or nothing for a report elsewhere.
std::optional<std::string> genomeFolderOfReport(const std::string& report)
{
    constexpr std::string_view suffix = "/report.html";
    // "/report.html" alone would name an empty folder, so the report must be longer than the
    // suffix. "a/report.html" gives "a"; "x/a/report.html" leaves a '/' and "../report.html"
    // leaves "..", and neither is a genome folder directly in this one.
    if (report.size() <= suffix.size() || !report.ends_with(suffix)) return std::nullopt;
    std::string folder = report.substr(0, report.size() - suffix.size());
    if (folder.find('/') != std::string::npos || folder == "." || folder == "..") return std::nullopt;
    return folder;
}

}  // namespace

// Goes first through the rows of the table, then through the folders no row has named, and writes
// if the resulting list differs. held is not read: asking for it makes the caller hold a lock from
// the reading to the writing, so that no other run's row is lost in between.
bool reconcileSummaryTable(const Folder& folder, const FolderLock& /*held*/)
{
    const bool tableThere = kindOfNameIn(folder, summaryFileName) == NameKind::regularFile;
    const std::vector<SummaryRow> rows = rowsOfFolderTable(folder);
    std::vector<SummaryRow> agreed;
    std::set<std::string> listed;  // the genome folders the rows name
    for (const SummaryRow& row : rows) {
        const std::optional<std::string> folderName = genomeFolderOfReport(row.report);
        if (!folderName) {  // a row of another kind of index: kept as it is
            agreed.push_back(row);
            continue;
        }
        struct stat status {};
        // The path is resolved from the open folder, not from the working directory. Any failure
        // of the call drops the row, not just a missing file.
        if (::fstatat(folder.descriptor(), row.report.c_str(), &status, 0) != 0) continue;  // its folder is gone
        // Marked before the folder's own row is read, so a folder whose own table is unusable
        // keeps its old row and is not looked at again below.
        listed.insert(*folderName);
        std::optional<SummaryRow> own = ownRowOf(folder, *folderName, row.genome, row.report);
        if (!own) {
            agreed.push_back(row);
            continue;
        }
        // The folder's own row replaces every column but run, which keeps what this table says.
        // Otherwise a table with other run names would lose them and count as changed.
        own->run = row.run;
        agreed.push_back(std::move(*own));
    }
    // Genome folders swapped in whose row was never written.
    std::vector<std::string> entries;
    entriesOf(folder, entries);
    // A folder is listed in no fixed order; sorting makes the added rows come out the same each
    // time.
    std::sort(entries.begin(), entries.end());
    for (const std::string& entry : entries) {
        if (entry.starts_with('.') || listed.contains(entry) ||
            kindOfNameIn(folder, entry) != NameKind::directory)
            continue;
        const std::string report = entry + "/report.html";
        struct stat status {};
        if (::fstatat(folder.descriptor(), report.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode))
            continue;
        // The folder's name is also the genome expected in its table, so a folder "b" whose table
        // names genome "c" adds no row.
        if (std::optional<SummaryRow> own = ownRowOf(folder, entry, entry, report)) agreed.push_back(std::move(*own));
    }
    // Rows are compared as parsed, not as text, so a table of an earlier layout whose rows all
    // agree is left in that layout. A folder with neither a table nor genome folders gets no empty
    // table.
    if (agreed == rows && (tableThere || agreed.empty())) return false;
    if (agreed.size() > mostSummaryRows)
        throw Failure(tooManySummaryRows(nameForMessages(folder.path() / summaryFileName)));
    writeFileAtomically(folder, summaryFileName, summaryTableText(agreed));
    return true;
}

// The lock lasts until the other overload has returned, alsoWrite included, so the table and what
// alsoWrite makes of it belong to the same state.
void replaceSummaryRow(const Folder& folder, const SummaryRow& row,
                       const std::function<void(std::span<const SummaryRow>)>& alsoWrite)
{
    const FolderLock lock(folder);
    replaceSummaryRow(folder, row, lock, alsoWrite);
}

void replaceSummaryRow(const Folder& folder, const SummaryRow& row, const FolderLock& /*held*/,
                       const std::function<void(std::span<const SummaryRow>)>& alsoWrite)
{
    // The row enters as its written line reads back (a bad row throws here
    // and changes nothing), so that a page made of the rows now shows what a
    // page made later of the written table shows: the seconds, for one, are
    // written with three decimals and rounding 0.9504 to one decimal gives
    // 1.0 where its written 0.950 gives 0.9.
    std::string line = formatSummaryRow(row);
    line.pop_back();  // its line end
    const SummaryRow written = parseSummaryRow(line, "the new summary row");
    const std::string name(summaryFileName);
    std::vector<SummaryRow> rows = rowsOfFolderTable(folder);
    std::vector<SummaryRow> kept;
    // The new row takes the place of the first old one of its genome, and further ones are
    // dropped: rows a, b, a with a new a become a, b. A genome not yet listed goes to the end.
    bool placed = false;
    for (SummaryRow& old : rows) {
        if (old.genome == written.genome) {
            if (!placed) kept.push_back(written);
            placed = true;
            continue;
        }
        struct stat status {};
        // Only the other rows are tested for their report. The new one is kept untested, so its
        // report should be in place by now: if it is missing, the next call for another genome
        // leaves the row out.
        if (::fstatat(folder.descriptor(), old.report.c_str(), &status, 0) == 0) kept.push_back(std::move(old));
    }
    if (!placed) kept.push_back(written);
    if (kept.size() > mostSummaryRows) throw Failure(tooManySummaryRows(nameForMessages(folder.path() / name)));
    writeFileAtomically(folder, name, summaryTableText(kept));
    // Called after the table is in place, so if alsoWrite throws, the new table stays.
    if (alsoWrite) alsoWrite(kept);
}

std::vector<SummaryRow> collectSummaries(std::span<const std::filesystem::path> folders,
                                         const std::filesystem::path& outputFolder)
{
    std::vector<SummaryRow> rows;
    std::map<std::string, std::string> placeOfReport;  // a genome folder reached twice, by its report
    for (const std::filesystem::path& folder : folders) {
        const std::filesystem::path table = folder / summaryFileName;
        struct stat status {};
        // stat follows links, so a link to an output folder is accepted. The folder is tested
        // apart from its table so that each mistake gets its own message.
        if (::stat(folder.c_str(), &status) != 0)
            throw Failure(folder.string() + ": cannot be opened: " + systemReason(errno) +
                          "; expected the output folder of a tarnevo run or one of its genome folders");
        std::error_code error;
        if (!S_ISDIR(status.st_mode))
            throw Failure(folder.string() +
                          " is not a folder; expected the output folder of a tarnevo run or "
                          "one of its genome folders");
        // The overload with an error code does not throw; a table that cannot be looked up counts
        // as not there.
        if (!std::filesystem::exists(table, error))
            throw Failure(folder.string() + " holds no " + std::string(summaryFileName) +
                          "; expected the output folder of a tarnevo run or one of its genome folders");
        for (NumberedRow& numbered : readNumberedRows(table)) {
            const std::string place = lineName(table, numbered.line);
            // The absolute report path is the identity of a row. Given both "out" and "out/a", the
            // row "a/report.html" of the first and "report.html" of the second come to the same
            // path and are refused. It must be worked out before report is rewritten below.
            const std::string report =
                std::filesystem::absolute(folder / numbered.row.report).lexically_normal().generic_string();
            const auto [seen, isNew] = placeOfReport.emplace(report, place);
            if (!isNew)
                throw Failure("The genome \"" + numbered.row.genome + "\" is listed twice, with the same report " +
                              (folder / numbered.row.report).generic_string() + ": in " + seen->second +
                              " and in " + place);
            numbered.row.report = relativeLink(folder / numbered.row.report, outputFolder);
            // The row is named by the folder it came from, relative to the
            // new table as its report is; one of an index made by summarize
            // keeps the run it names.
            numbered.row.run =
                relativeLink(numbered.row.run == "." ? folder : folder / numbered.row.run, outputFolder);
            // The bound applies to all the tables together, as the rows are meant for one index;
            // readNumberedRows has bounded each table by itself.
            if (rows.size() == mostSummaryRows)
                throw Failure(tooManySummaryRows("The tables of " + std::to_string(folders.size()) + " folders"));
            rows.push_back(std::move(numbered.row));
        }
    }
    // The runs of one genome side by side, in the order the genomes first come.
    std::map<std::string, std::size_t> firstPlace;
    // emplace keeps the first index of a genome and ignores later ones. The stable sort then
    // leaves the runs of a genome in the order they were given: rows x, y, x have the places 0, 1,
    // 0 and become x, x, y.
    for (std::size_t i = 0; i < rows.size(); ++i) firstPlace.emplace(rows[i].genome, i);
    std::stable_sort(rows.begin(), rows.end(), [&](const SummaryRow& a, const SummaryRow& b) {
        return firstPlace.at(a.genome) < firstPlace.at(b.genome);
    });
    return rows;
}

}  // namespace tarnevo
