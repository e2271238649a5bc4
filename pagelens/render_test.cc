#include "render.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "test_support.h"

namespace pagelens {
namespace {

using testkit::FakePdfPage;
using testkit::fixture;

TEST(Render, AsksForTheDisplayedPageAtTwiceItsSize) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double width;
    double height;
    int rotation;
    std::optional<std::pair<int, int>> size;  // none: no image, nothing drawn
  };
  const Case cases[] = {
      {612, 792, 0, {{1224, 1584}}},
      {612, 792, 90, {{1584, 1224}}},
      {612, 792, 270, {{1584, 1224}}},
      {612, 792, -90, {{1584, 1224}}},
      {612, 792, 180, {{1224, 1584}}},
      {612, 792, -180, {{1224, 1584}}},
      {612, 792, 450, {{1584, 1224}}},
      {10000, 500, 0, std::nullopt},   // 20000 is not below the bound
      {500, 10000, 90, std::nullopt},  // nor when the turn makes it the width
      {9999, 500, 0, {{19998, 1000}}},
      {9999.5, 20, 0, {{19999, 40}}},
      {297.6, 420.9, 0, {{596, 842}}},  // 595.2 x 841.8 rounded up
      {0.2, 0.2, 0, {{1, 1}}},
      {0, 792, 0, std::nullopt},
      {612, 0, 90, std::nullopt},
      {-612, 792, 0, std::nullopt},
      {nan, 792, 0, std::nullopt},
      {612, nan, 90, std::nullopt},
      {std::numeric_limits<double>::infinity(), 792, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " rotated " << c.rotation);
    std::vector<std::pair<int, int>> drawn;
    const FakePdfPage page({{c.width, c.height}, c.rotation, 7, true}, &drawn);
    const std::optional<Image> image = render(page);
    if (!c.size) {
      EXPECT_FALSE(image);
      EXPECT_TRUE(drawn.empty());
      continue;
    }
    ASSERT_TRUE(image);
    EXPECT_EQ(drawn, (std::vector<std::pair<int, int>>{*c.size}));
    EXPECT_EQ(image->width, c.size->first);
    EXPECT_EQ(image->height, c.size->second);
  }
}

TEST(Render, UndrawablePageGivesNoImage) {
  const FakePdfPage page({{612, 792}, 0, 7, false});
  EXPECT_FALSE(render(page));
}

// Through poppler: a page with /Rotate 90 whose content is drawn so that, shown
// turned, it stands upright. The text block's first line must come out near the
// top left of the image, which only holds if the turn was applied.
TEST(Render, DrawsRealPagesTurnedAsDisplayed) {
  struct Case {
    const char* file;
    int width;
    int height;
  };
  const Case cases[] = {
      {"upright.pdf", 1190, 1684},
      {"rotate90-upright.pdf", 1190, 1684},
      {"rotate90.pdf", 1684, 1190},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto document = openPdf(fixture(c.file));
    ASSERT_TRUE(document);
    const auto page = document->pageAt(0);
    ASSERT_TRUE(page);
    const std::optional<Image> image = render(*page);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    ASSERT_EQ(image->pixels.size(), static_cast<size_t>(c.width) * c.height);
    // Dark pixels in the top-left and the top-right quarter.
    const auto dark = [&](int x0, int y0, int x1, int y1) {
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          n += image->pixels[static_cast<size_t>(y) * c.width + x] < 128;
      return n;
    };
    const int topLeft = dark(0, 0, c.width / 2, c.height / 2);
    const int topRight = dark(c.width / 2, 0, c.width, c.height / 2);
    if (c.width < c.height) {
      EXPECT_GT(topLeft, 1000);  // upright text starts top left
    } else {
      EXPECT_GT(topRight, 1000);  // turned a quarter clockwise, it starts top right
      EXPECT_LT(topLeft, topRight / 4);
    }
  }
}

TEST(Render, PageTooLargeForTheBoundIsNotDrawn) {
  const auto document = openPdf(fixture("huge.pdf"));
  ASSERT_TRUE(document);
  const auto page = document->pageAt(0);
  ASSERT_TRUE(page);
  EXPECT_FALSE(render(*page));
}

}  // namespace
}  // namespace pagelens
