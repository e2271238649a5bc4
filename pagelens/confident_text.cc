#include "confident_text.h"

#include <cstddef>

namespace pagelens {

namespace {

// Scalars of well-formed UTF-8: every byte that is not a continuation byte.
size_t scalars(const std::string& text) {
  size_t n = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

std::string confidentText(const std::vector<ReadLine>& lines, double minConfidence) {
  std::string out;
  bool first = true;
  for (const ReadLine& line : lines) {
    double weighted = 0;
    size_t chars = 0;
    for (const ReadWord& word : line.words) {
      const size_t n = scalars(word.text);
      weighted += word.confidence * static_cast<double>(n);
      chars += n;
    }
    // Garbage read from text in the wrong orientation still has the odd
    // confident word; judged line by line it falls away as a whole.
    if (chars == 0 || weighted / static_cast<double>(chars) < minConfidence) continue;
    if (!first) out += '\n';
    out += line.text;
    first = false;
  }
  return out;
}

}  // namespace pagelens
