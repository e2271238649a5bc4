/*
 * Checks turn on a small image whose six pixels all differ, so a misplaced pixel shows. The tests
 * compare each orientation with a layout written out by hand, undo one quarter turn with the
 * other, and feed in images whose size and pixel count disagree.
 */
#include "turn.h"

#include <gtest/gtest.h>

namespace pagelens {
namespace {

// 3 wide, 2 high:  1 2 3
//                  4 5 6
Image sample() { return {3, 2, {1, 2, 3, 4, 5, 6}}; }

TEST(Turn, MovesEveryPixelAsTheOrientationSays) {
  // Width and height are those expected after the turn.
  struct Case {
    Orientation orientation;
    int width;
    int height;
    std::vector<unsigned char> pixels;
  };
  const Case cases[] = {
      {Orientation::up, 3, 2, {1, 2, 3, 4, 5, 6}},
      {Orientation::down, 3, 2, {6, 5, 4, 3, 2, 1}},
      // A quarter turn clockwise: the left column, read upward, is the top row.
      {Orientation::right, 2, 3, {4, 1, 5, 2, 6, 3}},
      // A quarter turn counter-clockwise: the right column, read downward, is the top row.
      {Orientation::left, 2, 3, {3, 6, 2, 5, 1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    const Image turned = turn(sample(), c.orientation);
    EXPECT_EQ(turned.width, c.width);
    EXPECT_EQ(turned.height, c.height);
    EXPECT_EQ(turned.pixels, c.pixels);
  }
}

TEST(Turn, OppositeQuarterTurnsUndoEachOther) {
  // The right turn gives 4 1, 5 2, 6 3 in rows of two; the left turn reads its right column
  // downward, 1 2 3, as the top row again.
  const Image back = turn(turn(sample(), Orientation::right), Orientation::left);
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.pixels, sample().pixels);
}

TEST(Turn, MalformedImageTurnsIntoTheEmptyImage) {
  // In the last image the product of the negative sides is 6, matching the six pixels, so
  // comparing the product with the count would not reject it.
  const Image cases[] = {{}, {10, 10, {}}, {3, 2, {1, 2, 3}}, {-3, -2, {1, 2, 3, 4, 5, 6}}};
  for (const Image& image : cases) {
    // Up is included because the check for a whole image comes before the plain copy.
    for (Orientation o :
         {Orientation::up, Orientation::down, Orientation::right, Orientation::left}) {
      SCOPED_TRACE(testing::Message()
                   << image.width << " x " << image.height << " turned " << static_cast<int>(o));
      const Image turned = turn(image, o);
      EXPECT_EQ(turned.width, 0);
      EXPECT_EQ(turned.height, 0);
      EXPECT_TRUE(turned.pixels.empty());
    }
  }
}

}  // namespace
}  // namespace pagelens
