// The plain-text run as its host sees it, on our fixture PDFs: the structure of
// the output exactly, the texts loosely (the engine is not exact).

#include <dirent.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "character_error_rate.h"
#include "test_support.h"

namespace pagelens {
namespace {

using namespace std::chrono_literals;
using testkit::characterErrorRate;
using testkit::fixture;
using testkit::pagelensBinary;
using testkit::readFile;
using testkit::runProgram;

// Our fixtures read nearly perfectly; a wrong orientation or a lost line
// costs far more than this.
constexpr double kMaxErrorRate = 0.05;

// How far `page` is from the ground truth in the fixture file `truthFile`.
double errorRate(const std::string& page, const std::string& truthFile) {
  return characterErrorRate(page, readFile(fixture(truthFile)));
}

// The page entries of a run's output; fails unless it ends with exactly one
// line feed after the last entry.
std::vector<std::string> entries(const std::string& out) {
  EXPECT_TRUE(!out.empty() && out.back() == '\n') << out;
  std::vector<std::string> pages(1);
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '\f') {
      pages.emplace_back();
    } else {
      pages.back() += out[i];
    }
  }
  return pages;
}

TEST(PlainRun, KeepsOneEntryPerTargetInOrder) {
  // Page 9 is out of range, page 2 is empty, 0 is no page; page 3 runs upward.
  const auto result =
      runProgram(pagelensBinary(), {fixture("three-pages.pdf"), "--pages", "1,9,2,3,0"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> pages = entries(result.out);
  ASSERT_EQ(pages.size(), 5u) << result.out;
  EXPECT_LT(errorRate(pages[0], "three-pages-1.txt"), kMaxErrorRate) << pages[0];
  EXPECT_EQ(pages[1], "");
  EXPECT_EQ(pages[2], "");
  EXPECT_LT(errorRate(pages[3], "three-pages-3.txt"), kMaxErrorRate) << pages[3];
  EXPECT_EQ(pages[4], "");
  for (const std::string& page : pages) EXPECT_TRUE(page.empty() || page.back() != '\n');
}

TEST(PlainRun, ReadsAllPagesUpToTheLimit) {
  const auto all = runProgram(pagelensBinary(), {fixture("three-pages.pdf"), "--max-pages", "2"});
  EXPECT_EQ(all.status, 0);
  const std::vector<std::string> pages = entries(all.out);
  ASSERT_EQ(pages.size(), 2u) << all.out;
  EXPECT_LT(errorRate(pages[0], "three-pages-1.txt"), kMaxErrorRate);
  EXPECT_EQ(pages[1], "");
}

class PlainRunTurned : public testing::TestWithParam<const char*> {};

TEST_P(PlainRunTurned, ReadsTheTextWhicheverWayItRuns) {
  const std::string name = GetParam();
  const auto result = runProgram(pagelensBinary(), {fixture(name + ".pdf")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> pages = entries(result.out);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_LT(errorRate(pages[0], name + ".txt"), kMaxErrorRate) << pages[0];
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PlainRunTurned,
                         testing::Values("upright", "rotate90", "rotate180", "rotate270",
                                         "rotate90-upright", "drawn-down", "drawn-up",
                                         "drawn-upside"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

TEST(PlainRun, PagesWithoutTextOrImageAreEmptyEntries) {
  for (const char* name : {"empty.pdf", "huge.pdf"}) {
    SCOPED_TRACE(name);
    const auto result = runProgram(pagelensBinary(), {fixture(name), "--pages", "1,1"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "\f\n");
  }
}

TEST(PlainRun, KeepsAShortTextAfterTryingEveryOrientation) {
  const auto result = runProgram(pagelensBinary(), {fixture("short.pdf")});
  EXPECT_EQ(result.status, 0);
  const std::vector<std::string> pages = entries(result.out);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_LT(characterErrorRate(pages[0], "受付は二階です\nReception upstairs"), 0.2) << pages[0];
}

// Whether any process still runs with this argument in its command line.
bool running(const std::string& argument) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (readFile("/proc/" + pid + "/cmdline").find(argument) != std::string::npos) return true;
  }
  return false;
}

// Poppler's renderer never finishes this page. The page is an empty entry,
// the run goes on to the next target and ends normally, and no process is
// left drawing behind it.
TEST(PlainRun, PageThatNeverFinishesDrawingIsAnEmptyEntry) {
  testkit::TempDir dir;
  const std::string stuck =
      dir.write("never-drawn.pdf", readFile(testkit::sourceFixture("never-drawn.pdf")));
  const auto result =
      runProgram(pagelensBinary(), {stuck, "--pages", "1,2"}, std::nullopt, {}, 300s);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "\f\n");
  EXPECT_FALSE(running(stuck));
}

// Files damaged in their content, their cross-reference table or throughout
// either open and give what can be read, or are reported as not a PDF; none
// ends by a signal or keeps running.
TEST(PlainRun, DamagedFilesEndNormally) {
  for (const char* name :
       {"damaged-truncated.pdf", "damaged-stream.pdf", "damaged-xref.pdf", "damaged-garbage.pdf"}) {
    SCOPED_TRACE(name);
    const auto result = runProgram(pagelensBinary(), {fixture(name)}, std::nullopt, {}, 300s);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    if (result.status == 3) {
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "PDF を開けません\n");
    } else {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
      entries(result.out);
    }
  }
}

}  // namespace
}  // namespace pagelens
