/*
 * Exercises drawing in a forked child, whose image comes back through shared memory only when it
 * is whole and of the requested size. The draw callbacks run in that child, so one that aborts,
 * exits or spins leaves the test process running. Of the deadlines here, only the 300ms one is
 * meant to expire.
 */
#include "bounded_draw.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pagelens {
namespace {

using namespace std::chrono_literals;

// Byte i holds i * 7 modulo 256, so byte 37 is 259 - 256 = 3; pixels shifted by a few bytes
// compare unequal.
Image pattern(int width, int height) {
  Image image{width, height, std::vector<unsigned char>(static_cast<size_t>(width) * height)};
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<unsigned char>(i * 7);
  return image;
}

TEST(DrawBounded, HandsBackTheChildsPixels) {
  // Wide enough that the pixels span many memory pages.
  const std::optional<Image> image = drawBounded([] { return pattern(1501, 977); }, 1501, 977, 10s);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 1501);
  EXPECT_EQ(image->height, 977);
  EXPECT_EQ(image->pixels, pattern(1501, 977).pixels);
}

TEST(DrawBounded, FailedDrawingGivesNoImage) {
  struct Case {
    const char* name;
    std::function<std::optional<Image>()> draw;
  };
  // Success is the byte sent over the pipe, not the exit status, so even a child that exits with 0
  // yields no image. The short case has the right width and height but 3 bytes instead of 40 * 31
  // = 1240.
  const Case cases[] = {
      {"no image", [] { return std::optional<Image>(); }},
      {"another size", [] { return std::optional<Image>(pattern(40, 30)); }},
      {"short pixels",
       [] {
         return std::optional<Image>(Image{40, 31, {1, 2, 3}});
       }},
      {"throws", []() -> std::optional<Image> { throw std::runtime_error("drawing"); }},
      {"crashes", []() -> std::optional<Image> { std::abort(); }},
      {"exits", []() -> std::optional<Image> { std::_Exit(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(drawBounded(c.draw, 40, 31, 10s));
  }
}

// A drawing that never ends is cut off at the deadline, and its process is
// gone by then, not left spinning behind the caller.
TEST(DrawBounded, StuckDrawingIsKilledAtTheDeadline) {
  testkit::TempDir dir;
  const std::string pidFile = (dir.path() / "pid").string();
  const auto start = std::chrono::steady_clock::now();
  const std::optional<Image> image = drawBounded(
      [&]() -> std::optional<Image> {
        // A variable set here would change only the child's copy, so the pid travels through a
        // file, written out before the endless loop starts.
        std::ofstream(pidFile) << ::getpid() << std::endl;
        // Atomic operations keep the loop real; the compiler may assume that a loop without side
        // effects ends.
        std::atomic<unsigned long> spin = 0;
        for (;;) spin.fetch_add(1, std::memory_order_relaxed);
      },
      64, 64, 300ms);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(image);
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 30s);  // bounded, with room for a busy machine
  pid_t child = 0;
  std::ifstream(pidFile) >> child;
  ASSERT_GT(child, 0);
  // Signal 0 only tests for existence. A killed child that nobody had waited for would still be
  // found, so ESRCH shows it was reaped too.
  EXPECT_EQ(::kill(child, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(DrawBounded, DrawingLeavesTheCallersMemoryAlone) {
  int touched = 0;
  const std::optional<Image> image = drawBounded(
      [&] {
        // Captured by reference, yet the write lands in the child's copy-on-write page.
        touched = 1;
        return std::optional<Image>(pattern(8, 8));
      },
      8, 8, 10s);
  EXPECT_TRUE(image);
  EXPECT_EQ(touched, 0);
}

TEST(DrawBounded, EmptySizeIsNotDrawn) {
  const auto draw = [] { return std::optional<Image>(Image{}); };
  EXPECT_FALSE(drawBounded(draw, 0, 10, 10s));
  // Sizes are rejected before the cast to size_t, where -1 would become a huge count.
  EXPECT_FALSE(drawBounded(draw, 10, -1, 10s));
}

}  // namespace
}  // namespace pagelens
