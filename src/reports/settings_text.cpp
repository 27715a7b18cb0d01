/*
 * Turns the typed settings of a genome's results into name and value text, and picks the P-value
 * threshold that stands for a phase on one record. The rows are built by appending to one vector,
 * so the order of the calls and of the pushes is the order the reader sees. The threshold is
 * looked up separately from the same results, trying the run's fixed cut-off, then the session's,
 * then the false-discovery callings; the first source that applies decides, even when it yields no
 * threshold.
 */
#include "reports/settings_text.hpp"

#include "formats/scan_result_file.hpp"
#include "reports/result_text.hpp"

namespace tarnevo {
namespace {

// Optional settings get a row only when they hold a value, and some others only when they depart
// from the plain case, so a missing row means the setting was absent or left at that case.
void addRunSettings(std::vector<SettingRow>& rows, const RunSettings& s)
{
    rows.push_back({"measure", std::to_string(s.measure)});
    rows.push_back({"k", std::to_string(s.kmerLength)});
    rows.push_back({"window", std::to_string(s.windowSize)});
    rows.push_back({"increment", std::to_string(s.windowIncrement)});
    rows.push_back({"step", std::to_string(s.windowStep)});
    rows.push_back({"samples", std::to_string(s.sampleCount)});
    if (s.cutOffPValue) rows.push_back({"cutoff", formatDefault(*s.cutOffPValue)});
    rows.push_back({"min-windows", std::to_string(s.overlapWindowCount)});
    if (s.refinement) {
        rows.push_back({"refine-window", std::to_string(s.refinement->windowSize)});
        rows.push_back({"refine-step", std::to_string(s.refinement->windowStep)});
        if (s.refinement->cutOffPValue) rows.push_back({"refine-cutoff", formatDefault(*s.refinement->cutOffPValue)});
        // One window is the unremarked case here, whereas the first phase's min-windows is written
        // whatever its value.
        if (s.refinement->overlapWindowCount != 1)
            rows.push_back({"refine-min-windows", std::to_string(s.refinement->overlapWindowCount)});
    }
    // The extend value is shown only inside this branch: without byFdr it gets no row even if it
    // is set.
    if (s.byFdr) {
        rows.push_back({"fdr", formatDefault(s.falseDiscoveryRate)});
        if (s.extendPValue) rows.push_back({"extend", formatDefault(*s.extendPValue)});
    }
    if (s.nullWindows) {
        rows.push_back({"null-windows", std::to_string(*s.nullWindows)});
        if (s.empiricalNull) rows.push_back({"null-model", "empirical"});
    }
    if (s.eachRecordAReplicon) rows.push_back({"replicons", "each"});
    if (!s.islandsFile.empty()) rows.push_back({"islands", s.islandsFile});
    if (s.replicates > 1) rows.push_back({"replicates", std::to_string(s.replicates)});
    if (s.relatives) {
        rows.push_back({"relatives-preset", s.relatives->preset});
        rows.push_back({"relatives-absent", formatDefault(s.relatives->absentShare)});
    }
}

void addSessionSettings(std::vector<SettingRow>& rows, const SessionSettings& s)
{
    // Marks a value in the text itself, so 0.05 becomes "0.05 (assumed)" when its flag is set.
    const auto assumed = [](bool wasAssumed, const std::string& value) {
        return wasAssumed ? value + " (assumed)" : value;
    };
    rows.push_back({"measure", assumed(s.measureAssumed, std::to_string(s.measure))});
    rows.push_back({"cutoff", assumed(s.cutOffAssumed, formatDefault(s.cutOffPValue))});
    if (s.refineCutOffPValue)
        rows.push_back({"refine-cutoff", assumed(s.refineCutOffAssumed, formatDefault(*s.refineCutOffPValue))});
    rows.push_back({"from", "dialogue files in " + s.folder});
}

// The null models a phase fitted in a replicon, then its cores' cut-off.
void addCalling(std::vector<SettingRow>& rows, const GenomeResults& results, const RepliconCalling& calling)
{
    const bool first = calling.phase == ScanPhase::first;
    // The blank is part of the suffix, so a replicon chr2 gives names such as "refine-lambda 5
    // chr2", while an empty replicon leaves "refine-lambda 5" with no trailing blank.
    const std::string named = calling.replicon.empty() ? "" : " " + calling.replicon;
    for (const InflationResult& inflation : results.inflations) {
        // Phase and replicon must both match, so that each model is listed with the calling it
        // belongs to; an empty replicon matches only an empty one.
        if (inflation.phase != calling.phase || inflation.replicon != calling.replicon) continue;
        if (inflation.empirical)
            rows.push_back({std::string(first ? "null " : "refine-null ") + std::to_string(inflation.size) + named,
                            inflation.fitted ? "location " + formatFixed(inflation.location, 3) + " scale " +
                                                   formatFixed(inflation.scale, 3)
                                             : std::string("not fitted")});
        else
            rows.push_back({std::string(first ? "lambda " : "refine-lambda ") + std::to_string(inflation.size) + named,
                            formatFixed(inflation.lambda, 3)});
    }
    if (calling.byFdr)
        rows.push_back({std::string(first ? "fdr-cutoff" : "refine-fdr-cutoff") + named,
                        calling.coreCutOff ? formatShortest(*calling.coreCutOff) : "none"});
}

// A P-value cut-off fit to draw: in (0, 1].
std::optional<double> drawable(double pValue)
{
    // NaN fails both comparisons and so gives none, as 0 and 1.5 do; exactly 1 is kept.
    if (pValue > 0 && pValue <= 1) return pValue;
    return std::nullopt;
}

}  // namespace

std::vector<SettingRow> settingRows(const GenomeResults& results)
{
    std::vector<SettingRow> rows;
    if (results.runSettings) addRunSettings(rows, *results.runSettings);
    if (results.sessionSettings) addSessionSettings(rows, *results.sessionSettings);
    for (const RepliconCalling& calling : results.callings) addCalling(rows, results, calling);
    if (results.scoredCalls) rows.push_back({"calls", "island score: high and medium"});
    return rows;
}

std::optional<CallingThreshold> callingThreshold(const GenomeResults& results, std::size_t record, ScanPhase phase)
{
    const bool first = phase == ScanPhase::first;
    // A fixed cut-off, as its setting writes it.
    if (const RunSettings* run = results.runSettings ? &*results.runSettings : nullptr) {
        // Without refinement settings the second phase has no fixed cut-off here, and the search
        // goes on to the sources below.
        const std::optional<double> fixed =
            first ? run->cutOffPValue : run->refinement ? run->refinement->cutOffPValue : std::nullopt;
        if (fixed) {
            // A fixed cut-off ends the search even when it cannot be drawn: 1.5 gives none rather
            // than a false-discovery value.
            const std::optional<double> p = drawable(pValueAsRead(*fixed));
            return p ? std::optional<CallingThreshold>({*p, false}) : std::nullopt;
        }
    }
    if (const SessionSettings* session = results.sessionSettings ? &*results.sessionSettings : nullptr) {
        // A value the report only assumed is not drawn.
        const bool assumed = first ? session->cutOffAssumed : session->refineCutOffAssumed;
        const std::optional<double> fixed = first ? std::optional<double>(session->cutOffPValue) : session->refineCutOffPValue;
        if (fixed) {
            const std::optional<double> p = assumed ? std::nullopt : drawable(pValueAsRead(*fixed));
            return p ? std::optional<CallingThreshold>({*p, false}) : std::nullopt;
        }
    }
    // A record with no replicon entry, or an empty one, counts as its own replicon under its name.
    // That fallback indexes results.records unchecked, so record must be a valid index there.
    const std::string replicon =
        record < results.replicons.size() && !results.replicons[record].empty() ? results.replicons[record]
                                                                                : results.records[record].name;
    // The replicon's own cut-off, or the genome's when it is one replicon.
    for (const bool own : {true, false})
        for (const RepliconCalling& calling : results.callings) {
            if (calling.phase != phase || !calling.byFdr || (own ? calling.replicon != replicon : !calling.replicon.empty()))
                continue;
            // The first matching calling decides. A replicon whose own calling has no core cut-off
            // gets none and does not borrow the genome's.
            const std::optional<double> p = calling.coreCutOff ? drawable(*calling.coreCutOff) : std::nullopt;
            return p ? std::optional<CallingThreshold>({*p, true}) : std::nullopt;
        }
    return std::nullopt;
}

}  // namespace tarnevo
