#include "layout.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "scoring.h"

namespace pagelens {
namespace {

using Votes = std::array<int64_t, 4>;

// A box 10 pixels square centred at (x, y).
PixelBox around(int x, int y) { return {x - 5, y - 5, x + 5, y + 5}; }

// A line of one word whose character results have the given boxes, all of them
// the engine's own: the word's box holds every one.
EngineLine lineOf(std::string text, std::vector<EngineSymbol> symbols) {
  EngineLine line;
  line.text = std::move(text);
  line.box = {0, 0, 2000, 2000};
  line.words = {{line.text, 90, line.box, std::move(symbols)}};
  return line;
}

// A line whose first and last characters have the given centres and whose
// middle one lies between them.
EngineLine lineFromTo(int x1, int y1, int x2, int y2) {
  return lineOf(
      "abc",
      {{"a", around(x1, y1)}, {"b", around((x1 + x2) / 2, (y1 + y2) / 2)}, {"c", around(x2, y2)}});
}

std::array<double, 4> edgesOf(const LineEntry& entry) {
  return {entry.left, entry.top, entry.right, entry.bottom};
}

std::array<double, 4> edgesOf(const PixelEdges& box) {
  return {box.left, box.top, box.right, box.bottom};
}

TEST(LayoutOf, WorkedPageOfTwoLines) {
  // A 612 x 792 page drawn at twice its size.
  EngineLine first = lineOf(
      "ABCDEF",
      {{"A", {153, 198, 230, 396}}, {"B", {240, 198, 300, 396}}, {"F", {536, 198, 612, 396}}});
  first.box = {153, 198, 612, 396};
  first.words[0].box = first.box;
  EngineLine second = lineOf("OK", {{"O", {153, 792, 200, 891}}, {"K", {100, 792, 150, 891}}});
  second.box = {153, 792, 306, 891};

  const Layout layout = layoutOf({first, second}, 1224, 1584);

  EXPECT_EQ(layout.text, "ABCDEF\nOK");
  EXPECT_EQ(layout.votes, (Votes{1, 0, 0, 0})) << "a two-character line casts no vote";
  EXPECT_EQ(angleOf(layout.votes), 0);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.lines[0].text, "ABCDEF");
  EXPECT_EQ(edgesOf(layout.lines[0]), (std::array<double, 4>{0.125, 0.125, 0.5, 0.25}));
  EXPECT_EQ(layout.lines[1].text, "OK");
  EXPECT_EQ(edgesOf(layout.lines[1]), (std::array<double, 4>{0.125, 0.5, 0.25, 0.5625}));
}

// In pixels, y down. A page of three such lines gets the angle of their way.
TEST(LayoutOf, VotesForTheWayFirstToLastRuns) {
  struct Case {
    const char* name;
    std::array<int, 4> firstToLast;  // x1, y1, x2, y2 of the two centres
    std::size_t position;
    int64_t angle;
  };
  const Case cases[] = {
      {"rightward", {100, 500, 900, 500}, 0, 0},
      {"downward", {500, 100, 500, 865}, 1, 270},
      {"leftward", {900, 500, 100, 480}, 2, 180},
      {"upward", {500, 865, 500, 100}, 3, 90},
      {"same centre", {300, 300, 300, 300}, 0, 0},
      {"diagonal right and down", {250, 250, 750, 750}, 0, 0},
      {"diagonal left and up", {750, 750, 250, 250}, 2, 180},
      {"diagonal left and down", {750, 250, 250, 750}, 2, 180},
      {"a little more down than across", {250, 250, 750, 751}, 1, 270},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [x1, y1, x2, y2] = c.firstToLast;
    const EngineLine line = lineFromTo(x1, y1, x2, y2);
    Votes expected{};
    expected[c.position] = 3;
    const Layout layout = layoutOf({line, line, line}, 1584, 1224);
    EXPECT_EQ(layout.votes, expected);
    EXPECT_EQ(angleOf(layout.votes), c.angle);
  }
}

TEST(LayoutOf, CountsCharactersAsGraphemeClusters) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> characters;  // one result each, running rightward
    bool votes;
  };
  const Case cases[] = {
      {"two letters", "OK", {"O", "K"}, false},
      {"three letters", "abc", {"a", "b", "c"}, true},
      {"accented letter and two more", "e\u0301bc", {"e\u0301", "b", "c"}, true},
      {"accented letter and one more", "e\u0301b", {"e\u0301", "b"}, false},
      {"ends on an accented letter", "abe\u0301", {"a", "b", "e\u0301"}, true},
      {"kanji", "日本語", {"日", "本", "語"}, true},
      {"two kanji", "日本", {"日", "本"}, false},
      {"flag counts once", "\U0001F1EF\U0001F1F5a", {"\U0001F1EF\U0001F1F5", "a"}, false},
      {"emoji with skin tone and two more",
       "\U0001F44D\U0001F3FDab",
       {"\U0001F44D\U0001F3FD", "a", "b"},
       true},
      {"carriage return and line feed count once", "\r\na", {"\r\n", "a"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<EngineSymbol> symbols;
    for (std::size_t i = 0; i < c.characters.size(); ++i)
      symbols.push_back({c.characters[i], around(100 + 100 * static_cast<int>(i), 50)});
    const Layout layout = layoutOf({lineOf(c.text, symbols)}, 1224, 1584);
    EXPECT_EQ(layout.votes, (Votes{c.votes ? 1 : 0, 0, 0, 0}));
    EXPECT_EQ(layout.text, c.text);
  }
}

// The engine may give a combining mark a result of its own. Its box belongs to
// the first or last character's box all the same: here the mark lies far to
// the left, which turns the vote if it is left out.
TEST(LayoutOf, FirstAndLastCharactersAreWholeClusters) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<EngineSymbol> symbols;
  };
  const Case cases[] = {
      {"mark on the first",
       "e\u0301bc",
       {{"e", around(305, 50)},
        {"\u0301", around(5, 50)},
        {"b", around(150, 50)},
        {"c", around(205, 50)}}},
      {"mark on the last",
       "abe\u0301",
       {{"a", around(105, 50)},
        {"b", around(150, 50)},
        {"e", around(305, 50)},
        {"\u0301", around(5, 50)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(layoutOf({lineOf(c.text, c.symbols)}, 1224, 1584).votes, (Votes{1, 0, 0, 0}));
  }
}

TEST(LayoutOf, MissingCharacterBoxCostsOnlyTheVote) {
  // "x" is not in the text, so the first character has no result placed in it.
  const EngineLine noFirst =
      lineOf("abc", {{"x", around(100, 50)}, {"b", around(200, 50)}, {"c", around(300, 50)}});
  const EngineLine noLast = lineOf("def", {{"d", around(100, 50)}, {"e", around(200, 50)}});
  EngineLine noCharacters;
  noCharacters.text = "ghi";
  noCharacters.box = {153, 198, 1071, 396};

  const Layout layout = layoutOf({noFirst, noLast, noCharacters}, 1224, 1584);

  EXPECT_EQ(layout.text, "abc\ndef\nghi");
  EXPECT_EQ(layout.votes, (Votes{0, 0, 0, 0}));
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(layout.lines[2].text, "ghi");
  EXPECT_EQ(edgesOf(layout.lines[2]), (std::array<double, 4>{0.125, 0.125, 0.875, 0.25}));
}

TEST(LayoutOf, NothingRecognisedIsTheEmptyLayout) {
  const Layout layout = layoutOf({}, 1224, 1584);
  EXPECT_EQ(layout.text, "");
  EXPECT_EQ(layout.votes, (Votes{0, 0, 0, 0}));
  EXPECT_TRUE(layout.lines.empty());
}

TEST(LayoutOf, KeepsEmptyTexts) {
  EngineLine empty;
  empty.box = {10, 50, 20, 60};
  const Layout layout = layoutOf({lineOf("A", {}), empty, lineOf("B", {})}, 100, 100);

  EXPECT_EQ(layout.text, "A\n\nB");
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(layout.lines[1].text, "");
  EXPECT_EQ(edgesOf(layout.lines[1]), (std::array<double, 4>{0.1, 0.5, 0.2, 0.6}));
  EXPECT_EQ(layout.votes, (Votes{0, 0, 0, 0}));
}

TEST(LayoutOf, LineEdgesAreFractionsNeverClampedOrRounded) {
  struct Case {
    const char* name;
    PixelBox box;
    std::array<double, 4> entry;  // left, top, right, bottom
  };
  const Case cases[] = {
      {"inside", {153, 396, 459, 1188}, {0.125, 0.25, 0.375, 0.75}},
      {"reaching the top edge", {306, 0, 918, 792}, {0.25, 0.0, 0.75, 0.5}},
      {"the whole image", {0, 0, 1224, 1584}, {0, 0, 1, 1}},
      {"beyond the image", {-153, -792, 1530, 2376}, {-0.125, -0.5, 1.25, 1.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineLine line;
    line.text = "x";
    line.box = c.box;
    const Layout layout = layoutOf({line}, 1224, 1584);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_EQ(edgesOf(layout.lines[0]), c.entry);
  }
}

// An upright line whose engine gave real character boxes: they are used as they
// are, and a range encloses the boxes of every character in it.
TEST(PlaceCharacters, KeepsRealCharacterBoxesAndEnclosesRanges) {
  EngineLine line;
  line.text = "ab cd";
  line.box = {0, 0, 100, 20};
  line.baseline = PixelSegment{0, 18, 100, 18};
  line.words = {
      {"ab", 90, {0, 0, 40, 20}, {{"a", {0, 2, 18, 20}}, {"b", {20, 0, 40, 20}}}},
      {"cd", 90, {60, 0, 100, 20}, {{"c", {60, 5, 78, 20}}, {"d", {80, 1, 100, 19}}}},
  };
  const std::vector<PlacedCharacter> placed = placeCharacters(line);
  struct Case {
    std::size_t begin, end;
    std::optional<std::array<double, 4>> box;
  };
  const Case cases[] = {
      {0, 1, {{0, 2, 18, 20}}},
      {3, 5, {{60, 1, 100, 20}}},
      {1, 4, {{20, 0, 78, 20}}},
      {2, 3, std::nullopt},  // the space stands for no character result
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end);
    const std::optional<PixelEdges> box = boxOf(placed, c.begin, c.end);
    ASSERT_EQ(box.has_value(), c.box.has_value());
    if (box) {
      EXPECT_EQ(edgesOf(*box), *c.box);
    }
  }
}

// A character's box may stick out of its word's by two pixels on any side and
// still be the character's; further out it is taken for no box.
TEST(PlaceCharacters, TrustsBoxesWithinTwoPixelsOfTheirWord) {
  struct Case {
    const char* name;
    PixelBox symbol;
    std::array<double, 4> placed;
  };
  const Case cases[] = {
      {"inside", {110, 100, 150, 140}, {110, 100, 150, 140}},
      {"two pixels out", {98, 98, 150, 142}, {98, 98, 150, 142}},
      {"three pixels out", {97, 100, 150, 140}, {100, 100, 200, 140}},
      {"a point", {120, 120, 120, 120}, {100, 100, 200, 140}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineLine line;
    line.text = "A";
    line.box = {100, 100, 200, 140};
    line.words = {{"A", 90, line.box, {{"A", c.symbol}}}};
    const std::vector<PlacedCharacter> placed = placeCharacters(line);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(edgesOf(placed[0].box), c.placed);
  }
}

// Engines give all-zero boxes, or boxes pinned to the image's edge, for
// characters of text that is not upright; the word's box is cut instead, so even
// a Japanese line that is a single word has its first and last characters at
// the right ends and votes the way it runs.
TEST(PlaceCharacters, CutsTheWordBoxWhereCharacterBoxesAreNoBoxes) {
  struct Case {
    const char* name;
    PixelSegment baseline;
    PixelBox wordBox;
    PixelBox symbolBox;
    std::array<double, 4> first, last;  // of 日 and す
    int64_t angle;
  };
  const Case cases[] = {
      {"rightward",
       {100, 140, 600, 140},
       {100, 100, 600, 140},
       {0, 0, 0, 0},
       {100, 100, 200, 140},
       {500, 100, 600, 140},
       0},
      {"downward",
       {860, 100, 860, 600},
       {840, 100, 880, 600},
       {0, 1000, 0, 1000},
       {840, 100, 880, 200},
       {840, 500, 880, 600},
       270},
      {"leftward",
       {600, 860, 100, 860},
       {100, 860, 600, 900},
       {0, 1000, 0, 1000},
       {500, 860, 600, 900},
       {100, 860, 200, 900},
       180},
      {"upward",
       {140, 600, 140, 100},
       {100, 100, 140, 600},
       {0, 0, 0, 0},
       {100, 500, 140, 600},
       {100, 100, 140, 200},
       90},
      // A box that is a box but lies outside its word is not this character's.
      {"pinned to the edge",
       {600, 860, 100, 860},
       {100, 860, 600, 900},
       {0, 900, 30, 1000},
       {500, 860, 600, 900},
       {100, 860, 200, 900},
       180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineLine line;
    line.text = "日本語です";
    line.box = c.wordBox;
    line.baseline = c.baseline;
    EngineWord word{line.text, 90, c.wordBox, {}};
    for (const char* s : {"日", "本", "語", "で", "す"}) word.symbols.push_back({s, c.symbolBox});
    line.words = {word};

    const std::vector<PlacedCharacter> placed = placeCharacters(line);
    ASSERT_EQ(placed.size(), 5u);
    EXPECT_EQ(edgesOf(placed.front().box), c.first);
    EXPECT_EQ(edgesOf(placed.back().box), c.last);
    EXPECT_EQ(angleOf(layoutOf({line}, 1000, 1000).votes), c.angle);
  }
}

// Several words, each cut on its own: the line's first character lies in its
// first word and the last in its last word.
TEST(PlaceCharacters, CutsEachWordOnItsOwn) {
  EngineLine line;
  line.text = "ab cde";
  line.box = {100, 100, 140, 500};
  line.baseline = PixelSegment{120, 500, 120, 100};  // running up
  line.words = {
      {"ab", 90, {100, 400, 140, 500}, {{"a", {}}, {"b", {}}}},
      {"cde", 90, {100, 100, 140, 340}, {{"c", {}}, {"d", {}}, {"e", {}}}},
  };
  const std::vector<PlacedCharacter> placed = placeCharacters(line);
  ASSERT_EQ(placed.size(), 5u);
  EXPECT_EQ(edgesOf(placed.front().box), (std::array<double, 4>{100, 450, 140, 500}));
  EXPECT_EQ(edgesOf(placed.back().box), (std::array<double, 4>{100, 100, 140, 180}));
  EXPECT_EQ(layoutOf({line}, 1000, 1000).votes, (Votes{0, 0, 0, 1}));
}

TEST(PlaceCharacters, PlacesCharacterResultsAtTheirBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> symbols;
    std::vector<std::array<double, 3>> placed;  // begin, end, left edge
  };
  // Character result i has the box [10 i, 10 i + 10) in x.
  const Case cases[] = {
      {"spaced words", "A  B", {"A", "B"}, {{0, 1, 0}, {3, 4, 10}}},
      {"several bytes each", "日本", {"日", "本"}, {{0, 3, 0}, {3, 6, 10}}},
      {"a result the text lacks has no place", "AC", {"A", "B", "C"}, {{0, 1, 0}, {1, 2, 20}}},
      {"an empty result has no place", "AB", {"A", "", "B"}, {{0, 1, 0}, {1, 2, 20}}},
      {"the same character twice", "AA", {"A", "A"}, {{0, 1, 0}, {1, 2, 10}}},
      {"one result spans a whole cluster", "e\u0301x", {"e\u0301", "x"}, {{0, 3, 0}, {3, 4, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineLine line;
    line.text = c.text;
    line.box = {0, 0, 100, 10};
    EngineWord word{c.text, 90, {0, 0, 100, 10}, {}};
    for (std::size_t i = 0; i < c.symbols.size(); ++i) {
      const int left = static_cast<int>(10 * i);
      word.symbols.push_back({c.symbols[i], {left, 0, left + 10, 10}});
    }
    line.words = {word};
    std::vector<std::array<double, 3>> placed;
    for (const PlacedCharacter& p : placeCharacters(line))
      placed.push_back({static_cast<double>(p.begin), static_cast<double>(p.end), p.box.left});
    EXPECT_EQ(placed, c.placed);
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

TEST(CharacterStarts, SplitsAtGraphemeClusterBoundaries) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::size_t> starts;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"ascii", "ab c", {0, 1, 2, 3}},
      {"combining accent", "e\u0301x", {0, 3}},
      {"hangul syllable from jamo", "\u1100\u1161\u11A8a", {0, 9}},
      {"zero-width-joined family", "\U0001F468\u200D\U0001F469a", {0, 11}},
      {"two flags", "\U0001F1EF\U0001F1F5\U0001F1FA\U0001F1F8", {0, 8}},
      {"stray bytes stand alone",
       "a\xE3\x81"
       "b\xFF",
       {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(characterStarts(c.text), c.starts);
  }
}

}  // namespace
}  // namespace pagelens
