#include "turn.h"

#include <cstddef>

namespace pagelens {

Image turn(const Image& image, Orientation orientation) {
  const int w = image.width;
  const int h = image.height;
  if (!image.isWhole()) return {};
  const auto at = [&](int x, int y) { return image.pixels[static_cast<size_t>(y) * w + x]; };
  Image out;
  switch (orientation) {
    case Orientation::up:
      return image;
    case Orientation::down:
      out = {w, h, std::vector<unsigned char>(image.pixels.size())};
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          out.pixels[static_cast<size_t>(y) * w + x] = at(w - 1 - x, h - 1 - y);
      return out;
    case Orientation::right:
      // The source's left column becomes the top row, read bottom to top.
      out = {h, w, std::vector<unsigned char>(image.pixels.size())};
      for (int y = 0; y < w; ++y)
        for (int x = 0; x < h; ++x) out.pixels[static_cast<size_t>(y) * h + x] = at(y, h - 1 - x);
      return out;
    case Orientation::left:
      // The source's right column becomes the top row, read top to bottom.
      out = {h, w, std::vector<unsigned char>(image.pixels.size())};
      for (int y = 0; y < w; ++y)
        for (int x = 0; x < h; ++x) out.pixels[static_cast<size_t>(y) * h + x] = at(w - 1 - y, x);
      return out;
  }
  return image;
}

}  // namespace pagelens
