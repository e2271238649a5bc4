// The recogniser against the real engine, on our fixture pages drawn by poppler.

#include "recognizer.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "character_error_rate.h"
#include "pdf_document.h"
#include "render.h"
#include "scoring.h"
#include "tesseract_engine.h"
#include "test_support.h"

namespace pagelens {
namespace {

using testkit::characterErrorRate;
using testkit::firstPageOf;
using testkit::fixture;
using testkit::readFile;

Recognizer& recognizer() {
  static const std::unique_ptr<Recognizer> engine = makeRecognizer();
  if (!engine) ADD_FAILURE() << "Tesseract with jpn+eng cannot be loaded";
  static testkit::FakeRecognizer none;
  return engine ? *engine : static_cast<Recognizer&>(none);
}

struct Direction {
  const char* fixture;
  Orientation reads;  // the orientation that turns its text upright
};

void PrintTo(const Direction& d, std::ostream* out) { *out << d.fixture; }

class RecognizerDirections : public testing::TestWithParam<Direction> {};

// Whichever way the text runs, the orientation that turns it upright reads it
// in full; every other orientation either reads it in full too (the engine
// reads text that runs downward as vertical lines) or gives so little that
// the plain run tries the others.
TEST_P(RecognizerDirections, ReadsTheRightOrientationAndLittleElse) {
  const Direction d = GetParam();
  const std::optional<Image> image = firstPageOf(d.fixture);
  ASSERT_TRUE(image);
  const std::string truth = readFile(fixture(std::string(d.fixture) + ".txt"));
  ASSERT_FALSE(truth.empty());
  for (Orientation o :
       {Orientation::up, Orientation::right, Orientation::left, Orientation::down}) {
    SCOPED_TRACE(testing::Message() << "orientation " << static_cast<int>(o));
    const std::string text = recognizer().recognize(*image, o);
    EXPECT_TRUE(text.empty() || text.back() != '\n');
    const double cer = characterErrorRate(text, truth);
    if (o == d.reads) {
      EXPECT_LT(cer, 0.05) << text;
    } else if (cer >= 0.05) {
      EXPECT_LT(count(text), 40) << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RecognizerDirections,
                         testing::Values(Direction{"upright", Orientation::up},
                                         Direction{"drawn-down", Orientation::left},
                                         Direction{"drawn-upside", Orientation::down},
                                         Direction{"drawn-up", Orientation::right}),
                         [](const auto& info) {
                           std::string name = info.param.fixture;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

TEST(Recognizer, ImageWithoutTextReadsAsNothing) {
  const Image cases[] = {
      {800, 600, std::vector<unsigned char>(std::size_t{800} * 600, 255)},
      {800, 600, std::vector<unsigned char>(std::size_t{800} * 600, 0)},
      {1, 1, {255}},
      {},
      {10, 10, {}},  // pixels missing: not an image at all
  };
  for (const Image& image : cases) {
    SCOPED_TRACE(testing::Message() << image.width << " x " << image.height);
    for (Orientation o :
         {Orientation::up, Orientation::right, Orientation::left, Orientation::down})
      EXPECT_EQ(recognizer().recognize(image, o), "");
  }
}

TEST(Recognizer, JoinsLinesWithOneLineFeed) {
  const std::optional<Image> image = firstPageOf("short");
  ASSERT_TRUE(image);
  const std::string text = recognizer().recognize(*image, Orientation::up);
  EXPECT_EQ(text.find("\n\n"), std::string::npos) << text;
  const size_t feed = text.find('\n');
  ASSERT_NE(feed, std::string::npos) << text;
  EXPECT_LT(characterErrorRate(text.substr(0, feed), "受付は二階です"), 0.3) << text;
  EXPECT_LT(characterErrorRate(text.substr(feed + 1), "Reception upstairs"), 0.3) << text;
}

size_t threads() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

// The engine's parallel regions would start a pool of threads at the first
// reading and keep it; they must run on the calling thread instead.
TEST(TesseractEngine, ReadsOnTheCallingThreadOnly) {
  const std::optional<Image> image = firstPageOf("short");
  ASSERT_TRUE(image);
  const size_t before = threads();
  EXPECT_NE(recognizer().recognize(*image, Orientation::up), "");
  EXPECT_NE(recognizer().recognize(*image, Orientation::right), "");
  EXPECT_EQ(threads(), before);
}

// The one walk over the engine's result that both readings are made from:
// every line with its words in reading order, and every word with its
// character results, which spell it.
TEST(TesseractEngine, ReadGivesEachLineWithItsWordsAndCharacters) {
  const std::shared_ptr<TesseractEngine> engine = TesseractEngine::shared();
  ASSERT_TRUE(engine);
  const std::optional<Image> image = firstPageOf("short");
  ASSERT_TRUE(image);
  const std::optional<std::vector<EngineLine>> lines = engine->read(*image, tesseract::PSM_AUTO);
  ASSERT_TRUE(lines);
  ASSERT_GE(lines->size(), 2u);
  for (const EngineLine& line : *lines) {
    SCOPED_TRACE(line.text);
    ASSERT_FALSE(line.text.empty());
    EXPECT_NE(line.text.back(), '\n');
    EXPECT_FALSE(line.words.empty());
    std::size_t at = 0;
    for (const EngineWord& word : line.words) {
      SCOPED_TRACE(word.text);
      at = line.text.find(word.text, at);
      ASSERT_NE(at, std::string::npos);
      at += word.text.size();
      EXPECT_GE(word.confidence, 0);
      EXPECT_LE(word.confidence, 100);
      EXPECT_LT(word.box.left, word.box.right);
      EXPECT_LT(word.box.top, word.box.bottom);
      EXPECT_LE(word.box.right, image->width);
      EXPECT_LE(word.box.bottom, image->height);
      std::string spelt;
      for (const EngineSymbol& symbol : word.symbols) spelt += symbol.text;
      EXPECT_EQ(spelt, word.text);
    }
  }
  EXPECT_FALSE(engine->read(Image{10, 10, {}}, tesseract::PSM_AUTO)) << "not an image";
  EXPECT_FALSE(engine->read(Image{}, tesseract::PSM_AUTO_OSD)) << "not an image";
}

TEST(TesseractEngine, IsLoadedOncePerProcess) {
  const std::shared_ptr<TesseractEngine> first = TesseractEngine::shared();
  ASSERT_TRUE(first);
  EXPECT_EQ(TesseractEngine::shared(), first);
}

}  // namespace
}  // namespace pagelens
