#include "rules.h"

#include <gtest/gtest.h>

namespace fernway {
namespace {

TEST(Split, TrimsEachPieceAndDropsEmptyOnes) {
  struct Case {
    std::string list;
    std::vector<std::string> rules;
  };
  const Case cases[] = {
      {"", {}},
      {",", {}},
      {" , \t,\n", {}},
      {"8610=127.0.0.1:8619", {"8610=127.0.0.1:8619"}},
      {"8610=127.0.0.1:8619, 8611=127.0.0.1:8620", {"8610=127.0.0.1:8619", "8611=127.0.0.1:8620"}},
      {",,a=b,,c=d,", {"a=b", "c=d"}},
      // Only the ends are trimmed; blanks inside a rule stay.
      {" 8610 = 127.0.0.1:8619 ", {"8610 = 127.0.0.1:8619"}},
      {"\t\v\f\r\na=b\r\n", {"a=b"}},
      // Ideographic space, no-break space, next line, line and paragraph
      // separators, em space, narrow no-break space.
      {"\u3000a=b\u00a0,\u0085c=d\u2028,\u2029\u2003e=f\u202f", {"a=b", "c=d", "e=f"}},
      {"\u3000\u3000,a=b", {"a=b"}},
      // Not white space: zero-width space, a letter from outside ASCII, and a
      // stray byte that is no UTF-8.
      {"\u200ba=b", {"\u200ba=b"}},
      {"\u00e9=b", {"\u00e9=b"}},
      {" \xff a=b", {"\xff a=b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(split(c.list), c.rules);
  }
}

TEST(Cut, SplitsAtTheFirstEqualsSign) {
  struct Case {
    std::string rule;
    std::string listen;
    std::string target;
  };
  const Case cases[] = {
      {"8610=127.0.0.1:8619", "8610", "127.0.0.1:8619"},
      {"a=b=c", "a", "b=c"},
      {"8610 = 127.0.0.1:8619", "8610 ", " 127.0.0.1:8619"},
      {":8618=office:8610", ":8618", "office:8610"},
      {"a==", "a", "="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    Rule rule;
    std::string error;
    ASSERT_TRUE(cut(c.rule, "-dial", &rule, &error));
    EXPECT_EQ(rule.listen, c.listen);
    EXPECT_EQ(rule.target, c.target);
    EXPECT_EQ(error, "");
  }
}

TEST(Cut, RejectsAMissingSignOrAnEmptySide) {
  struct Case {
    std::string rule;
    std::string option;
    std::string error;
  };
  const Case cases[] = {
      {"8610", "-expose", "-expose の書き方が違う: 8610"},
      {"=127.0.0.1:8619", "-expose", "-expose の書き方が違う: =127.0.0.1:8619"},
      {"8610=", "-expose", "-expose の書き方が違う: 8610="},
      {"=", "-dial", "-dial の書き方が違う: ="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    Rule rule;
    std::string error;
    EXPECT_FALSE(cut(c.rule, c.option, &rule, &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace fernway
