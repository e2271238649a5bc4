// The runs in worker processes against fakes: the same output as one process,
// and a reading that crashes or hangs costs only its own page.

#include "worker_pool.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "layout_run.h"
#include "messages.h"
#include "test_support.h"
#include "text_run.h"

namespace pagelens {
namespace {

using namespace std::chrono_literals;
using testkit::FakePdfDocument;
using testkit::FakePdfPage;
using testkit::FakeRecognizer;
using testkit::taggedPage;
using enum Orientation;

// `n` must not be negative: the cast to size_t would turn it into an enormous length.
std::string scalars(int n) { return std::string(static_cast<std::size_t>(n), 'x'); }

// True when this process has no child left, running or unreaped.
bool noChildren() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// Page 4 exists but cannot be drawn and page 5 is missing altogether; both must still take their
// place in the output, as empty text.
FakePdfDocument mixedDocument() {
  FakePdfPage::Spec undrawable = taggedPage(4);
  undrawable.drawable = false;
  return FakePdfDocument(
      {taggedPage(1), taggedPage(2), taggedPage(3), undrawable, std::nullopt, taggedPage(6)});
}

// Page 2 is expected to come out as its left reading, "two " and 30 more characters, over the
// upright "2". Page 6 is expected to keep its upright text of 54 characters even though the
// reading turned down has 70.
void script(FakeRecognizer& recognizer) {
  recognizer.say(1, up, "one " + scalars(40));
  recognizer.say(2, up, "2");
  recognizer.say(2, left, "two " + scalars(30));
  recognizer.say(3, up, "three");
  recognizer.say(3, right, "thr");
  recognizer.say(6, up, "six " + scalars(50));
  recognizer.say(6, down, scalars(70));
}

TEST(WorkerPool, ReadsAsOneProcessDoes) {
  const FakePdfDocument document = mixedDocument();
  FakeRecognizer recognizer;
  script(recognizer);
  // The second selection mixes repeats, descending order, numbers outside the document (0 and 9)
  // and the undrawable page 4.
  const std::optional<std::vector<int64_t>> selections[] = {
      std::nullopt, std::vector<int64_t>{3, 3, 9, 0, 2, 1, 2, 6, 4}};
  for (const auto& only : selections) {
    const std::string alone = runText(document, only, 300, recognizer);
    // With 8 jobs there are more workers allowed than the six pages.
    for (const int64_t jobs : {1, 2, 3, 8}) {
      SCOPED_TRACE(testing::Message() << jobs << " jobs, " << (only ? "some pages" : "all"));
      EXPECT_EQ(runText(document, only, 300, recognizer, jobs, 30s), alone);
      EXPECT_TRUE(noChildren());
    }
  }
  // The loop only compares runs with each other, so this pins the text itself. Six pages give five
  // form feeds; the three in a row after "three" enclose the empty pages 4 and 5.
  EXPECT_EQ(
      runText(document, std::nullopt, 300, recognizer),
      "one " + scalars(40) + "\ftwo " + scalars(30) + "\fthree\f\f\fsix " + scalars(50) + "\n");
}

// Crashes or hangs on chosen pages and orientations; reads the rest as the
// script says. Only ever called in a worker.
class FaultyRecognizer final : public Recognizer {
 public:
  // The faults depend only on page and orientation, so a fresh worker meets the same ones. Page 3
  // reads as nothing upright, aborts turned right and still has to yield its left reading.
  std::string recognize(const Image& image, Orientation orientation) override {
    const unsigned char tag = image.pixels.empty() ? 0 : image.pixels.front();
    if (tag == 2 && orientation == up) std::raise(SIGSEGV);
    if (tag == 3 && orientation == right) std::abort();
    if ((tag == 4 && orientation == up) || (tag == 5 && orientation == left)) {
      // pause() returns once a signal handler has run, so the loop keeps the hang going until the
      // process is killed.
      for (;;) ::pause();
    }
    if (tag == 3 && orientation == left) return "left " + scalars(9);
    if (tag == 5 && orientation == down) return "down";
    return orientation == up && tag != 3 && tag != 5 ? "page " + scalars(40) : std::string();
  }
};

TEST(WorkerPool, ACrashOrAHangCostsOnlyItsOwnReading) {
  // 2 crashes upright, 3 turned right, 4 hangs upright, 5 hangs turned left.
  const FakePdfDocument document(
      {taggedPage(1), taggedPage(2), taggedPage(3), taggedPage(4), taggedPage(5), taggedPage(6)});
  FaultyRecognizer recognizer;
  // One job must fork too: run in the caller, the first fault would end the test program.
  for (const int64_t jobs : {1, 3}) {
    SCOPED_TRACE(testing::Message() << jobs << " jobs");
    const auto start = std::chrono::steady_clock::now();
    const std::string page = "page " + scalars(40);
    EXPECT_EQ(runText(document, std::nullopt, 300, recognizer, jobs, 1s),
              page + "\f\fleft " + scalars(9) + "\f\fdown\f" + page + "\n");
    EXPECT_TRUE(noChildren());
    // The two hangs cost about a 1 s deadline each, even one after the other, which leaves a wide
    // margin on a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  }
}

class FaultyLayoutReader final : public LayoutReader {
 public:
  Layout readLayout(const Image& image) override {
    const unsigned char tag = image.pixels.empty() ? 0 : image.pixels.front();
    if (tag == 2) std::abort();
    if (tag == 3) {
      for (;;) ::pause();
    }
    // to_string promotes the tag to an integer, so page 1 gives "page 1" and not a raw byte.
    return Layout{"page " + std::to_string(tag), {}, {}};
  }
};

TEST(WorkerPool, ALayoutPageThatCrashesOrHangsGetsTheFallbackRecord) {
  const FakePdfDocument document({taggedPage(1), taggedPage(2), taggedPage(3), taggedPage(4)});
  FaultyLayoutReader reader;
  const std::string fallback = std::string(kFallbackRecord) + "\n";
  for (const int64_t jobs : {1, 4}) {
    SCOPED_TRACE(testing::Message() << jobs << " jobs");
    std::ostringstream out;
    runLayout(document, 300, false, reader, out, jobs, 1s);
    // Records must follow page order even with 4 jobs, where page 4 can be finished while page 3
    // is still waiting out its deadline.
    EXPECT_EQ(out.str(), R"({"angle":0,"text":"page 1"})"
                         "\n" +
                             fallback + fallback + R"({"angle":0,"text":"page 4"})" + "\n");
    EXPECT_TRUE(noChildren());
  }
}

}  // namespace
}  // namespace pagelens
