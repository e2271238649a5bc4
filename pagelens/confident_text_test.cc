#include "confident_text.h"

#include <gtest/gtest.h>

namespace pagelens {
namespace {

TEST(ConfidentText, KeepsOnlyLinesAtOrAboveTheThreshold) {
  const std::vector<ReadLine> lines = {
      {"Summary", {{"Summary", 96}}},
      {"Jeenb 1xeu", {{"Jeenb", 40}, {"1xeu", 31}}},
      {"at the bound", {{"at", 70}, {"the", 70}, {"bound", 70}}},
      {"last line", {{"last", 91}, {"line", 88}}},
  };
  EXPECT_EQ(confidentText(lines, 70), "Summary\nat the bound\nlast line");
}

TEST(ConfidentText, WeighsEachWordByItsCharacters) {
  struct Case {
    const char* name;
    ReadLine line;
    bool kept;
  };
  const Case cases[] = {
      // (9 * 90 + 1 * 10) / 10 = 82: one bad short word does not sink a line.
      {"long good word", {"statement x", {{"statement", 90}, {"x", 10}}}, true},
      // (1 * 90 + 9 * 10) / 10 = 18, though the plain mean of words is 50.
      {"long bad word", {"x gibberish", {{"x", 90}, {"gibberish", 10}}}, false},
      // Three kanji are three characters, not nine bytes: (3 * 90 + 2 * 30) / 5 = 66.
      {"multi-byte word", {"日本語 ab", {{"日本語", 90}, {"ab", 30}}}, false},
      {"no words", {"stray", {}}, false},
      {"words without characters", {"", {{"", 99}}}, false},
      // What the engine reports for a picture: blank words, read confidently.
      {"blank words", {"  ", {{" ", 95}, {"\u3000", 95}, {"\u00a0\t", 95}}}, false},
      // Spaces inside a word do not weigh: (2 * 90 + 1 * 10) / 3 = 63.
      {"spaced word", {"a b c", {{"a  b", 90}, {"c", 10}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(confidentText({c.line}, 70), c.kept ? c.line.text : "");
  }
}

TEST(ConfidentText, NothingKeptIsTheEmptyText) {
  EXPECT_EQ(confidentText({}, 70), "");
  EXPECT_EQ(confidentText({{"a", {{"a", 1}}}, {"b", {{"b", 2}}}}, 70), "");
}

}  // namespace
}  // namespace pagelens
