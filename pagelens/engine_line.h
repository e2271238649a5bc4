#pragma once

#include <optional>
#include <string>
#include <vector>

#include "layout.h"

// A recognised line as an OCR engine reports it, in the engine's own terms
// (pixels, top-left origin), and how it becomes an Observation whose character
// ranges have boxes that follow the text. Knows no engine.
namespace pagelens {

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
  PixelBox box;
  std::vector<EngineSymbol> symbols;  // in reading order
};

struct EngineLine {
  std::string text;  // UTF-8, as the engine spaced it, no line feed at the end
  PixelBox box;
  // The engine's baseline from the line's start to its end, when it has one.
  std::optional<PixelSegment> baseline;
  // The way the text runs by the orientation and writing direction the engine
  // found for the line's block; used when the baseline says nothing.
  Heading heading = Heading::rightward;
  std::vector<EngineWord> words;  // in reading order
};

// The observation for `line` on an image width x height pixels (both above 0).
// Each character result is placed at the bytes of line.text it stands for (the
// next occurrence of its text after the previous one's place; one that is not
// found has no place). A range's box encloses the boxes of the character
// results placed in it; none when no result is placed there.
//
// A character result's box is the engine's when it is a box (positive width and
// height) inside its word's box. Otherwise (engines give all-zero boxes, or boxes
// pinned to the image's edge, for text that is not upright) it is the word's box
// cut into equal cells along the way the line runs, one cell per character result
// of the word in reading order: word boxes stay right in every orientation, and a
// line that is one word still has its first cell at the start of its text.
Observation observationOf(const EngineLine& line, int width, int height);

// The way a line runs: the baseline's start-to-end direction along its longer
// side when it has length, else `fallback`.
Heading headingOf(const std::optional<PixelSegment>& baseline, Heading fallback);

}  // namespace pagelens
