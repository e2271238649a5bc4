/*
 * Checks number parsing, settings and the choice of action with tables of cases, from single
 * integers up to whole command lines. The first two tests feed strings straight to the number
 * parsers, the third compares the settings that a command line yields, and the last sends command
 * lines through parseArguments and decide together. File names in the cases are plain text, since
 * no PDF is opened here. The loops go on after a failed EXPECT, so each case is named by a
 * SCOPED_TRACE.
 */
#include "options.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pagelens {
namespace {

using List = std::vector<int64_t>;

TEST(ParseInteger, FollowsTheIntegerRule) {
  const struct {
    // A std::string rather than a character pointer, so that the last case can carry its NUL byte
    // to the parser, which must refuse it as it does other trailing bytes.
    std::string text;
    std::optional<int64_t> expected;
  } cases[] = {
      {"0", 0},
      {"7", 7},
      {"+7", 7},
      {"007", 7},
      {"-0", 0},
      {"+0", 0},
      {"-4", -4},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"+0009223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"-+1", std::nullopt},
      {"--1", std::nullopt},
      {"++1", std::nullopt},
      {" 7", std::nullopt},
      {"7 ", std::nullopt},
      {"\t7", std::nullopt},
      {"7\n", std::nullopt},
      {"0x10", std::nullopt},
      {"1_000", std::nullopt},
      {"1,000", std::nullopt},
      {"1e3", std::nullopt},
      {"1.0", std::nullopt},
      {"abc", std::nullopt},
      {"\uff17", std::nullopt},  // a full-width digit is no ASCII digit
      {"\u0667", std::nullopt},  // nor is an Arabic-Indic one
      {std::string("7\0", 2), std::nullopt},
  };
  for (const auto& c : cases) {
    // PrintToString quotes and escapes the text, which keeps cases that differ only by a blank,
    // tab or newline apart in a failure message.
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(parseInteger(c.text), c.expected);
  }
}

// Order and duplicates must survive, so "3,1,3" stays as it is, and a piece that overflows is
// dropped without losing the ones after it.
TEST(ParseIntegerList, DropsEmptyAndNonIntegerPieces) {
  const struct {
    std::string text;
    List expected;
  } cases[] = {
      {"", {}},
      {",", {}},
      {"x", {}},
      {"a,b", {}},
      {"1,3,5", {1, 3, 5}},
      {",,2,,x,3,", {2, 3}},
      {"1, 3", {1}},
      {"3,1,3", {3, 1, 3}},
      {"-4,0,+2", {-4, 0, 2}},
      {"99999999999999999999,1", {1}},
      {"--layout", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(parseIntegerList(c.text), c.expected);
  }
}

TEST(ParseArguments, FillsSettingsAsTheLoopReadsThem) {
  const Settings defaults;
  // The cases below start from the same default on both sides, so they would still pass if it
  // changed. Only this line pins the number 300.
  EXPECT_EQ(defaults.maxPages, 300);

  // Each case says how its settings differ from the initial ones.
  using Change = std::function<void(Settings&)>;
  // clang-format off
  const struct {
    std::vector<std::string> arguments;
    // Applied to a fresh Settings to build the expected value, so a case names only the fields
    // that its arguments should alter.
    Change change;
  } cases[] = {
      {{}, [](Settings&) {}},
      {{"a.pdf", "b.pdf"}, [](Settings& s) { s.path = "a.pdf"; }},
      {{"--help", "a.pdf"}, [](Settings& s) { s.path = "--help"; }},
      {{"", "a.pdf"}, [](Settings& s) { s.path = "a.pdf"; }},
      {{"-x", "--unknown"}, [](Settings& s) { s.path = "-x"; }},
      {{"--LAYOUT", "--max-pages=3"}, [](Settings& s) { s.path = "--LAYOUT"; }},
      {{"a.pdf", "--max-pages", "abc"}, [](Settings& s) { s.path = "a.pdf"; }},
      {{"a.pdf", "--max-pages"}, [](Settings& s) { s.path = "a.pdf"; }},
      {{"--max-pages", "5", "--max-pages", "x"}, [](Settings& s) { s.maxPages = 5; }},
      {{"--max-pages", "+7"}, [](Settings& s) { s.maxPages = 7; }},
      {{"--max-pages", "007"}, [](Settings& s) { s.maxPages = 7; }},
      {{"--max-pages", " 7"}, [](Settings&) {}},
      {{"--max-pages", "99999999999999999999"}, [](Settings&) {}},
      {{"--max-pages", "-3"}, [](Settings& s) { s.maxPages = -3; }},
      {{"--max-pages", "0", "--max-pages", "2"}, [](Settings& s) { s.maxPages = 2; }},
      // A value is taken whole, also when it names an option or a file.
      {{"--max-pages", "a.pdf", "b.pdf"}, [](Settings& s) { s.path = "b.pdf"; }},
      {{"--pages", "--layout", "a.pdf"},
       [](Settings& s) {
         s.path = "a.pdf";
         // "--pages" takes "--layout" as its value, so layout stays false and the list is present
         // but empty.
         s.only = List{};
       }},
      {{"--pages", ",,2,,x,3,"}, [](Settings& s) { s.only = List{2, 3}; }},
      {{"--pages", "1, 3"}, [](Settings& s) { s.only = List{1}; }},
      {{"--pages", "x"}, [](Settings& s) { s.only = List{}; }},
      {{"--pages"}, [](Settings& s) { s.only = List{}; }},
      {{"--pages", "1", "--pages", "4,4"}, [](Settings& s) { s.only = List{4, 4}; }},
      {{"--pick-check", ""}, [](Settings& s) { s.pickCheck = List{}; }},
      {{"--pick-check"}, [](Settings& s) { s.pickCheck = List{}; }},
      {{"--pick-check", "3,9,9,1", "a.pdf"},
       [](Settings& s) {
         s.path = "a.pdf";
         // The value ends with its own argument, so the "a.pdf" after it is still taken as the
         // path.
         s.pickCheck = List{3, 9, 9, 1};
       }},
      {{"--angle-check", "--pick-check"}, [](Settings& s) { s.angleCheck = List{}; }},
      {{"--layout", "--boxes", "--layout"},
       [](Settings& s) {
         s.layout = true;
         // Repeating "--layout" changes nothing, as the option only sets a flag, and parsing
         // succeeds without a path.
         s.boxes = true;
       }},
      {{"--boxes", "a.pdf"},
       [](Settings& s) {
         s.path = "a.pdf";
         s.boxes = true;
       }},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    Settings expected;
    c.change(expected);
    // All seven fields are compared below, so a case also fails when its arguments disturb a field
    // it does not mention.
    const Settings settings = parseArguments(c.arguments);
    EXPECT_EQ(settings.path, expected.path);
    EXPECT_EQ(settings.maxPages, expected.maxPages);
    // Comparing the optionals themselves tells an absent list from an empty one, which a
    // comparison of their contents would miss.
    EXPECT_EQ(settings.only, expected.only);
    EXPECT_EQ(settings.pickCheck, expected.pickCheck);
    EXPECT_EQ(settings.angleCheck, expected.angleCheck);
    EXPECT_EQ(settings.layout, expected.layout);
    EXPECT_EQ(settings.boxes, expected.boxes);
  }
}

// The order shows where several options meet: with both checks given only the angle is answered,
// and a check wins over a path. Other options without a path, such as "--layout", still end in
// usage.
TEST(Decide, TakesUsageThenAngleCheckThenPickCheckThenRun) {
  const struct {
    std::vector<std::string> arguments;
    Action action;
    std::string output;
  } cases[] = {
      {{}, Action::usage, ""},
      {{"--pages", "1,2"}, Action::usage, ""},
      {{"--layout", "--boxes", "--max-pages", "3"}, Action::usage, ""},
      {{""}, Action::usage, ""},
      {{"--help"}, Action::run, ""},
      {{"a.pdf", "--layout"}, Action::run, ""},
      {{"--angle-check", "0,7,7,2"}, Action::angleCheck, "270\n"},
      {{"--angle-check", ""}, Action::angleCheck, "0\n"},
      {{"--angle-check", "-1"}, Action::angleCheck, "270\n"},
      {{"--pick-check", "5", "--angle-check", "1,2,3,4"}, Action::angleCheck, "90\n"},
      {{"--pick-check", "3,9,9,1"}, Action::pickCheck, "1\n"},
      {{"--pick-check", ""}, Action::pickCheck, "0\n"},
      {{"--pick-check", "a,b"}, Action::pickCheck, "0\n"},
      {{"--pick-check"}, Action::pickCheck, "0\n"},
      {{"--pick-check", "1,2", "a.pdf"}, Action::pickCheck, "1\n"},
      {{"--pick-check", "-9223372036854775808,9223372036854775807"}, Action::pickCheck, "1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    // Going through parseArguments ties both steps together: "" leaves the path empty and gives
    // usage, while "--help" becomes the path and gives a run.
    const Decision decision = decide(parseArguments(c.arguments));
    EXPECT_EQ(decision.action, c.action);
    EXPECT_EQ(decision.output, c.output);
  }
}

}  // namespace
}  // namespace pagelens
