// The program's command line and start-up, run as the host runs it, without a
// network: nothing here reaches a control server.

#include <gtest/gtest.h>

#include "test_support.h"

namespace fernway {
namespace {

using namespace std::chrono_literals;
using testing::Process;
using testing::program_path;

// Starts at the colon because the program's path stands before it and is known only at run time.
// The text is compared byte for byte, so flag order, tabs and the final line feed all count.
const std::string kUsage =
    ":\n"
    "  -control string\n"
    "    \tHeadscale の住所\n"
    "  -dial string\n"
    "    \t手元の待ち受け=網の相手（カンマ区切り）例 127.0.0.1:8618=office:8610\n"
    "  -dir string\n"
    "    \t鍵と状態の置き場\n"
    "  -expose string\n"
    "    \t網のポート=この PC の中継先（カンマ区切り）例 8610=127.0.0.1:8619\n"
    "  -name string\n"
    "    \t網の中の名前\n"
    "  -v\ttsnet の詳しいログ\n";

// Nothing listens on port 1, so a start that gets that far never joins.
const std::string kNowhere = "http://127.0.0.1:1";

// Help in its four spellings ends with status 0; a syntax error ends with 2 and puts one line of
// reason before the same usage text. Standard output stays empty in both.
TEST(CommandLine, HelpAndSyntaxErrorsGoToStandardError) {
  const std::string usage = "Usage of " + program_path() + kUsage;
  struct Case {
    std::vector<std::string> args;
    // An unknown flag is named with one dash and without its value, so `-y=1` is reported as `-y`,
    // while a malformed one such as `---name` is quoted as typed. Unprintable bytes in a value
    // come back escaped.
    std::string err;
    int status;
  } cases[] = {
      {{"-h"}, usage, 0},
      {{"-help"}, usage, 0},
      {{"--h"}, usage, 0},
      {{"--help"}, usage, 0},
      {{"-name", "office", "-help"}, usage, 0},
      {{"-x"}, "flag provided but not defined: -x\n" + usage, 2},
      {{"-name", "a", "--expose=1=b:2", "-y=1"}, "flag provided but not defined: -y\n" + usage, 2},
      {{"---name", "a"}, "bad flag syntax: ---name\n" + usage, 2},
      {{"-=a"}, "bad flag syntax: -=a\n" + usage, 2},
      {{"-dir"}, "flag needs an argument: -dir\n" + usage, 2},
      {{"-v=yes"}, "invalid boolean value \"yes\" for -v: parse error\n" + usage, 2},
      {{"-v=\xff\t"}, "invalid boolean value \"\\xff\\t\" for -v: parse error\n" + usage, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    Process fernway(program_path(), c.args);
    // A process still running after the limit gives no status, which equals no expected number, so
    // a hang fails here.
    EXPECT_EQ(fernway.wait(30s), c.status);
    EXPECT_EQ(fernway.err(), c.err);
    EXPECT_EQ(fernway.out(), "");
  }
}

TEST(CommandLine, MissingSettingsFailBeforeAnythingElse) {
  // One message covers whichever setting is missing, and it is expected on standard output, unlike
  // the syntax errors above.
  const std::string line = "ERROR -name -control -dir と、-expose か -dial が要る\n";
  testing::TempDir dir;
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{}},
      {{"-control", kNowhere, "-dir", dir.path(), "-expose", "8610=127.0.0.1:8619"}},
      {{"-name", "a", "-dir", dir.path(), "-expose", "8610=127.0.0.1:8619"}},
      {{"-name", "a", "-control", kNowhere, "-expose", "8610=127.0.0.1:8619"}},
      {{"-name", "a", "-control", kNowhere, "-dir", dir.path()}},
      {{"-name", "a", "-control", kNowhere, "-dir", dir.path(), "-expose=", "-dial="}},
      {{"-name=", "-control", kNowhere, "-dir", dir.path(), "-expose", "1=a:2"}},
      // A plain word first ends parsing, so every setting stays empty.
      {{"word", "-name", "a", "-control", kNowhere, "-dir", dir.path(), "-expose", "1=a:2"}},
  };
  for (const Case& c : cases) {
    // Prints the whole list, since the first case has no arguments and front() on it would be
    // undefined.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Validation comes before the input watcher: a closed input changes nothing.
    for (bool stdin_open : {true, false}) {
      Process fernway(program_path(), c.args, {}, stdin_open);
      EXPECT_EQ(fernway.wait(30s), 1);
      EXPECT_EQ(fernway.out(), line);
      EXPECT_EQ(fernway.err(), "");
    }
  }
}

// The lone comma counts as a value for -expose, so the settings check passes; an empty one would
// end with status 1 as in the test above.
TEST(CommandLine, InputAtItsEndEndsTheProcessBeforeAnyJoin) {
  testing::TempDir dir;
  Process fernway(program_path(),
                  {"-name", "a", "-control", kNowhere, "-dir", dir.file("state"), "-expose", ","},
                  {{"TS_AUTHKEY", "hskey-never-used"}}, /*stdin_open=*/false);
  // End of input is an orderly stop, hence status 0 and silence on both streams.
  EXPECT_EQ(fernway.wait(30s), 0);
  EXPECT_EQ(fernway.out(), "");
  EXPECT_EQ(fernway.err(), "");
}

// The process must first be seen alive after two seconds; only then does its exit prove that
// closing the input caused it, rather than a failed join.
TEST(CommandLine, ClosingInputDuringTheJoinEndsTheProcess) {
  testing::TempDir dir;
  Process fernway(program_path(),
                  {"-name", "a", "-control", kNowhere, "-dir", dir.file("state"), "-expose", ","});
  // Still trying to reach the server, which is not there.
  EXPECT_EQ(fernway.wait(2s), std::nullopt);
  fernway.close_stdin();
  EXPECT_EQ(fernway.wait(30s), 0);
  EXPECT_EQ(fernway.out(), "");
  EXPECT_EQ(fernway.err(), "");
}

}  // namespace
}  // namespace fernway
