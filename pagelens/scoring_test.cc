#include "scoring.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "character_error_rate.h"

namespace pagelens {
namespace {

constexpr int64_t kMaxValue = std::numeric_limits<int64_t>::max();
constexpr int64_t kMinValue = std::numeric_limits<int64_t>::min();

TEST(Count, SkipsWhiteSpaceAndLineBreaksOnly) {
  const struct {
    std::string text;
    int64_t expected;
  } cases[] = {
      {"", 0},
      {" \t\u3000\n\r\f\v", 0},
      {"\u00a0\u2028\u2029\u0085\u2003\u202f\u205f\u1680", 0},
      {"Hello, world\n", 11},
      {"日本語\u3000カタカナ", 7},
      {"a b", 2},
      {"e\u0301", 2},               // a combining mark is a scalar of its own
      {"\U0001F1EF\U0001F1F5", 2},  // a flag is two regional indicators
      {"\U0002000B", 1},            // outside the Basic Multilingual Plane
      {std::string("a\0b", 3), 3},  // controls outside the set count
      {"\x1c\x1d\x1e\x1f", 4},      // information separators are not white space here
      {"\u200b\ufeff", 2},          // zero-width space and BOM are Cf, not Z*
      {"1.5%、。", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(count(c.text), c.expected);
  }
}

TEST(Count, ReadsEachIllFormedSubpartAsOneReplacement) {
  const struct {
    std::string bytes;
    int64_t expected;
  } cases[] = {
      {"\xff", 1},
      {"\x80\x80\x80", 3},          // each lone continuation byte is a subpart
      {"\xc0\xaf", 2},              // C0 never starts a sequence
      {"\xe0\x80\xaf", 3},          // overlong: E0 needs A0..BF next
      {"\xed\xa0\x80", 3},          // a surrogate: ED needs 80..9F next
      {"\xf4\x90\x80\x80", 4},      // past U+10FFFF
      {"\xe3\x81", 1},              // truncated at the end: one subpart
      {"\xe3\x81 a", 2},            // truncated before a space: the space stays a space
      {"\xe3\x81\xe3\x81\x82", 2},  // truncated, then a whole あ
      {"\xf0\x9f\x98", 1},          // three of four bytes
      {"\xf0\x9f\x98\x80", 1},      // all four: one scalar
      {"a\xc3", 2},
      {"\xc3\x20", 1},              // the space after a cut lead byte is not eaten
      {"\xf8\x88\x80\x80\x80", 5},  // five-byte forms are five bad bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(count(c.bytes), c.expected);
  }
}

// The scalars themselves, not just how many: the tests and the benchmarks
// compare texts by them.
TEST(CountedScalars, KeepsWhatCountInOrder) {
  const struct {
    std::string text;
    std::u32string expected;
  } cases[] = {
      {"", U""},
      {"e\u0301 \u65e5\u3000\u672c\n", U"e\u0301\u65e5\u672c"},
      {"a\u2003b\u00a0c\u0085d\u2029", U"abcd"},
      {"\x1c\u200b", U"\x1c\u200b"},
      {"a\xff"
       "b",
       U"a\ufffdb"},
      {"\xe3\x81 a\xe3\x81\x82", U"\ufffda\u3042"},
      {"\U0002000B\t", U"\U0002000B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(countedScalars(c.text), c.expected);
    EXPECT_EQ(count(c.text), static_cast<int64_t>(c.expected.size()));
  }
}

// The error rate leaves out exactly what `count` leaves out, so a reading
// spaced or broken differently from the truth loses nothing.
TEST(CharacterErrorRate, ComparesTheCountedScalars) {
  const struct {
    std::string read;
    std::string truth;
    double expected;
  } cases[] = {
      {"\u65e5\u672c\u8a9e\u306e\u6587", "\u65e5\u672c \u8a9e\u3000\u306e\n\u6587", 0},
      {"a\u2003b\u00a0c\u0085d", "abcd\r\n", 0},
      {"abcdefghij", "abcdefghiX", 0.1},
      {"abcd", "abc", 1.0 / 3},
      {"ac", "abc", 1.0 / 3},
      {"ab\xe3\x81", "ab\u3042", 1.0 / 3},  // a cut sequence is one wrong scalar
      {"", "abcd", 1},
      {"abcdef", "ab", 2},
      {"xyz", " \n", 1},
      {"\u3000", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.read) + " against " + testing::PrintToString(c.truth));
    EXPECT_DOUBLE_EQ(testkit::characterErrorRate(c.read, c.truth), c.expected);
  }
}

TEST(Pick, FindsTheFirstLargest) {
  const struct {
    std::vector<int64_t> values;
    std::size_t expected;
  } cases[] = {
      {{}, 0},
      {{-7}, 0},
      {{3, 9, 9, 1}, 1},
      {{-5, -2}, 1},
      {{5, 20, 20, 3}, 1},
      {{0, 0, 0, 0}, 0},
      {{kMinValue, kMaxValue}, 1},
      {{kMaxValue, kMinValue, kMaxValue}, 0},
      {{kMinValue, kMinValue + 1}, 1},
      {{kMaxValue - 1, kMaxValue}, 1},
      {{-1, kMinValue}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    EXPECT_EQ(pick(c.values), c.expected);
  }
}

TEST(AngleOf, MapsTheWinningDirectionThroughTheTable) {
  const struct {
    std::vector<int64_t> votes;
    int64_t expected;
  } cases[] = {
      {{}, 0},
      {{5}, 0},
      {{-1}, 270},
      {{0, 7, 7, 2}, 270},
      {{1, 2, 9, 9}, 180},
      {{3, 1, 0, 4}, 90},
      {{1, 2, 3, 4, 100}, 90},
      {{2, 2, 2, 2}, 0},
      {{0, 0, 0, 1}, 90},
      {{0, 0, 0, 0, 50}, 0},
      {{-1, -1, -1}, 90},  // the filled-in zero beats every negative vote
      {{kMinValue, kMinValue, kMaxValue, kMaxValue}, 180},
      {{kMaxValue - 1, kMaxValue}, 270},
      {{kMinValue, kMinValue + 1, kMinValue, kMinValue}, 270},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.votes));
    EXPECT_EQ(angleOf(c.votes), c.expected);
  }
}

}  // namespace
}  // namespace pagelens
