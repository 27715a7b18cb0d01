// A summary row of a plausible genome, and the Failure an action throws, for
// the tests of the summary table and of the index page.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/failure.hpp"
#include "reports/summary_table.hpp"

namespace tarnevo::testing_support {

inline SummaryRow sampleRow(std::string genome = "ecoli", std::string report = "ecoli/report.html")
{
    return {std::move(genome), 2, 4641652, 0.5079, 7, 123456, 5, 98000, 20240917, 12.345, std::move(report)};
}

// The message of the Failure that action throws; fails the test when it throws nothing.
template <typename Action>
Failure failureOf(Action action)
{
    try {
        action();
    } catch (const Failure& failure) {
        return failure;
    }
    ADD_FAILURE() << "expected a Failure";
    return Failure("");
}

}  // namespace tarnevo::testing_support
