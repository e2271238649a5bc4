#include "layout.h"

#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pagelens {
namespace {

// A line needs this many characters before the positions of its first and last
// ones say anything about the way it runs.
constexpr std::size_t kMinVotingCharacters = 3;

// A character's box and its word's box are both cut from the same binarised
// image, but the word's may leave out a stray pixel row of a neighbour's.
constexpr int kSlackPixels = 2;

bool isRealBox(const PixelBox& box) { return box.right > box.left && box.bottom > box.top; }

bool liesWithin(const PixelBox& inner, const PixelBox& outer) {
  return inner.left >= outer.left - kSlackPixels && inner.top >= outer.top - kSlackPixels &&
         inner.right <= outer.right + kSlackPixels && inner.bottom <= outer.bottom + kSlackPixels;
}

PixelEdges edgesOf(const PixelBox& box) {
  return {static_cast<double>(box.left), static_cast<double>(box.top),
          static_cast<double>(box.right), static_cast<double>(box.bottom)};
}

// Cell `index` of `count` equal cells of `word`, counted from where the text
// starts.
PixelEdges cellOf(const PixelBox& word, Heading heading, std::size_t index, std::size_t count) {
  const PixelEdges box = edgesOf(word);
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

// The way from one point to another dx, dy pixels away (y down): across when
// at least as far across as up or down. A baseline of no length has no way and
// is not asked; two characters with the same centre count as rightward.
Heading headingOf(double dx, double dy) {
  if (std::fabs(dx) >= std::fabs(dy)) return dx >= 0 ? Heading::rightward : Heading::leftward;
  return dy > 0 ? Heading::downward : Heading::upward;
}

double midX(const PixelEdges& box) { return (box.left + box.right) / 2; }
double midY(const PixelEdges& box) { return (box.top + box.bottom) / 2; }

// The way `line` runs by where its first and last characters lie; none when it
// has too few characters or either of the two has no box.
std::optional<Heading> voteOf(const EngineLine& line) {
  const std::vector<std::size_t> starts = characterStarts(line.text);
  if (starts.size() < kMinVotingCharacters) return std::nullopt;
  const std::vector<PlacedCharacter> placed = placeCharacters(line);
  const std::optional<PixelEdges> first = boxOf(placed, 0, starts[1]);
  if (!first) return std::nullopt;
  const std::optional<PixelEdges> last = boxOf(placed, starts.back(), line.text.size());
  if (!last) return std::nullopt;
  return headingOf(midX(*last) - midX(*first), midY(*last) - midY(*first));
}

}  // namespace

std::vector<PlacedCharacter> placeCharacters(const EngineLine& line) {
  const Heading heading = headingOf(line.baseline, line.heading);
  std::vector<PlacedCharacter> placed;
  std::size_t cursor = 0;
  for (const EngineWord& word : line.words) {
    for (std::size_t i = 0; i < word.symbols.size(); ++i) {
      const EngineSymbol& symbol = word.symbols[i];
      if (symbol.text.empty()) continue;
      const std::size_t at = line.text.find(symbol.text, cursor);
      if (at == std::string::npos) continue;
      cursor = at + symbol.text.size();
      const bool trusted = isRealBox(symbol.box) && liesWithin(symbol.box, word.box);
      placed.push_back(
          {at, cursor,
           trusted ? edgesOf(symbol.box) : cellOf(word.box, heading, i, word.symbols.size())});
    }
  }
  return placed;
}

std::optional<PixelEdges> boxOf(const std::vector<PlacedCharacter>& placed, std::size_t begin,
                                std::size_t end) {
  std::optional<PixelEdges> enclosing;
  for (const PlacedCharacter& c : placed) {
    if (c.end <= begin || c.begin >= end) continue;
    if (!enclosing) {
      enclosing = c.box;
      continue;
    }
    enclosing->left = std::min(enclosing->left, c.box.left);
    enclosing->top = std::min(enclosing->top, c.box.top);
    enclosing->right = std::max(enclosing->right, c.box.right);
    enclosing->bottom = std::max(enclosing->bottom, c.box.bottom);
  }
  return enclosing;
}

Heading headingOf(const std::optional<PixelSegment>& baseline, Heading fallback) {
  if (!baseline) return fallback;
  const double dx = static_cast<double>(baseline->x2) - baseline->x1;
  const double dy = static_cast<double>(baseline->y2) - baseline->y1;
  if (dx == 0 && dy == 0) return fallback;
  return headingOf(dx, dy);
}

Layout layoutOf(const std::vector<EngineLine>& lines, int width, int height) {
  const double w = width;
  const double h = height;
  Layout layout;
  for (const EngineLine& line : lines) {
    if (!layout.lines.empty()) layout.text += '\n';
    layout.text += line.text;
    const PixelBox& box = line.box;
    layout.lines.push_back({line.text, box.left / w, box.top / h, box.right / w, box.bottom / h});
    if (const std::optional<Heading> heading = voteOf(line))
      ++layout.votes[static_cast<std::size_t>(*heading)];
  }
  return layout;
}

std::vector<std::size_t> characterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  utf8proc_int32_t previous = -1;
  utf8proc_int32_t state = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    utf8proc_int32_t scalar = 0;
    utf8proc_ssize_t length =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                         static_cast<utf8proc_ssize_t>(text.size() - at), &scalar);
    if (length <= 0) {
      // One bad byte at a time, so a stray byte never swallows good text after it.
      length = 1;
      scalar = 0xFFFD;
    }
    if (previous < 0 || utf8proc_grapheme_break_stateful(previous, scalar, &state))
      starts.push_back(at);
    previous = scalar;
    at += static_cast<std::size_t>(length);
  }
  return starts;
}

}  // namespace pagelens
