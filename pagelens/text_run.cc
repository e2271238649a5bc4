#include "text_run.h"

#include <algorithm>
#include <array>

#include "messages.h"
#include "render.h"
#include "scoring.h"

namespace pagelens {
namespace {

// An upright reading with this many scalars is trusted as it is; below it the
// page may be on its side, and the other three orientations are read too.
constexpr int64_t kEnoughText = 40;

// In the order the candidates are read; ties go to the earlier one.
constexpr std::array<Orientation, 3> kOtherOrientations = {Orientation::right, Orientation::left,
                                                           Orientation::down};

std::vector<int64_t> targetsOf(const std::optional<std::vector<int64_t>>& only, int64_t pageCount) {
  std::vector<int64_t> targets;
  if (only) {
    // Page numbers below 1 become indexes below 0, which the page loop skips.
    // INT64_MIN - 1 would overflow; it is out of range all the same.
    for (int64_t number : *only) targets.push_back(number == INT64_MIN ? -1 : number - 1);
  } else {
    for (int64_t index = 0; index < pageCount; ++index) targets.push_back(index);
  }
  return targets;
}

std::string readPage(const PdfDocument& document, int64_t index, Recognizer& recognizer) {
  if (index < 0 || index >= document.pageCount()) return {};
  const std::unique_ptr<PdfPage> page = document.pageAt(index);
  if (!page) return {};
  const std::optional<Image> image = render(*page);
  if (!image) return {};

  std::vector<std::string> candidates{recognizer.recognize(*image, Orientation::up)};
  std::vector<int64_t> scores{count(candidates.front())};
  if (scores.front() < kEnoughText) {
    for (Orientation orientation : kOtherOrientations) {
      candidates.push_back(recognizer.recognize(*image, orientation));
      scores.push_back(count(candidates.back()));
    }
  }
  return std::move(candidates[pick(scores)]);
}

}  // namespace

std::string runText(const PdfDocument& document, const std::optional<std::vector<int64_t>>& only,
                    int64_t maxPages, Recognizer& recognizer) {
  const std::vector<int64_t> targets = targetsOf(only, document.pageCount());
  // A negative limit processes nothing, like 0.
  const auto limit = static_cast<std::size_t>(
      std::clamp<int64_t>(maxPages, 0, static_cast<int64_t>(targets.size())));

  std::string output;
  for (std::size_t i = 0; i < limit; ++i) {
    if (i > 0) output += kPageSeparator;
    output += readPage(document, targets[i], recognizer);
  }
  output += kOutputEnd;
  return output;
}

}  // namespace pagelens
