// The layout reader against the real engine, on the fixture pages: text that
// runs each of the four ways, turned by /Rotate and drawn turned.

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "confident_text.h"
#include "layout.h"
#include "pdf_document.h"
#include "recognizer.h"
#include "render.h"
#include "scoring.h"
#include "tesseract_engine.h"
#include "test_support.h"
#include "turn.h"

namespace pagelens {
namespace {

using testkit::firstPageOf;

std::vector<std::string> truthOf(const std::string& name) {
  return testkit::linesOf(testkit::readFile(testkit::fixture(name + ".txt")));
}

// What holds for every reading: the text is the lines' texts in order, no line
// is blank, only lines vote, and boxes are boxes inside the image.
void expectWellFormed(const Layout& layout) {
  std::string joined;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    const LineEntry& line = layout.lines[i];
    joined += (i ? "\n" : "") + line.text;
    EXPECT_GT(count(line.text), 0) << "blank line " << i;
    EXPECT_LE(0, line.left);
    EXPECT_LT(line.left, line.right) << line.text;
    EXPECT_LE(line.right, 1);
    EXPECT_LE(0, line.top);
    EXPECT_LT(line.top, line.bottom) << line.text;
    EXPECT_LE(line.bottom, 1);
  }
  EXPECT_EQ(layout.text, joined);
  EXPECT_LE(std::accumulate(layout.votes.begin(), layout.votes.end(), int64_t{0}),
            static_cast<int64_t>(layout.lines.size()));
}

struct TurnedPage {
  const char* fixture;
  int64_t angle;
};

// Every line of the page votes, all for the way the text runs, and the page's
// text is read right: most of the drawn lines come back word for word.
void expectJudged(const std::vector<TurnedPage>& pages) {
  const std::unique_ptr<LayoutReader> reader = makeLayoutReader();
  ASSERT_NE(reader, nullptr);
  for (const TurnedPage& page : pages) {
    SCOPED_TRACE(page.fixture);
    const std::optional<Image> image = firstPageOf(page.fixture);
    ASSERT_TRUE(image.has_value());
    const Layout layout = reader->readLayout(*image);
    expectWellFormed(layout);
    EXPECT_EQ(angleOf(layout.votes), page.angle);
    const int64_t winner = *std::max_element(layout.votes.begin(), layout.votes.end());
    EXPECT_GE(winner, static_cast<int64_t>(layout.lines.size()) - 1) << layout.text;

    const std::vector<std::string> truth = truthOf(page.fixture);
    ASSERT_FALSE(truth.empty());
    std::size_t found = 0;
    for (const LineEntry& line : layout.lines)
      found += std::count(truth.begin(), truth.end(), line.text);
    EXPECT_GE(found * 10, truth.size() * 6) << layout.text;
  }
}

TEST(TesseractLayout, JudgesPagesTurnedByTheirRotation) {
  expectJudged({{"upright", 0},
                {"rotate90", 270},
                {"rotate180", 180},
                {"rotate270", 90},
                {"rotate90-upright", 0}});
}

TEST(TesseractLayout, JudgesPagesDrawnTurned) {
  expectJudged({{"drawn-down", 270}, {"drawn-upside", 180}, {"drawn-up", 90}});
}

// How far along its line, from the line's start, the centre of a range lies:
// 0 at the start, 1 at the end.
double alongLine(const EngineLine& line, const std::vector<PlacedCharacter>& placed,
                 Heading heading, std::size_t begin, std::size_t end) {
  const std::optional<PixelEdges> box = boxOf(placed, begin, end);
  if (!box) return -1;
  const double x = (box->left + box->right) / 2;
  const double y = (box->top + box->bottom) / 2;
  const PixelBox& edges = line.box;
  switch (heading) {
    case Heading::rightward:
      return (x - edges.left) / (edges.right - edges.left);
    case Heading::leftward:
      return (edges.right - x) / (edges.right - edges.left);
    case Heading::upward:
      return (edges.bottom - y) / (edges.bottom - edges.top);
    case Heading::downward:
      return (y - edges.top) / (edges.bottom - edges.top);
  }
  return -1;
}

bool isJapanese(const std::string& text) {
  // Kana and kanji are three bytes in UTF-8, led by 0xE3 and above.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0xE3; });
}

struct Ends {
  double first;  // along the line, 0 at its start, 1 at its end
  double last;
  double length;     // of the line along its way, in pixels
  double character;  // the line's size across its way, in pixels: about one character
};

// For each confident Japanese line of three or more characters, read as the
// layout reader reads: where its first and last characters lie along it, keyed
// by its text.
std::vector<std::pair<std::string, Ends>> japaneseEnds(TesseractEngine& engine, const Image& image,
                                                       Heading expected) {
  std::vector<std::pair<std::string, Ends>> ends;
  std::optional<std::vector<EngineLine>> lines = engine.read(image, tesseract::PSM_AUTO_OSD);
  EXPECT_TRUE(lines.has_value());
  if (!lines) return ends;
  for (const EngineLine& line : confidentLines(std::move(*lines), kMinLineConfidence)) {
    const std::vector<std::size_t> starts = characterStarts(line.text);
    if (!isJapanese(line.text) || starts.size() < 3) continue;
    const Heading heading = headingOf(line.baseline, line.heading);
    EXPECT_EQ(heading, expected) << line.text;
    const std::vector<PlacedCharacter> placed = placeCharacters(line);
    const bool horizontal = heading == Heading::rightward || heading == Heading::leftward;
    const double width = line.box.right - line.box.left;
    const double height = line.box.bottom - line.box.top;
    const double across = horizontal ? height : width;
    const double along = horizontal ? width : height;
    ends.push_back(
        {line.text,
         {alongLine(line, placed, heading, 0, starts[1]),
          alongLine(line, placed, heading, starts.back(), line.text.size()), along, across}});
  }
  return ends;
}

// Turned the other ways, the engine's own character boxes are no boxes, and the
// first and last characters are placed in cells of their words. They still lie
// at the line's start and end, within two characters of where the engine's own
// boxes put them on the same page upright.
TEST(TesseractLayout, PlacesTheEndsOfJapaneseLinesAtTheirEndsInEveryDirection) {
  const std::shared_ptr<TesseractEngine> engine = TesseractEngine::shared();
  ASSERT_NE(engine, nullptr);
  const std::optional<Image> upright = firstPageOf("upright");
  ASSERT_TRUE(upright.has_value());
  const auto reference = japaneseEnds(*engine, *upright, Heading::rightward);
  ASSERT_GE(reference.size(), 5u);

  struct Case {
    Orientation turned;
    Heading heading;
  };
  const Case cases[] = {
      {Orientation::right, Heading::downward},
      {Orientation::down, Heading::leftward},
      {Orientation::left, Heading::upward},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.heading));
    const auto ends = japaneseEnds(*engine, turn(*upright, c.turned), c.heading);
    EXPECT_EQ(ends.size(), reference.size());
    std::size_t compared = 0;
    for (const auto& [text, at] : ends) {
      SCOPED_TRACE(text);
      EXPECT_LT(at.first, 0.5);
      EXPECT_GT(at.last, 0.5);
      EXPECT_LT(at.first, at.last);
      for (const auto& [uprightText, uprightAt] : reference) {
        if (uprightText != text) continue;
        // Word boxes are cut into equal cells, and the engine's words are
        // not always tight, so allow two characters either way.
        const double slack = 2 * uprightAt.character / uprightAt.length;
        EXPECT_NEAR(at.first, uprightAt.first, slack);
        EXPECT_NEAR(at.last, uprightAt.last, slack);
        ++compared;
        break;
      }
    }
    EXPECT_GE(compared * 10, reference.size() * 8) << "most lines read the same as upright";
  }
}

// The engine reads the heading but none of the small boxed entries under it,
// which it turns into garbage lines, most of them running down the page:
// counted, they would turn this upright page a quarter turn.
TEST(TesseractLayout, LeavesOutWhatItCouldNotReadRatherThanTurnThePage) {
  const std::unique_ptr<LayoutReader> reader = makeLayoutReader();
  ASSERT_NE(reader, nullptr);
  const std::optional<Image> image = firstPageOf("contents");
  ASSERT_TRUE(image.has_value());
  const Layout layout = reader->readLayout(*image);
  expectWellFormed(layout);
  EXPECT_EQ(angleOf(layout.votes), 0) << layout.text;
  EXPECT_NE(layout.text.find("Contents"), std::string::npos) << layout.text;
}

TEST(TesseractLayout, ShortAndEmptyPagesStillGiveALayout) {
  const std::unique_ptr<LayoutReader> reader = makeLayoutReader();
  ASSERT_NE(reader, nullptr);

  const std::optional<Image> empty = firstPageOf("empty");
  ASSERT_TRUE(empty.has_value());
  const Layout nothing = reader->readLayout(*empty);
  EXPECT_EQ(nothing.text, "");
  EXPECT_EQ(nothing.votes, (std::array<int64_t, 4>{0, 0, 0, 0}));
  EXPECT_TRUE(nothing.lines.empty());

  // Too little text for the engine to judge its orientation: read as it
  // stands, which upright is right.
  const std::optional<Image> shortPage = firstPageOf("short");
  ASSERT_TRUE(shortPage.has_value());
  const Layout upright = reader->readLayout(*shortPage);
  expectWellFormed(upright);
  EXPECT_GT(count(upright.text), 10) << upright.text;
  EXPECT_EQ(angleOf(upright.votes), 0);
  for (const Orientation turned : {Orientation::right, Orientation::down, Orientation::left}) {
    SCOPED_TRACE(static_cast<int>(turned));
    expectWellFormed(reader->readLayout(turn(*shortPage, turned)));
  }

  Image blank;
  blank.width = 1;
  blank.height = 1;
  blank.pixels = {255};
  EXPECT_TRUE(reader->readLayout(blank).lines.empty());
  EXPECT_TRUE(reader->readLayout(Image{}).lines.empty());
}

}  // namespace
}  // namespace pagelens
