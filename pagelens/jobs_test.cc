/*
 * Table tests for the two steps that settle the number of workers: reading the requested count,
 * then capping it by the tasks.
 */
#include "jobs.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace pagelens {
namespace {

// An accepted count may exceed the CPUs, as 40 does with 15. One past INT64_MAX does not fit and
// falls back to the CPUs, which are themselves raised to 1 when 0.
TEST(JobsAsked, TakesAPositiveDecimalCountElseTheCpus) {
  struct Case {
    const char* variable;
    int64_t cpus;
    int64_t expected;
  };
  // clang-format off
  const Case cases[] = {
      {nullptr, 15, 15},
      {nullptr, 0, 1},
      {"1", 15, 1},
      {"4", 15, 4},
      {"40", 15, 40},
      {"007", 15, 7},
      {"9223372036854775807", 15, INT64_MAX},
      // Ignored: the CPUs decide.
      {"", 15, 15},
      {"0", 15, 15},
      {"000", 15, 15},
      {"-3", 15, 15},
      {"+3", 15, 15},
      {" 3", 15, 15},
      {"3 ", 15, 15},
      {"3x", 15, 15},
      {"0x10", 15, 15},
      {"2.5", 15, 15},
      {"１", 15, 15},
      {"9223372036854775808", 15, 15},
      {"99999999999999999999999", 15, 15},
      {"abc", 0, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable == nullptr ? "(unset)" : c.variable);
    EXPECT_EQ(jobsAsked(c.cpus, c.variable), c.expected);
  }
}

TEST(JobsFor, NeverMoreThanTheTasksAndAtLeastOne) {
  struct Case {
    int64_t asked;
    int64_t tasks;
    int64_t expected;
  };
  // With 0 tasks the smaller value is 0, and the lower bound lifts it to 1.
  const Case cases[] = {{15, 30, 15}, {15, 3, 3}, {1, 30, 1},
                        {4, 4, 4},    {15, 0, 1}, {INT64_MAX, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.asked << " asked, " << c.tasks << " tasks");
    EXPECT_EQ(jobsFor(c.asked, c.tasks), c.expected);
  }
}

}  // namespace
}  // namespace pagelens
