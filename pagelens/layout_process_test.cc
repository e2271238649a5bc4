// The layout run as its host sees it: one JSON record a line on standard
// output, nothing on standard error, status 0.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_support.h"

namespace pagelens {
namespace {

using testkit::fixture;
using testkit::linesOf;
using testkit::makePdf;
using testkit::pagelensBinary;
using testkit::readFile;
using testkit::runProgram;
using testkit::TempDir;

const std::string kFallback = "{\"angle\":0,\"text\":\"\"}\n";

std::set<std::string> keysOf(const nlohmann::json& record) {
  std::set<std::string> keys;
  for (const auto& [key, value] : record.items()) keys.insert(key);
  return keys;
}

TEST(LayoutProcess, WritesOneLineForEachOfTheFirstPages) {
  TempDir dir;
  const std::string five = dir.write("five.pdf", makePdf({{}, {}, {}, {}, {}}));
  const std::string blank = "{\"angle\":0,\"text\":\"\"}\n";
  const std::string blankWithBoxes = "{\"angle\":0,\"lines\":[],\"text\":\"\"}\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
  };
  const Case cases[] = {
      {{five, "--layout"}, blank + blank + blank + blank + blank},
      {{five, "--layout", "--max-pages", "2"}, blank + blank},
      {{five, "--layout", "--pages", "3"}, blank + blank + blank + blank + blank},
      {{five, "--layout", "--pages", "3", "--max-pages", "1", "--boxes"}, blankWithBoxes},
      {{five, "--layout", "--max-pages", "0", "--boxes"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const auto result = runProgram(pagelensBinary(), c.arguments);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

// A page too wide to render, between two that render and hold nothing: the
// fallback record, never with "lines", while the blank pages get page records.
TEST(LayoutProcess, WritesTheFallbackRecordForAPageThatCannotBeRendered) {
  TempDir dir;
  const std::string mixed = dir.write("mixed.pdf", makePdf({{}, {10000, 500}, {}}));
  const auto plain = runProgram(pagelensBinary(), {mixed, "--layout"});
  EXPECT_EQ(plain.out, kFallback + kFallback + kFallback) << "a blank page's record is the same";
  const auto boxed = runProgram(pagelensBinary(), {mixed, "--layout", "--boxes"});
  EXPECT_EQ(boxed.out, "{\"angle\":0,\"lines\":[],\"text\":\"\"}\n" + kFallback +
                           "{\"angle\":0,\"lines\":[],\"text\":\"\"}\n");
  EXPECT_EQ(boxed.err, "");
  EXPECT_EQ(boxed.status, 0);
}

// Text with a line break and solidi: still one line a record, the solidus
// written "\/", the lines' boxes inside the page and in reading order.
TEST(LayoutProcess, WritesRecordsWithAndWithoutBoxes) {
  TempDir dir;
  const std::string content =
      "BT /F1 28 Tf 72 680 Td (Invoice 2024/07 for order 15/3) Tj ET\n"
      "BT /F1 28 Tf 72 620 Td (Paid in full on 12/08/2024) Tj ET\n"
      "BT /F1 28 Tf 72 560 Td (Thank you for your business) Tj ET\n";
  const std::string pdf = dir.write("text.pdf", makePdf({{612, 792, 0, content}}));

  const auto plain = runProgram(pagelensBinary(), {pdf, "--layout"});
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.status, 0);
  const std::vector<std::string> plainLines = linesOf(plain.out);
  ASSERT_EQ(plainLines.size(), 1u) << plain.out;
  const nlohmann::json record = nlohmann::json::parse(plainLines[0]);
  EXPECT_EQ(keysOf(record), (std::set<std::string>{"angle", "text"}));
  EXPECT_EQ(record["angle"], 0);
  const std::string text = record["text"];
  EXPECT_NE(text.find("Invoice 2024/07"), std::string::npos) << text;
  EXPECT_NE(text.find('\n'), std::string::npos) << text;
  EXPECT_NE(plainLines[0].find("\\n"), std::string::npos);
  EXPECT_NE(plainLines[0].find("2024\\/07"), std::string::npos) << plainLines[0];
  const std::string& written = plainLines[0];
  for (std::size_t at = written.find('/'); at != std::string::npos; at = written.find('/', at + 1))
    EXPECT_EQ(written[at - 1], '\\') << "unescaped solidus at " << at;

  const auto boxed = runProgram(pagelensBinary(), {pdf, "--layout", "--boxes"});
  EXPECT_EQ(boxed.err, "");
  const std::vector<std::string> boxedLines = linesOf(boxed.out);
  ASSERT_EQ(boxedLines.size(), 1u) << boxed.out;
  const nlohmann::json withBoxes = nlohmann::json::parse(boxedLines[0]);
  EXPECT_EQ(keysOf(withBoxes), (std::set<std::string>{"angle", "lines", "text"}));
  EXPECT_EQ(withBoxes["text"], text) << "one reading gives the same text either way";
  const nlohmann::json& lines = withBoxes["lines"];
  ASSERT_EQ(lines.size(), 3u) << boxedLines[0];
  std::string joined;
  double previousTop = -1;
  for (const nlohmann::json& line : lines) {
    ASSERT_EQ(line.size(), 5u);
    ASSERT_TRUE(line[0].is_string());
    joined += (joined.empty() ? "" : "\n") + line[0].get<std::string>();
    const double left = line[1], top = line[2], right = line[3], bottom = line[4];
    EXPECT_LT(0.1, left);
    EXPECT_LT(left, right);
    EXPECT_LT(right, 1);
    EXPECT_LT(previousTop, top);
    EXPECT_LT(top, bottom);
    previousTop = top;
  }
  EXPECT_EQ(joined, text);
  // A fraction of the page from its top: the first line's capitals reach
  // about 700 points up a 792-point page.
  EXPECT_NEAR(lines[0][2].get<double>(), 1 - 700.0 / 792, 0.02);
}

// The fixture documents pages whose text runs each way, turned by /Rotate or
// drawn turned; one run judges them all.
TEST(LayoutProcess, JudgesTheAngleOfEveryPageOfTheBenchDocument) {
  const std::map<std::string, int> angleOfKind = {
      {"upright", 0},      {"rotate90", 270}, {"rotate180", 180},    {"rotate270", 90},
      {"drawn-down", 270}, {"drawn-up", 90},  {"drawn-upside", 180}, {"rotate90-upright", 0},
  };
  const std::vector<std::string> kinds = linesOf(readFile(fixture("bench-kinds.txt")));
  ASSERT_GE(kinds.size(), 7u);

  const auto result = runProgram(pagelensBinary(), {fixture("bench.pdf"), "--layout", "--boxes"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  const std::vector<std::string> records = linesOf(result.out);
  ASSERT_EQ(records.size(), kinds.size()) << result.out;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1) + ", " + kinds[i]);
    const nlohmann::json record = nlohmann::json::parse(records[i]);
    EXPECT_EQ(record["angle"], angleOfKind.at(kinds[i]));
    EXPECT_GE(record["lines"].size(), 5u);
  }
}

}  // namespace
}  // namespace pagelens
