#include "confident_text.h"

#include <cstddef>

namespace pagelens {

namespace {

// Scalars of well-formed UTF-8 that are not spaces: the engine reports picture
// areas as lines of blank words, read with high confidence.
size_t characters(const std::string& text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;
    if (c == ' ' || (c >= '\t' && c <= '\r')) continue;
    if (text.compare(i, 2, "\xC2\xA0") == 0 || text.compare(i, 3, "\xE3\x80\x80") == 0) continue;
    ++n;
  }
  return n;
}

}  // namespace

bool isConfident(const std::vector<ReadWord>& words, double minConfidence) {
  double weighted = 0;
  size_t chars = 0;
  for (const ReadWord& word : words) {
    const size_t n = characters(word.text);
    weighted += word.confidence * static_cast<double>(n);
    chars += n;
  }
  return chars > 0 && weighted / static_cast<double>(chars) >= minConfidence;
}

std::string confidentText(const std::vector<ReadLine>& lines, double minConfidence) {
  std::string out;
  bool first = true;
  for (const ReadLine& line : lines) {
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
