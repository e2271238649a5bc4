#pragma once

#include <vector>

namespace pagelens {

// A rendered page: 8-bit grey, rows top to bottom, width bytes a row, no padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};

}  // namespace pagelens
