#include "layout.h"

#include <cmath>
#include <cstdint>

#include <utf8proc.h>

namespace pagelens {
namespace {

// A line needs this many characters before the positions of its first and last
// ones say anything about the way it runs.
constexpr std::size_t kMinVotingCharacters = 3;

double midX(const NormalBox& box) { return (box.minX + box.maxX) / 2; }
double midY(const NormalBox& box) { return (box.minY + box.maxY) / 2; }

// dx and dy run from the first character's centre to the last one's, in
// pixels, dy upward. Written so that a comparison with NaN, being false, lands
// on the vertical branch and then on upward unless dy is below 0.
Heading headingOf(double dx, double dy) {
  if (std::fabs(dx) >= std::fabs(dy)) return dx >= 0 ? Heading::rightward : Heading::leftward;
  return dy < 0 ? Heading::downward : Heading::upward;
}

std::optional<Heading> headingOf(const Candidate& candidate, double width, double height) {
  const std::vector<std::size_t> starts = characterStarts(candidate.text);
  if (starts.size() < kMinVotingCharacters || !candidate.boxOf) return std::nullopt;
  const std::optional<NormalBox> first = candidate.boxOf(0, starts[1]);
  if (!first) return std::nullopt;
  const std::optional<NormalBox> last = candidate.boxOf(starts.back(), candidate.text.size());
  if (!last) return std::nullopt;
  return headingOf((midX(*last) - midX(*first)) * width, (midY(*last) - midY(*first)) * height);
}

}  // namespace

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

Layout layoutOf(const std::vector<Observation>& observations, double width, double height) {
  Layout layout;
  bool firstLine = true;
  for (const Observation& observation : observations) {
    if (!observation.candidate) continue;
    const Candidate& candidate = *observation.candidate;
    if (!firstLine) layout.text += '\n';
    firstLine = false;
    layout.text += candidate.text;
    const NormalBox& box = observation.box;
    layout.lines.push_back({candidate.text, box.minX, 1 - box.maxY, box.maxX, 1 - box.minY});
    if (const std::optional<Heading> heading = headingOf(candidate, width, height))
      ++layout.votes[static_cast<std::size_t>(*heading)];
  }
  return layout;
}

}  // namespace pagelens
