#include "layout.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "scoring.h"

namespace pagelens {
namespace {

using Votes = std::array<int64_t, 4>;
using Range = std::pair<std::size_t, std::size_t>;

// A box of zero size at a centre, which is all the vote looks at.
NormalBox at(double x, double y) { return {x, y, x, y}; }

// A candidate whose engine knows boxes for exactly the listed ranges and
// records every range it was asked about.
struct FakeCandidate {
  std::vector<std::pair<Range, NormalBox>> known;
  std::vector<Range> asked;

  Candidate candidate(std::string text) {
    return {std::move(text),
            [this](std::size_t begin, std::size_t end) -> std::optional<NormalBox> {
              asked.push_back({begin, end});
              for (const auto& [range, box] : known)
                if (range == Range{begin, end}) return box;
              return std::nullopt;
            }};
  }
};

TEST(LayoutOf, WorkedPageOfTwoLines) {
  FakeCandidate first;
  first.known = {{{0, 1}, {0.125, 0.75, 0.1875, 0.875}}, {{5, 6}, {0.4375, 0.75, 0.5, 0.875}}};
  FakeCandidate second;
  second.known = {{{0, 1}, at(0.15, 0.5)}, {{1, 2}, at(0.10, 0.5)}};
  const std::vector<Observation> observations = {
      {first.candidate("ABCDEF"), {0.125, 0.75, 0.5, 0.875}},
      {second.candidate("OK"), {0.125, 0.5, 0.1875, 0.53125}},
  };

  const Layout layout = layoutOf(observations, 1224, 1584);

  EXPECT_EQ(layout.text, "ABCDEF\nOK");
  EXPECT_EQ(layout.votes, (Votes{1, 0, 0, 0}));
  EXPECT_EQ(angleOf(layout.votes), 0);
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(layout.lines[0].text, "ABCDEF");
  EXPECT_EQ(layout.lines[0].left, 0.125);
  EXPECT_EQ(layout.lines[0].top, 0.125);
  EXPECT_EQ(layout.lines[0].right, 0.5);
  EXPECT_EQ(layout.lines[0].bottom, 0.25);
  EXPECT_EQ(layout.lines[1].text, "OK");
  EXPECT_EQ(layout.lines[1].left, 0.125);
  EXPECT_EQ(layout.lines[1].top, 0.46875);
  EXPECT_EQ(layout.lines[1].right, 0.1875);
  EXPECT_EQ(layout.lines[1].bottom, 0.5);
  EXPECT_EQ(first.asked, (std::vector<Range>{{0, 1}, {5, 6}}));
  EXPECT_TRUE(second.asked.empty()) << "a two-character line needs no character box";
}

TEST(LayoutOf, VotesForTheWayFirstToLastRuns) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double width, height;
    NormalBox first, last;
    std::size_t position;
  };
  const Case cases[] = {
      {"rightward", 1224, 1584, at(0.1, 0.5), at(0.9, 0.5), 0},
      // A page turned a quarter turn clockwise: dx 0, dy -765 pixels.
      {"downward", 1584, 1224, at(0.5, 0.875), at(0.5, 0.25), 1},
      {"leftward", 1224, 1584, at(0.9, 0.5), at(0.1, 0.52), 2},
      {"upward", 1584, 1224, at(0.5, 0.25), at(0.5, 0.875), 3},
      {"same centre", 1224, 1584, at(0.3, 0.3), at(0.3, 0.3), 0},
      {"diagonal right and down", 1000, 1000, at(0.25, 0.75), at(0.75, 0.25), 0},
      {"diagonal left and up", 1000, 1000, at(0.75, 0.25), at(0.25, 0.75), 2},
      // Equal fractions, but the image is twice as tall, so the line is vertical.
      {"pixels, not fractions", 1000, 2000, at(0.1, 0.1), at(0.2, 0.2), 3},
      {"dx not a number", 1224, 1584, at(nan, 0.5), at(0.9, 0.5), 3},
      {"dx not a number, downward", 1224, 1584, at(nan, 0.5), at(0.9, 0.1), 1},
      {"dy not a number", 1224, 1584, at(0.1, nan), at(0.9, 0.5), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCandidate fake;
    fake.known = {{{0, 1}, c.first}, {{2, 3}, c.last}};
    Votes expected{};
    expected[c.position] = 1;
    EXPECT_EQ(layoutOf({{fake.candidate("abc"), {}}}, c.width, c.height).votes, expected);
  }
}

TEST(LayoutOf, PagesOfOneDirectionGetItsAngle) {
  struct Case {
    NormalBox first, last;
    int64_t angle;
  };
  const Case cases[] = {
      {at(0.5, 0.875), at(0.5, 0.25), 270},
      {at(0.9, 0.5), at(0.1, 0.5), 180},
      {at(0.5, 0.25), at(0.5, 0.875), 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    std::vector<FakeCandidate> fakes(3);
    std::vector<Observation> observations;
    for (FakeCandidate& fake : fakes) {
      fake.known = {{{0, 1}, c.first}, {{3, 4}, c.last}};
      observations.push_back({fake.candidate("line"), {}});
    }
    EXPECT_EQ(angleOf(layoutOf(observations, 1584, 1224).votes), c.angle);
  }
}

TEST(LayoutOf, CountsCharactersAsGraphemeClusters) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Range> asked;  // empty: no vote, no box asked for
  };
  const Case cases[] = {
      {"two letters", "OK", {}},
      {"three letters", "abc", {{0, 1}, {2, 3}}},
      {"accented letter and two more", "e\u0301bc", {{0, 3}, {4, 5}}},
      {"accented letter and one more", "e\u0301b", {}},
      {"ends on an accented letter", "abe\u0301", {{0, 1}, {2, 5}}},
      {"kanji", "日本語", {{0, 3}, {6, 9}}},
      {"flag counts once", "\U0001F1EF\U0001F1F5a", {}},
      {"emoji with skin tone and two more", "\U0001F44D\U0001F3FDab", {{0, 8}, {9, 10}}},
      {"carriage return and line feed count once", "\r\na", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCandidate fake;
    if (!c.asked.empty()) fake.known = {{c.asked[0], at(0.1, 0.5)}, {c.asked[1], at(0.9, 0.5)}};
    const Layout layout = layoutOf({{fake.candidate(c.text), {}}}, 1224, 1584);
    EXPECT_EQ(fake.asked, c.asked);
    EXPECT_EQ(layout.votes, (Votes{c.asked.empty() ? 0 : 1, 0, 0, 0}));
    EXPECT_EQ(layout.text, c.text);
  }
}

TEST(LayoutOf, MissingCharacterBoxCostsOnlyTheVote) {
  FakeCandidate noFirst;
  noFirst.known = {{{2, 3}, at(0.9, 0.5)}};
  FakeCandidate noLast;
  noLast.known = {{{0, 1}, at(0.1, 0.5)}};
  const std::vector<Observation> observations = {
      {noFirst.candidate("abc"), {0.1, 0.4, 0.9, 0.6}},
      {noLast.candidate("def"), {0.1, 0.2, 0.9, 0.3}},
      {Candidate{"ghi", nullptr}, {0.1, 0.1, 0.9, 0.15}},
  };

  const Layout layout = layoutOf(observations, 1224, 1584);

  EXPECT_EQ(layout.text, "abc\ndef\nghi");
  EXPECT_EQ(layout.votes, (Votes{0, 0, 0, 0}));
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(layout.lines[0].text, "abc");
  EXPECT_EQ(layout.lines[0].left, 0.1);
  EXPECT_EQ(noFirst.asked, (std::vector<Range>{{0, 1}})) << "no last box asked for without a first";
  EXPECT_EQ(noLast.asked, (std::vector<Range>{{0, 1}, {2, 3}}));
}

TEST(LayoutOf, NothingRecognisedIsTheEmptyLayout) {
  const Layout layout = layoutOf({}, 1224, 1584);
  EXPECT_EQ(layout.text, "");
  EXPECT_EQ(layout.votes, (Votes{0, 0, 0, 0}));
  EXPECT_TRUE(layout.lines.empty());
}

TEST(LayoutOf, SkipsObservationsWithoutCandidateAndKeepsEmptyTexts) {
  const std::vector<Observation> observations = {
      {Candidate{"A", nullptr}, {}},
      {std::nullopt, {0.2, 0.2, 0.3, 0.3}},
      {Candidate{"", nullptr}, {0.1, 0.5, 0.2, 0.6}},
      {Candidate{"B", nullptr}, {}},
      {std::nullopt, {}},
  };

  const Layout layout = layoutOf(observations, 100, 100);

  EXPECT_EQ(layout.text, "A\n\nB");
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(layout.lines[1].text, "");
  EXPECT_EQ(layout.lines[1].left, 0.1);
  EXPECT_EQ(layout.votes, (Votes{0, 0, 0, 0}));
}

TEST(LayoutOf, LineEdgesAreFlippedButNeverClampedOrRounded) {
  struct Case {
    const char* name;
    NormalBox box;
    std::array<double, 4> entry;  // left, top, right, bottom
  };
  const Case cases[] = {
      {"reaching the top edge", {0.25, 0.5, 0.75, 1.0}, {0.25, 0.0, 0.75, 0.5}},
      {"the whole image", {0, 0, 1, 1}, {0, 0, 1, 1}},
      {"beyond the image", {-0.125, -0.5, 1.25, 1.5}, {-0.125, -0.5, 1.25, 1.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Layout layout = layoutOf({{Candidate{"x", nullptr}, c.box}}, 1224, 1584);
    ASSERT_EQ(layout.lines.size(), 1u);
    const LineEntry& line = layout.lines[0];
    EXPECT_EQ((std::array<double, 4>{line.left, line.top, line.right, line.bottom}), c.entry);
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
      {"stray bytes stand alone", "a\xE3\x81" "b\xFF", {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(characterStarts(c.text), c.starts);
  }
}

}  // namespace
}  // namespace pagelens
