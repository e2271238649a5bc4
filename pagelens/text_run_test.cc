/*
 * Checks the in-process run from the selected page numbers to the finished output string, with a
 * fake document and a fake recognizer in place of real ones. A table of cases scripts what the
 * recognizer answers for a page tag and orientation, then compares both the joined text and the
 * ordered list of readings, so a superfluous or missing reading fails even when the text is right.
 * A second test looks at the document instead, to see how often a page is drawn and at what size.
 */
#include "text_run.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pagelens {
namespace {

using testkit::FakePdfDocument;
using testkit::FakePdfPage;
using testkit::FakeRecognizer;
using testkit::taggedPage;
using Call = FakeRecognizer::Call;
using Pages = std::vector<std::optional<FakePdfPage::Spec>>;

using enum Orientation;

// A text of n scalars that all count, three bytes each, so a run that
// measured bytes would decide differently.
std::string scalars(int n) {
  std::string text;
  // Thus scalars(39) is 117 bytes long and still falls short of the 40 scalars that make an
  // upright reading enough.
  for (int i = 0; i < n; ++i) text += "あ";
  return text;
}

// One scripted answer. The tag is the number given to taggedPage, so it starts at 1 here, as page
// numbers do. An orientation with no line reads as empty text.
struct Line {
  unsigned char tag;
  Orientation orientation;
  std::string text;
};

struct Case {
  std::string name;
  Pages pages;
  // No value selects every page; an empty list is a value and selects none.
  std::optional<std::vector<int64_t>> only;
  int64_t maxPages;
  std::vector<Line> script;
  std::string expected;
  // In reading order, which for a sparse page is up, right, left, down. An empty entry adds no
  // call, as it never reaches the recognizer.
  std::vector<Call> calls;
};

// A target that yields no page still keeps its place in the output: pages 1,9,2 of three become
// indexes 0, 8 and 1, and index 8 leaves nothing between two form feeds. The limit cuts the list
// before ranges matter, so pages 9,1 with a limit of 1 keep index 8 alone and page 1 is not read.
std::vector<Case> cases() {
  const Pages three = {taggedPage(1), taggedPage(2), taggedPage(3)};
  // The repeated part alone supplies 40 counting scalars, so the upright reading settles each
  // page. The leading words show which page landed where.
  const std::vector<Line> named = {{1, up, "one " + scalars(40)},
                                   {2, up, "two " + scalars(40)},
                                   {3, up, "three " + scalars(40)}};
  const std::string one = "one " + scalars(40), two = "two " + scalars(40),
                    three3 = "three " + scalars(40);
  const std::vector<Call> upright123 = {{1, up}, {2, up}, {3, up}};
  // clang-format off
  std::vector<Case> all = {
      {"all pages by default", three, std::nullopt, 300, named,
       one + "\f" + two + "\f" + three3 + "\n", upright123},
      {"40 counting scalars are enough", {taggedPage(1)}, std::nullopt, 300,
       {{1, up, scalars(40)}, {1, right, scalars(90)}}, scalars(40) + "\n", {{1, up}}},
      {"39 are not: all four are read, the richest kept", {taggedPage(1)}, std::nullopt, 300,
       {{1, up, scalars(39)}, {1, right, scalars(12)}, {1, left, scalars(41)}, {1, down, "x"}},
       scalars(41) + "\n", {{1, up}, {1, right}, {1, left}, {1, down}}},
      {"white space does not count towards the 40", {taggedPage(1)}, std::nullopt, 300,
       {{1, up, scalars(20) + " \n\u3000\t" + scalars(19)}, {1, down, scalars(40)}},
       scalars(40) + "\n", {{1, up}, {1, right}, {1, left}, {1, down}}},
      {"all four empty: the upright reading", {taggedPage(1)}, std::nullopt, 300, {}, "\n",
       {{1, up}, {1, right}, {1, left}, {1, down}}},
      {"equal scores go to the earlier orientation", {taggedPage(1)}, std::nullopt, 300,
       {{1, up, "aaa"}, {1, right, "bbb"}, {1, left, "ccc"}, {1, down, "ddd"}}, "aaa\n",
       {{1, up}, {1, right}, {1, left}, {1, down}}},
      {"scores 5, 20, 20, 3 keep the right turn", {taggedPage(1)}, std::nullopt, 300,
       {{1, up, "aaaaa"}, {1, right, scalars(20)}, {1, left, "b" + scalars(19)}, {1, down, "ccc"}},
       scalars(20) + "\n", {{1, up}, {1, right}, {1, left}, {1, down}}},
      {"pages 1,9,2 of three", three, std::vector<int64_t>{1, 9, 2}, 300, named,
       one + "\f\f" + two + "\n", {{1, up}, {2, up}}},
      {"pages 2,2 read page 2 twice", three, std::vector<int64_t>{2, 2}, 300, named,
       two + "\f" + two + "\n", {{2, up}, {2, up}}},
      {"pages 3,1 keep their order", three, std::vector<int64_t>{3, 1}, 300, named,
       three3 + "\f" + one + "\n", {{3, up}, {1, up}}},
      {"page 0 is an empty entry", three, std::vector<int64_t>{0}, 300, named, "\n", {}},
      {"page -4 is an empty entry", three, std::vector<int64_t>{-4}, 300, named, "\n", {}},
      {"the lowest page number is an empty entry", three, std::vector<int64_t>{INT64_MIN, 1}, 300,
       named, "\f" + one + "\n", {{1, up}}},
      {"page 5 of three is an empty entry", three, std::vector<int64_t>{5}, 300, named, "\n", {}},
      {"an empty page list reads nothing", three, std::vector<int64_t>{}, 300, named, "\n", {}},
      {"max-pages 2 of pages 1,2,3", three, std::vector<int64_t>{1, 2, 3}, 2, named,
       one + "\f" + two + "\n", {{1, up}, {2, up}}},
      {"an out-of-range target uses up a place", three, std::vector<int64_t>{9, 1}, 1, named,
       "\n", {}},
      {"max-pages 0", three, std::nullopt, 0, named, "\n", {}},
      {"a negative max-pages counts as 0", three, std::nullopt, -4, named, "\n", {}},
      {"the lowest max-pages counts as 0", three, std::vector<int64_t>{1}, INT64_MIN, named, "\n",
       {}},
      {"max-pages beyond the targets", three, std::nullopt, INT64_MAX, named,
       one + "\f" + two + "\f" + three3 + "\n", upright123},
      {"a document without pages", {}, std::nullopt, 300, {}, "\n", {}},
      {"a page the document cannot give is an empty entry",
       {taggedPage(1), std::nullopt, taggedPage(3)}, std::nullopt, 300, named,
       one + "\f\f" + three3 + "\n", {{1, up}, {3, up}}},
  };
  // clang-format on
  FakePdfPage::Spec undrawable = taggedPage(2);
  // Set before the case is built, because the case holds a copy of the page.
  undrawable.drawable = false;
  // Unlike the missing page above, this one is given by the document and fails only when rendered;
  // the result is the same empty entry.
  all.push_back({"a page that cannot be drawn is an empty entry",
                 {taggedPage(1), undrawable, taggedPage(3)},
                 std::nullopt,
                 300,
                 named,
                 one + "\f\f" + three3 + "\n",
                 {{1, up}, {3, up}}});
  return all;
}

TEST(RunText, ReadsTheSelectedPagesInTheirBestOrientation) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const FakePdfDocument document(c.pages);
    // A new recognizer for each case, so that calls starts empty.
    FakeRecognizer recognizer;
    for (const Line& line : c.script) recognizer.say(line.tag, line.orientation, line.text);
    // This overload reads in the test's own process, so the calls are recorded in this recognizer;
    // a forked worker would record them in its own copy.
    EXPECT_EQ(runText(document, c.only, c.maxPages, recognizer), c.expected);
    EXPECT_EQ(recognizer.calls, c.calls);
  }
}

TEST(RunText, DrawsEachPageOnceAtTwiceItsSize) {
  // The upright reading is poor, so the page is read four times: from the one
  // rendering, not four.
  FakePdfPage::Spec sideways = taggedPage(1);
  // Rotated by 90 degrees, 50 by 40 becomes 40 by 50, and doubling that gives the 80 by 100
  // expected below.
  sideways.mediaBox = {50, 40};
  sideways.rotation = 90;
  const FakePdfDocument document({sideways});
  FakeRecognizer recognizer;
  EXPECT_EQ(runText(document, std::nullopt, 300, recognizer), "\n");
  EXPECT_EQ(recognizer.calls.size(), 4u);
  // Stops the test here on a mismatch, since the next line indexes the first element.
  ASSERT_EQ(document.drawn.size(), 1u);
  EXPECT_EQ(document.drawn[0], std::make_pair(80, 100));
}

}  // namespace
}  // namespace pagelens
