#include "confident_text.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace pagelens {
namespace {

// A line of words as read, each with its confidence.
EngineLine lineOf(std::string text, const std::vector<std::pair<std::string, double>>& words) {
  EngineLine line;
  line.text = std::move(text);
  for (const auto& [word, confidence] : words) {
    line.words.emplace_back();
    line.words.back().text = word;
    line.words.back().confidence = confidence;
  }
  return line;
}

TEST(ConfidentText, KeepsOnlyLinesAtOrAboveTheThreshold) {
  const std::vector<EngineLine> lines = {
      lineOf("Summary", {{"Summary", 96}}),
      lineOf("Jeenb 1xeu", {{"Jeenb", 40}, {"1xeu", 31}}),
      lineOf("at the bound", {{"at", 70}, {"the", 70}, {"bound", 70}}),
      lineOf("last line", {{"last", 91}, {"line", 88}}),
  };
  EXPECT_EQ(confidentText(lines, 70), "Summary\nat the bound\nlast line");
}

TEST(ConfidentText, WeighsEachWordByItsCharacters) {
  struct Case {
    const char* name;
    EngineLine line;
    bool kept;
  };
  const Case cases[] = {
      // (9 * 90 + 1 * 10) / 10 = 82: one bad short word does not sink a line.
      {"long good word", lineOf("statement x", {{"statement", 90}, {"x", 10}}), true},
      // (1 * 90 + 9 * 10) / 10 = 18, though the plain mean of words is 50.
      {"long bad word", lineOf("x gibberish", {{"x", 90}, {"gibberish", 10}}), false},
      // Three kanji are three characters, not nine bytes: (3 * 90 + 2 * 30) / 5 = 66.
      {"multi-byte word", lineOf("日本語 ab", {{"日本語", 90}, {"ab", 30}}), false},
      {"no words", lineOf("stray", {}), false},
      {"words without characters", lineOf("", {{"", 99}}), false},
      // What the engine reports for a picture: blank words, read confidently.
      {"blank words", lineOf("  ", {{" ", 95}, {"\u3000", 95}, {"\u00a0\t", 95}}), false},
      // Every kind of white space and line break weighs nothing, as count() has it.
      {"other spaces", lineOf("x", {{"x", 10}, {"\u2003\u202f\u2028\u0085", 95}}), false},
      // A byte that is no UTF-8 stands for one character: (1 * 10 + 1 * 90) / 2 = 50.
      {"stray byte", lineOf("\x81x", {{"\x81", 10}, {"x", 90}}), false},
      // Spaces inside a word do not weigh: (2 * 90 + 1 * 10) / 3 = 63.
      {"spaced word", lineOf("a b c", {{"a  b", 90}, {"c", 10}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(confidentText({c.line}, 70), c.kept ? c.line.text : "");
  }
}

// The layout reading keeps the lines themselves, by the same rule.
TEST(ConfidentLines, KeepsTheConfidentLinesInTheirOrder) {
  std::vector<EngineLine> lines = {
      lineOf("first", {{"first", 90}}),
      lineOf("garbage", {{"garbage", 40}}),
      lineOf("  ", {{" ", 99}}),
      lineOf("last", {{"last", 70}}),
  };
  lines[3].box = {1, 2, 3, 4};
  const std::vector<EngineLine> kept = confidentLines(lines, 70);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].text, "first");
  EXPECT_EQ(kept[1].text, "last");
  EXPECT_EQ(kept[1].box.bottom, 4);
  EXPECT_TRUE(confidentLines({}, 70).empty());
}

TEST(ConfidentText, NothingKeptIsTheEmptyText) {
  EXPECT_EQ(confidentText({}, 70), "");
  EXPECT_EQ(confidentText({lineOf("a", {{"a", 1}}), lineOf("b", {{"b", 2}})}, 70), "");
}

}  // namespace
}  // namespace pagelens
