/*
 * Checks the in-process layout run from page to output line, without a real PDF or engine. A page
 * made by taggedPage renders to an image whose first pixel is its tag, and FakeLayoutReader turns
 * that tag back into the Layout a test scripted for it. The run serialises the layout to a stream
 * whose bytes are compared with the expected JSON. The LayoutRecord tests look at the form of one
 * record; the RunLayout tests look at which pages are read, in what order, and when their records
 * reach the stream. The layout has to be scripted before the run starts, since the reader answers
 * from its script while the run is going on.
 */
#include "layout_run.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "messages.h"
#include "test_support.h"

namespace pagelens {
namespace {

using testkit::FakePdfDocument;
using testkit::FakePdfPage;
using testkit::taggedPage;

// Gives the scripted layout for each page by its image's tag (its first
// pixel), the empty layout for anything unscripted, and records the tags it
// was asked about together with what the output held at that moment.
class FakeLayoutReader final : public LayoutReader {
 public:
  // `out` is borrowed and must outlive the reader; when null, no output is sampled and outputSeen
  // stays empty.
  explicit FakeLayoutReader(const std::ostringstream* out = nullptr) : out_(out) {}

  // A second call for the same tag replaces the first layout.
  void say(unsigned char tag, Layout layout) { script_[tag] = std::move(layout); }

  // Hands out a copy, so the script survives and a page read twice would get the same answer while
  // leaving its tag in `tags` twice. An image without pixels counts as tag 0.
  Layout readLayout(const Image& image) override {
    const unsigned char tag = image.pixels.empty() ? 0 : image.pixels.front();
    tags.push_back(tag);
    // Sampled while the page is still being read, so it can hold records of earlier pages only.
    if (out_) outputSeen.push_back(out_->str());
    const auto found = script_.find(tag);
    return found == script_.end() ? Layout{} : found->second;
  }

  std::vector<unsigned char> tags;
  std::vector<std::string> outputSeen;

 private:
  const std::ostringstream* out_;
  std::map<unsigned char, Layout> script_;
};

// Uses the overload without jobs: `reader` is called in this process, which is why its tags can be
// inspected afterwards.
std::string runOn(const FakePdfDocument& document, int64_t maxPages, bool boxes,
                  FakeLayoutReader& reader) {
  std::ostringstream out;
  runLayout(document, maxPages, boxes, reader, out);
  return out.str();
}

// Goes through a whole run of a one-page document rather than calling the serialiser, so the
// result ends in the run's "\n".
std::string recordOf(const Layout& layout, bool boxes) {
  const FakePdfDocument document({taggedPage(1)});
  FakeLayoutReader reader;
  reader.say(1, layout);
  return runOn(document, 1, boxes, reader);
}

TEST(LayoutRecord, HasTheAngleTheTextAndWithBoxesTheLines) {
  // The edges are sums of powers of two (0.46875 is 15/32), so their decimal forms are exact and
  // short.
  const Layout worked{"ABCDEF\nOK",
                      {1, 0, 0, 0},
                      {{"ABCDEF", 0.125, 0.125, 0.5, 0.25}, {"OK", 0.125, 0.46875, 0.1875, 0.5}}};
  // Keys are expected in alphabetical order, which is how nlohmann::json keeps an object whatever
  // order they were set in. Votes count rightward, downward, leftward, upward: {0, 3, 1, 0} is
  // mostly downward and gives 270.
  struct Case {
    const char* name;
    Layout layout;
    bool boxes;
    std::string line;
  };
  // clang-format off
  const Case cases[] = {
      {"worked page with boxes", worked, true,
       R"({"angle":0,"lines":[["ABCDEF",0.125,0.125,0.5,0.25],["OK",0.125,0.46875,0.1875,0.5]],)"
       R"("text":"ABCDEF\nOK"})"
       "\n"},
      {"worked page without boxes", worked, false, R"({"angle":0,"text":"ABCDEF\nOK"})" "\n"},
      {"nothing recognised is a page record, not the fallback", Layout{}, true,
       R"({"angle":0,"lines":[],"text":""})" "\n"},
      {"downward votes", Layout{"", {0, 3, 1, 0}, {}}, false, R"({"angle":270,"text":""})" "\n"},
      {"upward votes", Layout{"", {0, 0, 1, 2}, {}}, false, R"({"angle":90,"text":""})" "\n"},
      {"solidus inside strings", Layout{"a/b", {}, {{"1/2", 0, 0, 1, 1}}}, true,
       R"({"angle":0,"lines":[["1\/2",0.0,0.0,1.0,1.0]],"text":"a\/b"})" "\n"},
      {"backslash before a solidus", Layout{"\\/", {}, {}}, false,
       R"({"angle":0,"text":"\\\/"})" "\n"},
      {"controls and quotes escaped", Layout{"tab\there \"q\" \x01", {}, {}}, false,
       R"({"angle":0,"text":"tab\there \"q\" \u0001"})" "\n"},
      {"Japanese as it is", Layout{"日本語", {}, {}}, false, R"({"angle":0,"text":"日本語"})" "\n"},
      {"bad UTF-8 repaired", Layout{"a\xFF" "b", {}, {{"\xE3\x81", 0, 0, 1, 1}}}, true,
       R"({"angle":0,"lines":[["�",0.0,0.0,1.0,1.0]],"text":"a�b"})" "\n"},
      {"numbers never clamped", Layout{"", {}, {{"x", -0.5, 1e-300, 1.25, 3}}}, true,
       R"({"angle":0,"lines":[["x",-0.5,1e-300,1.25,3.0]],"text":""})" "\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = recordOf(c.layout, c.boxes);
    EXPECT_EQ(line, c.line);
    // Whatever it holds, a record is one line that reads back as JSON.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_TRUE(nlohmann::json::accept(line));
  }
}

TEST(LayoutRecord, ReadsBackToTheSameTexts) {
  // Backslashes next to solidi are the delicate case: the text \/ must be written \\\/, the
  // backslash doubled and the solidus given one of its own, or it would read back as something
  // else.
  const std::string texts[] = {"a/b//c", "\\/", "\\\\/\"/", "行1\n行2", "</script>"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const nlohmann::json back =
        nlohmann::json::parse(recordOf(Layout{text, {}, {{text, 0, 0, 1, 1}}}, true));
    EXPECT_EQ(back["text"], text);
    EXPECT_EQ(back["lines"][0][0], text);
  }
}

// Each number is written with as few digits as read back to exactly the same
// double: one digit fewer would not.
TEST(LayoutRecord, WritesNumbersInTheShortestExactForm) {
  std::vector<double> values = {0.1,
                                1.0 / 3,
                                0.30000000000000004,
                                1 - 179.0 / 1584,
                                5e-324,
                                1e-300,
                                std::numeric_limits<double>::max(),
                                0.46875,
                                2.0 / 1224,
                                1 - 1e-16};
  // The fixed seed repeats the same values on every run with the same standard library.
  std::mt19937_64 random(20261220);
  std::uniform_real_distribution<double> fraction(0, 1);
  for (int i = 0; i < 500; ++i) values.push_back(fraction(random));

  for (const double value : values) {
    SCOPED_TRACE(value);
    const nlohmann::json back =
        nlohmann::json::parse(recordOf(Layout{"", {}, {{"", value, 0, 0, 0}}}, true));
    const std::string written = back["lines"][0][1].dump();  // same writer, same digits
    const double read = back["lines"][0][1].get<double>();
    // Compares bits, not values, so that even a lost sign of zero would count as a difference.
    EXPECT_EQ(std::bit_cast<uint64_t>(read), std::bit_cast<uint64_t>(value)) << written;

    // The exponent's digits are not significant ones: 1e-300 has one digit, not four.
    std::string mantissa = written.substr(0, written.find('e'));
    // Zeros at the end of a fraction carry nothing, as in "3.0"; without a point they would be
    // part of an integer and must stay.
    if (mantissa.find('.') != std::string::npos) {
      while (mantissa.back() == '0') mantissa.pop_back();
    }
    // Counts from the first nonzero digit on: 0.46875 has five, so the shorter try is "%.4g",
    // which gives 0.4688 and reads back as another double.
    int digits = 0;
    bool leading = true;
    for (const char c : mantissa) {
      if (c < '0' || c > '9') continue;
      if (c != '0') leading = false;
      if (!leading) ++digits;
    }
    // A single digit cannot be shortened, and printf takes "%.0g" as "%.1g", which would print the
    // same digit and fail the check.
    if (digits > 1) {
      char shorter[512];
      std::snprintf(shorter, sizeof shorter, "%.*g", digits - 1, value);
      EXPECT_NE(std::strtod(shorter, nullptr), value) << written << " could be " << shorter;
    }
  }
}

TEST(RunLayout, WritesOneRecordForEachOfTheFirstPages) {
  struct Case {
    const char* name;
    std::size_t pageCount;
    int64_t maxPages;
    std::vector<unsigned char> read;
  };
  // clang-format off
  const Case cases[] = {
      {"max-pages 2 of five", 5, 2, {1, 2}},
      {"all five", 5, 300, {1, 2, 3, 4, 5}},
      {"exactly the count", 5, 5, {1, 2, 3, 4, 5}},
      {"max-pages 0", 5, 0, {}},
      {"negative max-pages counts as 0", 5, -3, {}},
      {"a document without pages", 0, 300, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::optional<FakePdfPage::Spec>> pages;
    // Tags start at 1, so page i + 1 carries its own number.
    for (std::size_t i = 0; i < c.pageCount; ++i)
      pages.push_back(taggedPage(static_cast<unsigned char>(i + 1)));
    const FakePdfDocument document(pages);
    FakeLayoutReader reader;
    std::string expected;
    // Only the pages expected to be read are scripted; a page read beyond them would add a record
    // with empty text and break the comparison.
    for (unsigned char tag : c.read) {
      reader.say(tag, Layout{"page " + std::to_string(tag), {}, {}});
      expected += R"({"angle":0,"text":"page )" + std::to_string(tag) + "\"}\n";
    }

    EXPECT_EQ(runOn(document, c.maxPages, false, reader), expected);
    EXPECT_EQ(reader.tags, c.read) << "each page is read once, in order";
    // Pages past the limit are not even asked of the document.
    EXPECT_EQ(document.asked.size(), c.read.size());
  }
}

TEST(RunLayout, PagesThatCannotBeHadOrRenderedGetTheFallbackRecord) {
  FakePdfPage::Spec undrawable = taggedPage(2);
  undrawable.drawable = false;
  FakePdfPage::Spec tooWide = taggedPage(3);
  tooWide.mediaBox = {10000, 500};
  // The good page comes last, so the run has to carry on after each kind of failure to reach it.
  const FakePdfDocument document({std::nullopt, undrawable, tooWide, taggedPage(4)});
  for (const bool boxes : {false, true}) {
    SCOPED_TRACE(boxes);
    // A new reader for each pass, or the second would find the first one's tags.
    FakeLayoutReader reader;
    reader.say(4, Layout{"ok", {}, {}});
    // The same with and without boxes: the fallback record never gains "lines".
    const std::string fallback = std::string(kFallbackRecord) + "\n";
    const std::string expected =
        fallback + fallback + fallback +
        (boxes ? R"({"angle":0,"lines":[],"text":"ok"})" : R"({"angle":0,"text":"ok"})") + "\n";
    EXPECT_EQ(runOn(document, 300, boxes, reader), expected);
    // A page without an image never gets to the reader.
    EXPECT_EQ(reader.tags, (std::vector<unsigned char>{4}));
  }
}

// Counts the stream's flushes; keeps everything written.
class CountingBuffer final : public std::stringbuf {
 public:
  int syncs = 0;

 protected:
  // Flushing the stream, as std::endl does, ends up here. The base class's result is passed on
  // because -1 would mark the stream bad.
  int sync() override {
    ++syncs;
    return std::stringbuf::sync();
  }
};

TEST(RunLayout, HandsEachRecordOnWhenItsPageIsDoneWithoutFlushing) {
  const FakePdfDocument document({taggedPage(1), taggedPage(2), taggedPage(3)});
  std::ostringstream out;
  // The reader watches the very stream the run writes to.
  FakeLayoutReader reader(&out);
  reader.say(1, Layout{"one", {}, {}});
  reader.say(2, Layout{"two", {}, {}});
  runLayout(document, 300, false, reader, out);
  const std::string one = std::string(R"({"angle":0,"text":"one"})") + "\n";
  const std::string two = std::string(R"({"angle":0,"text":"two"})") + "\n";
  // Page 2 is read with record one already in the stream, page 3 with both; records held back
  // until the end would leave three empty strings.
  EXPECT_EQ(reader.outputSeen, (std::vector<std::string>{"", one, one + two}));

  CountingBuffer buffer;
  std::ostream counted(&buffer);
  // Nothing is scripted, so each page gives the empty layout.
  FakeLayoutReader quiet;
  runLayout(document, 300, true, quiet, counted);
  EXPECT_EQ(buffer.syncs, 0);
  const std::string blank = std::string(R"({"angle":0,"lines":[],"text":""})") + "\n";
  EXPECT_EQ(buffer.str(), blank + blank + blank);
}

}  // namespace
}  // namespace pagelens
