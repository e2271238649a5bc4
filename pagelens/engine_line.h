#pragma once

#include <optional>
#include <string>
#include <vector>

// A recognised line as an OCR engine reports it, in the engine's own terms
// (pixels, top-left origin, y down): what both the plain reading and the layout
// reading are made from. Knows no engine.
namespace pagelens {

// The way a line's text runs across the image, first character to last, in
// quarter turns clockwise from rightward; also its position among the votes.
enum class Heading { rightward = 0, downward = 1, leftward = 2, upward = 3 };

// Pixel edges with the origin at the image's top-left corner, y down;
// left <= right and top <= bottom for a real box.
struct PixelBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// From (x1, y1) to (x2, y2), in the pixels of PixelBox.
struct PixelSegment {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
};

struct EngineSymbol {
  std::string text;  // UTF-8, one character result of the engine
  PixelBox box;      // as the engine gives it, which may be no box at all
};

struct EngineWord {
  std::string text;       // UTF-8, as the engine read it
  double confidence = 0;  // from 0 to 100
  PixelBox box;
  std::vector<EngineSymbol> symbols;  // in reading order
};

struct EngineLine {
  std::string text;               // UTF-8, as the engine spaced it, no line feed at the end
  std::vector<EngineWord> words;  // in reading order
  PixelBox box;
  // The engine's baseline from the line's start to its end, when it has one.
  std::optional<PixelSegment> baseline;
  // The way the text runs by the orientation and writing direction the engine
  // found for the line's block; used when the baseline says nothing.
  Heading heading = Heading::rightward;
};

}  // namespace pagelens
