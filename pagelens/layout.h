#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "engine_line.h"
#include "recognizer.h"

// Turning the lines an engine read on one upright image into a Layout: the page
// text, the direction votes and the line entries. Everything is worked out in
// the engine's pixels (top-left origin, y down) and only the entries are turned
// into fractions of the image. Knows no engine.
namespace pagelens {

// Edges in the pixels of PixelBox, in fractions of a pixel.
struct PixelEdges {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

// A character result of a line placed at bytes [begin, end) of the line's text.
struct PlacedCharacter {
  std::size_t begin = 0;
  std::size_t end = 0;
  PixelEdges box;
};

// The character results of `line` that can be placed, in reading order. Each is
// placed at the bytes of line.text it stands for: the next occurrence of its
// text after the previous one's place; one that is not found has no place.
//
// A character result's box is the engine's when it is a box (positive width and
// height) inside its word's box. Otherwise (engines give all-zero boxes, or boxes
// pinned to the image's edge, for text that is not upright) it is the word's box
// cut into equal cells along the way the line runs (headingOf its baseline), one
// cell per character result of the word in reading order: word boxes stay right
// in every orientation, and a line that is one word still has its first cell at
// the start of its text.
std::vector<PlacedCharacter> placeCharacters(const EngineLine& line);

// The box enclosing the characters placed in bytes [begin, end); none when no
// character is placed there.
std::optional<PixelEdges> boxOf(const std::vector<PlacedCharacter>& placed, std::size_t begin,
                                std::size_t end);

// The way a line runs: the baseline's start-to-end direction along its longer
// side (rightward on a diagonal) when it has length, else `fallback`.
Heading headingOf(const std::optional<PixelSegment>& baseline, Heading fallback);

// The layout of an image width x height pixels (both above 0) on which the
// engine read `lines`, in its order. Every line gives one line of the text and
// one line entry: its box as fractions of the image's width and height. A line
// of three or more characters (extended grapheme clusters) whose first and last
// characters both have a box (boxOf their bytes) casts one vote for the way
// from the first box's centre to the last one's: rightward or leftward when it
// runs at least as far across as up or down, else downward or upward.
Layout layoutOf(const std::vector<EngineLine>& lines, int width, int height);

// Byte offsets at which the extended grapheme clusters of `text` start, in
// order; empty for the empty text. Each byte of an ill-formed UTF-8 sequence
// counts as one U+FFFD.
std::vector<std::size_t> characterStarts(std::string_view text);

}  // namespace pagelens
