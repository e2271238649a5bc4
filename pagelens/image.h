#pragma once

#include <cstddef>
#include <vector>

namespace pagelens {

// A rendered page: 8-bit grey, rows top to bottom, width bytes a row, no padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;

  // Whether the image has a positive width and height and exactly width x
  // height pixels; nothing else is an image that can be turned or read.
  bool isWhole() const {
    return width > 0 && height > 0 &&
           pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  }
};

}  // namespace pagelens
