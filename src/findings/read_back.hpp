// What a significant window and an island become once the dialogue's files
// have held them: a P-value written with six significant digits and read
// back, an island start of 0 written as 1. Island calling decides on these
// values in the dialogue and in `tarnevo run` alike, so that both call the
// same islands; the scan result and islands files (formats/) write and read
// by the same rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "findings/island_list.hpp"
#include "findings/significant_window.hpp"

namespace tarnevo {

// A value as an output stream writes it by default: six significant digits,
// exponent form below 1e-4 or from 1e6 on, trailing zeros dropped. The
// P-value of a scan result line is written so.
std::string formatDefault(double value);

// A P-value as a scan result file gives it back: rounded to the six
// significant digits of its line.
double pValueAsRead(double pValue);

// A window as its line reads back: the centre exact, the P-value as read.
SignificantWindow windowAsRead(const SignificantWindow& window);

// The start an islands file holds for an island that starts at start: island
// calling writes a start of 0 as 1; every other start as it is.
std::int64_t writtenIslandStart(std::int64_t start);

// Where an island merged from windows began, given the start its islands file
// holds: the file's 1 may have been a 0 (a window at the genome's start), and
// that is the wider one.
std::int64_t mergeStartOf(std::int64_t writtenStart);

// Why start and end pairs (start, end, start, end, ...) cannot describe
// islands of a genome of genomeLength letters: an odd count, a start above
// its end, islands out of order or overlapping, positions outside the genome
// (the last end may reach past it); nothing when they can.
std::optional<std::string> islandPairsProblem(const std::vector<int>& integers, int genomeLength);

// Called islands as the refinement takes them back from their islands file:
// the starts as written, the ends as int values read them, checked by
// islandPairsProblem and the last end clamped to the record (makeIslandList).
// Throws Failure "first-phase islands: <problem>" when they cannot describe
// islands of the record.
IslandList islandsAsRead(const std::vector<Island>& islands, int recordLength);

}  // namespace tarnevo
