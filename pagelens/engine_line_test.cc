#include "engine_line.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout.h"
#include "scoring.h"

namespace pagelens {
namespace {

using Votes = std::array<int64_t, 4>;

void expectBox(const std::optional<NormalBox>& box, const NormalBox& expected) {
  ASSERT_TRUE(box.has_value());
  EXPECT_DOUBLE_EQ(box->minX, expected.minX);
  EXPECT_DOUBLE_EQ(box->minY, expected.minY);
  EXPECT_DOUBLE_EQ(box->maxX, expected.maxX);
  EXPECT_DOUBLE_EQ(box->maxY, expected.maxY);
}

TEST(ObservationOf, LineBoxIsNormalisedFromTheBottomLeft) {
  EngineLine line;
  line.text = "x";
  line.box = {10, 20, 110, 60};
  const Observation observation = observationOf(line, 200, 100);
  ASSERT_TRUE(observation.candidate.has_value());
  EXPECT_EQ(observation.candidate->text, "x");
  EXPECT_DOUBLE_EQ(observation.box.minX, 0.05);
  EXPECT_DOUBLE_EQ(observation.box.maxX, 0.55);
  EXPECT_DOUBLE_EQ(observation.box.minY, 0.4);
  EXPECT_DOUBLE_EQ(observation.box.maxY, 0.8);
}

// An upright line whose engine gave real character boxes: they are used as they
// are, and a range encloses the boxes of every character in it.
TEST(ObservationOf, KeepsRealCharacterBoxesAndEnclosesRanges) {
  EngineLine line;
  line.text = "ab cd";
  line.box = {0, 0, 100, 20};
  line.baseline = PixelSegment{0, 18, 100, 18};
  line.words = {
      {{0, 0, 40, 20}, {{"a", {0, 2, 18, 20}}, {"b", {20, 0, 40, 20}}}},
      {{60, 0, 100, 20}, {{"c", {60, 5, 78, 20}}, {"d", {80, 1, 100, 19}}}},
  };
  const Observation observation = observationOf(line, 100, 20);
  const RangeBox& boxOf = observation.candidate->boxOf;
  expectBox(boxOf(0, 1), {0, 0, 0.18, 0.9});
  expectBox(boxOf(3, 5), {0.6, 0, 1, 0.95});
  expectBox(boxOf(1, 4), {0.2, 0, 0.78, 1});
  EXPECT_FALSE(boxOf(2, 3).has_value()) << "the space stands for no character result";
}

// Engines give all-zero boxes, or boxes pinned to the image's edge, for
// characters of text that is not upright; the word's box is cut instead, so even
// a Japanese line that is a single word has its first and last characters at
// the right ends and votes the way it runs.
TEST(ObservationOf, CutsTheWordBoxWhereCharacterBoxesAreNoBoxes) {
  struct Case {
    const char* name;
    PixelSegment baseline;
    PixelBox wordBox;
    PixelBox symbolBox;
    NormalBox first, last;  // of 日 and す on a 1000 x 1000 image
    int64_t angle;
  };
  const Case cases[] = {
      {"rightward", {100, 140, 600, 140}, {100, 100, 600, 140}, {0, 0, 0, 0},
       {0.1, 0.86, 0.2, 0.9}, {0.5, 0.86, 0.6, 0.9}, 0},
      {"downward", {860, 100, 860, 600}, {840, 100, 880, 600}, {0, 1000, 0, 1000},
       {0.84, 0.8, 0.88, 0.9}, {0.84, 0.4, 0.88, 0.5}, 270},
      {"leftward", {600, 860, 100, 860}, {100, 860, 600, 900}, {0, 1000, 0, 1000},
       {0.5, 0.1, 0.6, 0.14}, {0.1, 0.1, 0.2, 0.14}, 180},
      {"upward", {140, 600, 140, 100}, {100, 100, 140, 600}, {0, 0, 0, 0},
       {0.1, 0.4, 0.14, 0.5}, {0.1, 0.8, 0.14, 0.9}, 90},
      // A box that is a box but lies outside its word is not this character's.
      {"pinned to the edge", {600, 860, 100, 860}, {100, 860, 600, 900}, {0, 900, 30, 1000},
       {0.5, 0.1, 0.6, 0.14}, {0.1, 0.1, 0.2, 0.14}, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineLine line;
    line.text = "日本語です";
    line.box = c.wordBox;
    line.baseline = c.baseline;
    EngineWord word{c.wordBox, {}};
    for (const char* s : {"日", "本", "語", "で", "す"}) word.symbols.push_back({s, c.symbolBox});
    line.words = {word};

    const Observation observation = observationOf(line, 1000, 1000);
    expectBox(observation.candidate->boxOf(0, 3), c.first);
    expectBox(observation.candidate->boxOf(12, 15), c.last);
    EXPECT_EQ(angleOf(layoutOf({observation}, 1000, 1000).votes), c.angle);
  }
}

// Several words, each cut on its own: the line's first character lies in its
// first word and the last in its last word.
TEST(ObservationOf, CutsEachWordOnItsOwn) {
  EngineLine line;
  line.text = "ab cde";
  line.box = {100, 100, 140, 500};
  line.baseline = PixelSegment{120, 500, 120, 100};  // running up
  line.words = {
      {{100, 400, 140, 500}, {{"a", {}}, {"b", {}}}},
      {{100, 100, 140, 340}, {{"c", {}}, {"d", {}}, {"e", {}}}},
  };
  const Observation observation = observationOf(line, 1000, 1000);
  expectBox(observation.candidate->boxOf(0, 1), {0.1, 0.5, 0.14, 0.55});
  expectBox(observation.candidate->boxOf(5, 6), {0.1, 0.82, 0.14, 0.9});
  EXPECT_EQ(layoutOf({observation}, 1000, 1000).votes, (Votes{0, 0, 0, 1}));
}

TEST(ObservationOf, PlacesCharacterResultsAtTheirBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> symbols;
    std::size_t begin, end;
    std::optional<double> minX;  // of the box of bytes [begin, end) on a 100-pixel row
  };
  // Character result i has the box [10 i, 10 i + 10) in x.
  const Case cases[] = {
      {"spaced words", "A  B", {"A", "B"}, 3, 4, 0.1},
      {"several bytes each", "日本", {"日", "本"}, 3, 6, 0.1},
      {"a result the text lacks has no place", "AC", {"A", "B", "C"}, 1, 2, 0.2},
      {"range with no result in it", "A B", {"A", "B"}, 1, 2, std::nullopt},
      {"one result spans a whole cluster", "e\u0301x", {"e\u0301", "x"}, 0, 3, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineLine line;
    line.text = c.text;
    line.box = {0, 0, 100, 10};
    EngineWord word{{0, 0, 100, 10}, {}};
    for (std::size_t i = 0; i < c.symbols.size(); ++i) {
      const int left = static_cast<int>(10 * i);
      word.symbols.push_back({c.symbols[i], {left, 0, left + 10, 10}});
    }
    line.words = {word};
    const std::optional<NormalBox> box =
        observationOf(line, 100, 10).candidate->boxOf(c.begin, c.end);
    ASSERT_EQ(box.has_value(), c.minX.has_value());
    if (box) {
      EXPECT_DOUBLE_EQ(box->minX, *c.minX);
    }
  }
}

TEST(HeadingOf, FollowsTheBaselineElseTheBlock) {
  struct Case {
    const char* name;
    std::optional<PixelSegment> baseline;
    Heading expected;
  };
  const Case cases[] = {
      {"no baseline", std::nullopt, Heading::upward},
      {"a point", PixelSegment{5, 5, 5, 5}, Heading::upward},
      {"right, a little skewed", PixelSegment{0, 10, 500, 30}, Heading::rightward},
      {"left", PixelSegment{500, 10, 0, 12}, Heading::leftward},
      {"down (y grows downward)", PixelSegment{10, 0, 12, 500}, Heading::downward},
      {"up", PixelSegment{10, 500, 12, 0}, Heading::upward},
      {"diagonal counts as horizontal", PixelSegment{0, 0, 100, 100}, Heading::rightward},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(headingOf(c.baseline, Heading::upward), c.expected);
  }
}

}  // namespace
}  // namespace pagelens
