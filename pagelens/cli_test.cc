// The program as its host sees it: standard output, standard error and exit
// status, byte for byte.

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pagelens {
namespace {

using testkit::fixture;
using testkit::makePdf;
using testkit::pagelensBinary;
using testkit::runProgram;
using testkit::TempDir;

const std::string kSample = testkit::samplePdf();
// Spelled out here rather than taken from the program, so a wrong byte in the
// program's own copy shows.
const std::string kUsage = "使い方: pagelens <PDF> [--pages 1,3,5] [--max-pages N]\n";
const std::string kCannotOpen = "PDF を開けません\n";

struct Expected {
  std::vector<std::string> arguments;
  std::string out;
  std::string err;
  int status;
};

void expectRuns(const std::vector<Expected>& cases) {
  for (const Expected& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const auto result = runProgram(pagelensBinary(), c.arguments);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.signal, 0);
  }
}

TEST(Cli, WritesTheUsageLineWithoutAPdf) {
  expectRuns({
      {{}, "", kUsage, 2},
      {{"--pages", "1,2"}, "", kUsage, 2},
      {{"--layout", "--boxes", "--max-pages", "3"}, "", kUsage, 2},
      {{""}, "", kUsage, 2},
      // The value of --max-pages is never a path, even a real one.
      {{"--max-pages", kSample}, "", kUsage, 2},
  });
}

TEST(Cli, AnswersTheSelfChecksWithoutOpeningAFile) {
  TempDir dir;
  const std::string missing = (dir.path() / "missing.pdf").string();
  expectRuns({
      {{"--angle-check", "0,7,7,2"}, "270\n", "", 0},
      {{"--angle-check", "1,2,3,4,100"}, "90\n", "", 0},
      {{"--angle-check", "-1"}, "270\n", "", 0},
      {{"--angle-check", ""}, "0\n", "", 0},
      {{"--pick-check", "5", "--angle-check", "1,2,3,4"}, "90\n", "", 0},
      {{"--pick-check", "3,9,9,1"}, "1\n", "", 0},
      {{"--pick-check", ""}, "0\n", "", 0},
      {{"--pick-check", "a,b"}, "0\n", "", 0},
      {{"--pick-check"}, "0\n", "", 0},
      {{"--pick-check", "-9223372036854775808,9223372036854775807"}, "1\n", "", 0},
      // A path that cannot be opened would give status 3 if it were looked at.
      {{"--pick-check", "1,2", missing}, "1\n", "", 0},
      {{missing, "--angle-check", "0,0,0,1"}, "90\n", "", 0},
      {{"--pick-check", "1,2", dir.path().string()}, "1\n", "", 0},
  });
}

TEST(Cli, ReportsAPdfItCannotOpen) {
  TempDir dir;
  const std::string notPdf = dir.write("notes.pdf", "just some words\n");
  const std::string noise = dir.write("noise.pdf", std::string(3000, '\x9c'));
  expectRuns({
      {{(dir.path() / "missing.pdf").string()}, "", kCannotOpen, 3},
      {{dir.path().string()}, "", kCannotOpen, 3},
      {{notPdf}, "", kCannotOpen, 3},
      {{noise}, "", kCannotOpen, 3},
      {{fixture("locked.pdf")}, "", kCannotOpen, 3},
      // Not an option, so a path: the sample after it is never read.
      {{"--help"}, "", kCannotOpen, 3},
      {{"--help", kSample}, "", kCannotOpen, 3},
      {{"-h"}, "", kCannotOpen, 3},
      {{"--pages=1", kSample}, "", kCannotOpen, 3},
      {{(dir.path() / "missing.pdf").string(), kSample}, "", kCannotOpen, 3},
  });
}

TEST(Cli, WritesOneEntryPerProcessedTarget) {
  TempDir dir;
  const std::string blank = dir.write("blank.pdf", makePdf({{200, 100}, {200, 100}}));
  expectRuns({
      {{blank}, "\f\n", "", 0},
      {{blank, "--max-pages", "1"}, "\n", "", 0},
      {{blank, "--max-pages", "0"}, "\n", "", 0},
      {{blank, "--max-pages", "-1"}, "\n", "", 0},  // a negative limit counts as 0
      {{blank, "--pages", "x"}, "\n", "", 0},
      {{blank, "--pages", "2,9,0,1"}, "\f\f\f\n", "", 0},
      {{blank, "--boxes"}, "\f\n", "", 0},
  });
}

TEST(Cli, RunsOnOddDocumentsWithoutAWordOnStandardError) {
  TempDir dir;
  const std::string empty = dir.write("empty.pdf", makePdf({}));
  const std::string huge = dir.write("huge.pdf", makePdf({{10000, 500}}));
  // A stream length that runs past the stream: poppler copes, and would say
  // so on standard error if left to itself.
  std::string damaged = makePdf({{200, 100, 0, "0 g 10 10 20 20 re f"}});
  damaged.replace(damaged.find("/Length "), 8, "/Length 9");
  const std::string cut = dir.write("cut.pdf", damaged);
  expectRuns({
      {{empty}, "\n", "", 0},
      {{huge}, "\n", "", 0},
      {{cut}, "\n", "", 0},
      {{cut, "--layout", "--max-pages", "0"}, "", "", 0},
      {{cut, "--layout", "--max-pages", "-5"}, "", "", 0},
      {{empty, "--layout"}, "", "", 0},
  });
}

TEST(Cli, ReadsTheSampleUprightAndSideways) {
  // The second page is displayed on its side, so its upright reading holds
  // little and the turned one wins. The engine is not exact: whole lines are
  // looked for, not every byte.
  const auto result = runProgram(pagelensBinary(), {kSample});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  ASSERT_EQ(std::count(result.out.begin(), result.out.end(), '\f'), 1) << result.out;
  ASSERT_TRUE(result.out.ends_with("\n"));
  const std::string first = result.out.substr(0, result.out.find('\f'));
  const std::string second = result.out.substr(result.out.find('\f') + 1);
  for (const char* line : {"お知らせ", "ご不明な点は、総務課までお問い合わせください。", "Notice",
                           "From next Monday the front desk opens at 9 a.m."}) {
    EXPECT_NE(first.find(line), std::string::npos) << line << " not in\n" << first;
  }
  for (const char* line : {"会議の記録", "議題: 新しい文書管理の仕組みについて",
                           "Minutes of the meeting", "Topic: the new document management system"}) {
    EXPECT_NE(second.find(line), std::string::npos) << line << " not in\n" << second;
  }
}

}  // namespace
}  // namespace pagelens
