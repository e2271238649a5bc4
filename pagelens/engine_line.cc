/*
 * Turns a line as the engine reports it into an Observation: its box in fractions of the page with
 * y measured up from the bottom, and a candidate that can say where a byte range of its text lies.
 * observationOf settles the heading first, because placeCharacters needs it to cut word boxes
 * wherever a symbol's own box cannot be used. The placed characters are worked out once, and the
 * returned boxOf searches them on each call.
 */
#include "engine_line.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace pagelens {
namespace {

// A character's box and its word's box are both cut from the same binarised
// image, but the word's may leave out a stray pixel row of a neighbour's.
constexpr int kSlackPixels = 2;

// Pixel edges, top-left origin, in fractions of a pixel.
struct Edges {
  double left;
  double top;
  double right;
  double bottom;
};

// `begin` and `end` are byte offsets into the line's text, end exclusive, so 本 in "日本" is [3, 6).
struct PlacedCharacter {
  std::size_t begin;
  std::size_t end;
  Edges edges;
};

bool isRealBox(const PixelBox& box) { return box.right > box.left && box.bottom > box.top; }

bool liesWithin(const PixelBox& inner, const PixelBox& outer) {
  return inner.left >= outer.left - kSlackPixels && inner.top >= outer.top - kSlackPixels &&
         inner.right <= outer.right + kSlackPixels && inner.bottom <= outer.bottom + kSlackPixels;
}

Edges edgesOf(const PixelBox& box) {
  return {static_cast<double>(box.left), static_cast<double>(box.top),
          static_cast<double>(box.right), static_cast<double>(box.bottom)};
}

// Cell `index` of `count` equal cells of `word`, counted from where the text
// starts.
Edges cellOf(const PixelBox& word, Heading heading, std::size_t index, std::size_t count) {
  const Edges box = edgesOf(word);
  // `near` and `far` are measured along the reading direction, so leftward and upward subtract
  // them from the far edge. Cell 0 of 5 in a leftward word from x 100 to 600 spans 500 to 600.
  const double near = static_cast<double>(index) / static_cast<double>(count);
  const double far = static_cast<double>(index + 1) / static_cast<double>(count);
  const double width = box.right - box.left;
  const double height = box.bottom - box.top;
  switch (heading) {
    case Heading::rightward:
      return {box.left + width * near, box.top, box.left + width * far, box.bottom};
    case Heading::leftward:
      return {box.right - width * far, box.top, box.right - width * near, box.bottom};
    case Heading::downward:
      return {box.left, box.top + height * near, box.right, box.top + height * far};
    case Heading::upward:
      return {box.left, box.bottom - height * far, box.right, box.bottom - height * near};
  }
  return box;
}

std::vector<PlacedCharacter> placeCharacters(const EngineLine& line, Heading heading) {
  std::vector<PlacedCharacter> placed;
  std::size_t cursor = 0;
  for (const EngineWord& word : line.words) {
    for (std::size_t i = 0; i < word.symbols.size(); ++i) {
      const EngineSymbol& symbol = word.symbols[i];
      if (symbol.text.empty()) continue;
      // Searching from the cursor skips the engine's spacing and gives repeated characters
      // successive places. A symbol that is not found leaves the cursor alone: with A, B, C
      // against "AC", B is dropped and C still lands at byte 1.
      const std::size_t at = line.text.find(symbol.text, cursor);
      if (at == std::string::npos) continue;
      cursor = at + symbol.text.size();
      // The cell index counts skipped symbols too, so the remaining ones keep their share of the
      // word.
      const bool trusted = isRealBox(symbol.box) && liesWithin(symbol.box, word.box);
      placed.push_back({at, cursor,
                        trusted ? edgesOf(symbol.box)
                                : cellOf(word.box, heading, i, word.symbols.size())});
    }
  }
  return placed;
}

}  // namespace

Heading headingOf(const std::optional<PixelSegment>& baseline, Heading fallback) {
  if (!baseline) return fallback;
  const long dx = static_cast<long>(baseline->x2) - baseline->x1;
  const long dy = static_cast<long>(baseline->y2) - baseline->y1;
  if (dx == 0 && dy == 0) return fallback;
  if (std::labs(dx) >= std::labs(dy)) return dx > 0 ? Heading::rightward : Heading::leftward;
  return dy > 0 ? Heading::downward : Heading::upward;
}

Observation observationOf(const EngineLine& line, int width, int height) {
  const double w = width;
  const double h = height;
  const auto normal = [w, h](const Edges& e) {
    // Flipping y swaps the edges: with height 100, top 20 and bottom 60 become maxY 0.8 and minY
    // 0.4. Width and height must not be zero.
    return NormalBox{e.left / w, 1 - e.bottom / h, e.right / w, 1 - e.top / h};
  };
  // Shared ownership keeps the list alive after this function returns, and copies of boxOf share
  // it.
  auto placed = std::make_shared<const std::vector<PlacedCharacter>>(
      placeCharacters(line, headingOf(line.baseline, line.heading)));
  RangeBox boxOf = [placed, normal](std::size_t begin,
                                     std::size_t end) -> std::optional<NormalBox> {
    std::optional<Edges> enclosing;
    for (const PlacedCharacter& c : *placed) {
      // A character only partly inside the range still counts with its whole box.
      if (c.end <= begin || c.begin >= end) continue;
      if (!enclosing) {
        enclosing = c.edges;
        continue;
      }
      enclosing->left = std::min(enclosing->left, c.edges.left);
      enclosing->top = std::min(enclosing->top, c.edges.top);
      enclosing->right = std::max(enclosing->right, c.edges.right);
      enclosing->bottom = std::max(enclosing->bottom, c.edges.bottom);
    }
    if (!enclosing) return std::nullopt;
    return normal(*enclosing);
  };
  return {Candidate{line.text, std::move(boxOf)}, normal(edgesOf(line.box))};
}

}  // namespace pagelens
