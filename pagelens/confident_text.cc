#include "confident_text.h"

#include <algorithm>
#include <cstdint>

#include "scoring.h"

namespace pagelens {

bool isConfident(const std::vector<EngineWord>& words, double minConfidence) {
  // Weighed by characters, not bytes or words: the engine reports picture
  // areas as lines of blank words read with high confidence, and one short
  // confident word must not carry a line of garbage.
  double weighted = 0;
  int64_t chars = 0;
  for (const EngineWord& word : words) {
    const int64_t n = count(word.text);
    weighted += word.confidence * static_cast<double>(n);
    chars += n;
  }
  return chars > 0 && weighted / static_cast<double>(chars) >= minConfidence;
}

std::vector<EngineLine> confidentLines(std::vector<EngineLine> lines, double minConfidence) {
  std::erase_if(lines,
                [&](const EngineLine& line) { return !isConfident(line.words, minConfidence); });
  return lines;
}

std::string confidentText(const std::vector<EngineLine>& lines, double minConfidence) {
  std::string out;
  bool first = true;
  for (const EngineLine& line : lines) {
    // Garbage read from text in the wrong orientation still has the odd
    // confident word; judged line by line it falls away as a whole.
    if (!isConfident(line.words, minConfidence)) continue;
    if (!first) out += '\n';
    out += line.text;
    first = false;
  }
  return out;
}

}  // namespace pagelens
