#include "render.h"

#include <cmath>
#include <utility>

namespace pagelens {

namespace {

constexpr double kScale = kPixelsPerInch / 72.0;
constexpr double kMaxSide = 20000;

bool withinBounds(double side) { return side > 0 && side < kMaxSide; }  // false for NaN

}  // namespace

std::optional<Image> render(const PdfPage& page) {
  const PageSize box = page.mediaBox();
  double width = box.width;
  double height = box.height;
  if (page.rotation() % 180 != 0) std::swap(width, height);
  width *= kScale;
  height *= kScale;
  if (!withinBounds(width) || !withinBounds(height)) return std::nullopt;
  // A side that is not a whole number of pixels is rounded up, so the image
  // covers the whole page: the last column or row may show a sliver of
  // background, but no part of the page is cut off. Below 20000 the result
  // stays within 1 .. 20000.
  return page.bitmap(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

}  // namespace pagelens
