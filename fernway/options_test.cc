/*
 * Runs parse_options and quote over tables of inputs whose results follow Go's flag syntax and %q.
 * One test covers command lines that parse, one those that end in help or an error, and one the
 * escapes on their own. Each row starts from fresh variables and is named in the trace, so a
 * failure points to its input.
 */
#include "options.h"

#include <gtest/gtest.h>

namespace fernway {
namespace {

// Fields a row leaves out stay empty or false, so {} stands for the defaults.
struct Expected {
  std::string name, control, dir, expose, dial;
  bool verbose = false;
};

// Besides the plain forms, the rows fix the less obvious rules: the last value wins, only the
// first "=" splits, a value may itself start with a dash, and -v does not consume the word after
// it. An option after the stopping point must leave no mark, not even an error, as "-x" after "--"
// shows.
TEST(Options, AcceptsGoFlagSyntax) {
  struct Case {
    std::vector<std::string> args;
    Expected expected;
  } cases[] = {
      {{}, {}},
      {{"-name", "office", "-control", "http://h:1", "-dir", "/d", "-expose",
        "8610=127.0.0.1:8619"},
       {"office", "http://h:1", "/d", "8610=127.0.0.1:8619", ""}},
      {{"--name=office", "--dial", "127.0.0.1:8618=office:8610"},
       {"office", "", "", "", "127.0.0.1:8618=office:8610"}},
      {{"-name="}, {}},
      {{"-expose=a=b=c"}, {"", "", "", "a=b=c", ""}},
      {{"-name", "a", "-name", "b"}, {"b", "", "", "", ""}},
      {{"-name", "-dir"}, {"-dir", "", "", "", ""}},
      {{"-name", ""}, {}},
      {{"-v"}, {"", "", "", "", "", true}},
      {{"--v"}, {"", "", "", "", "", true}},
      {{"-v", "-v=false"}, {}},
      {{"-v=0", "-v=T"}, {"", "", "", "", "", true}},
      // Parsing stops at the first plain argument, a lone dash, or after "--".
      {{"word", "-name", "office"}, {}},
      {{"-name", "a", "-", "-dir", "/d"}, {"a", "", "", "", ""}},
      {{"-name", "a", "--", "-dir", "/d"}, {"a", "", "", "", ""}},
      {{"-name", "a", "--", "-x"}, {"a", "", "", "", ""}},
      {{"-v", "false", "-name", "a"}, {"", "", "", "", "", true}},
  };
  for (const Case& c : cases) {
    std::string trace;
    // The brackets keep empty arguments visible: "-name" with an empty value is shown as "[-name]
    // [] ".
    for (const std::string& arg : c.args) trace += "[" + arg + "] ";
    SCOPED_TRACE(trace);
    Options options;
    std::string error;
    // The settings mean something only for kRun, so a wrong outcome ends the test before they are
    // compared.
    ASSERT_EQ(parse_options(c.args, &options, &error), ParseOutcome::kRun) << error;
    EXPECT_EQ(options.name, c.expected.name);
    EXPECT_EQ(options.control, c.expected.control);
    EXPECT_EQ(options.dir, c.expected.dir);
    EXPECT_EQ(options.expose, c.expected.expose);
    EXPECT_EQ(options.dial, c.expected.dial);
    EXPECT_EQ(options.verbose, c.expected.verbose);
  }
}

// The first argument that decides the outcome ends the parsing: "-help" before "-x" is help, "-x"
// before "-h" is an error. Messages about a known or unknown name show it with one dash, however
// it was typed, while "bad flag syntax" repeats the whole argument.
TEST(Options, HelpAndSyntaxErrors) {
  struct Case {
    std::vector<std::string> args;
    ParseOutcome outcome;
    std::string message;
  } cases[] = {
      {{"-h"}, ParseOutcome::kHelp, ""},
      {{"-help"}, ParseOutcome::kHelp, ""},
      {{"--h"}, ParseOutcome::kHelp, ""},
      {{"--help"}, ParseOutcome::kHelp, ""},
      {{"-h=1"}, ParseOutcome::kHelp, ""},
      {{"-name", "a", "-help", "-x"}, ParseOutcome::kHelp, ""},
      {{"-x"}, ParseOutcome::kError, "flag provided but not defined: -x"},
      {{"--x=1"}, ParseOutcome::kError, "flag provided but not defined: -x"},
      {{"-Name"}, ParseOutcome::kError, "flag provided but not defined: -Name"},
      {{"-x", "-h"}, ParseOutcome::kError, "flag provided but not defined: -x"},
      {{"---name"}, ParseOutcome::kError, "bad flag syntax: ---name"},
      {{"-=x"}, ParseOutcome::kError, "bad flag syntax: -=x"},
      {{"--=x"}, ParseOutcome::kError, "bad flag syntax: --=x"},
      {{"-name"}, ParseOutcome::kError, "flag needs an argument: -name"},
      {{"-dir", "/d", "--expose"}, ParseOutcome::kError, "flag needs an argument: -expose"},
      {{"-v="}, ParseOutcome::kError, "invalid boolean value \"\" for -v: parse error"},
      {{"-v=yes"}, ParseOutcome::kError, "invalid boolean value \"yes\" for -v: parse error"},
      {{"--v=tRUE"}, ParseOutcome::kError, "invalid boolean value \"tRUE\" for -v: parse error"},
      {{"-v=\"a\\b\""},
       ParseOutcome::kError,
       "invalid boolean value \"\\\"a\\\\b\\\"\" for -v: parse error"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& arg : c.args) trace += "[" + arg + "] ";
    SCOPED_TRACE(trace);
    Options options;
    std::string error;
    EXPECT_EQ(parse_options(c.args, &options, &error), c.outcome);
    // Also checks that help leaves the error empty.
    EXPECT_EQ(error, c.message);
  }
}

// The escapes Go's %q gives, for the bytes a -v= value may hold.
TEST(Options, QuoteEscapesLikeGo) {
  // Texts with a zero byte need an explicit length, as a plain literal would end there. The last
  // literal is in two pieces because "a" would otherwise be read as one more hex digit of \x81. In
  // that row E3 expects two more bytes but finds "a" as the third, so E3 and 81 are escaped singly
  // and "a" is printed.
  struct Case {
    std::string text, quoted;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"網の中", "\"網の中\""},
      {"\"\\", R"("\"\\")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\0\x01\x1f\x7f", 4), R"("\x00\x01\x1f\x7f")"},
      {"\xc2\x80", R"("\u0080")"},                   // a C1 control
      {"\xc2\xa0", R"("\u00a0")"},                   // no-break space: a space, but not ASCII's
      {"\xe3\x80\x80", R"("\u3000")"},               // ideographic space
      {"\xe2\x80\x8b", R"("\u200b")"},               // zero width space (format)
      {"\xe2\x80\xa8", R"("\u2028")"},               // line separator
      {"\xef\xbb\xbf", R"("\ufeff")"},               // byte order mark
      {"\xee\x80\x80", R"("\ue000")"},               // private use
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // emoji: a symbol, printed
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},       // language tag (format)
      {"\xf0\x9f\xaf\xbf", R"("\U0001fbff")"},       // not assigned
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},          // U+FFFD written out is printable
      {"\xff", R"("\xff")"},
      {"a\x80z", R"("a\x80z")"},
      {"\xc0\xaf", R"("\xc0\xaf")"},                  // overlong
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},          // a surrogate
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},  // beyond U+10FFFF
      {"\xe3\x81", R"("\xe3\x81")"},                  // cut short
      {"\xe3\x81"
       "a",
       R"("\xe3\x81a")"},
  };
  for (const Case& c : cases) {
    // The quoted form names the row, since the text itself may hold invisible or invalid bytes.
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(quote(c.text), c.quoted);
  }
}

}  // namespace
}  // namespace fernway
