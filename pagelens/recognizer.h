#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image.h"

namespace pagelens {

// Image orientation numbers as the EXIF/TIFF Orientation tag defines them; the
// image is turned as named before it is read.
enum class Orientation : uint32_t {
  up = 1,     // as it is
  down = 3,   // a half turn
  right = 6,  // a quarter turn clockwise
  left = 8,   // a quarter turn counter-clockwise
};

// One recognised line: its text and its box as fractions of the image's width
// and height, counted from the top-left corner.
struct LineEntry {
  std::string text;
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

// What one upright reading of a page gives: its text, the direction votes
// (0 rightward, 1 downward, 2 leftward, 3 upward) and its lines.
struct Layout {
  std::string text;
  std::array<int64_t, 4> votes{};
  std::vector<LineEntry> lines;
};

class Recognizer {
 public:
  virtual ~Recognizer() = default;
  // The recognised lines joined by '\n'; empty when nothing was read or reading
  // failed. Never fails towards the caller.
  virtual std::string recognize(const Image& image, Orientation orientation) = 0;
};

class LayoutReader {
 public:
  virtual ~LayoutReader() = default;
  // One upright reading. Never fails: a failed reading is the empty layout.
  virtual Layout readLayout(const Image& image) = 0;
};

// The engines, loaded once per process and reused for every page. None when
// the engine or its models cannot be loaded.
std::unique_ptr<Recognizer> makeRecognizer();
std::unique_ptr<LayoutReader> makeLayoutReader();

}  // namespace pagelens
