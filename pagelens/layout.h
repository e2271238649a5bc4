#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recognizer.h"

// Turning what a recogniser saw on one upright image into a Layout: the page
// text, the direction votes and the line entries. Knows no engine.
namespace pagelens {

// A rectangle as fractions of the image's width and height, origin at the
// image's bottom-left corner, y pointing up; minX <= maxX, minY <= maxY.
struct NormalBox {
  double minX = 0;
  double minY = 0;
  double maxX = 0;
  double maxY = 0;
};

// The way a line's text runs across the image, first character to last, in
// quarter turns clockwise from rightward; also its position among the votes.
enum class Heading { rightward = 0, downward = 1, leftward = 2, upward = 3 };

// The box enclosing the characters in bytes [begin, end) of a candidate's text;
// none when the engine cannot place them.
using RangeBox = std::function<std::optional<NormalBox>(std::size_t begin, std::size_t end)>;

// The best reading of one observation.
struct Candidate {
  std::string text;  // UTF-8
  RangeBox boxOf;    // may be empty: then no range has a box
};

// One piece of text the recogniser found, as a rule a line.
struct Observation {
  std::optional<Candidate> candidate;  // none: the observation is skipped
  NormalBox box;
};

// The layout of an image width x height pixels on which the recogniser made
// `observations`, in its order. Every observation with a candidate gives one
// line entry and one line of the text; a candidate of three or more characters
// (extended grapheme clusters) whose first and last characters both have a box
// casts one vote for the way its text runs. At most two box queries per line.
Layout layoutOf(const std::vector<Observation>& observations, double width, double height);

// Byte offsets at which the extended grapheme clusters of `text` start, in
// order; empty for the empty text. Each byte of an ill-formed UTF-8 sequence
// counts as one U+FFFD.
std::vector<std::size_t> characterStarts(std::string_view text);

}  // namespace pagelens
