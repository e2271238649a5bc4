#pragma once

// For the tests only: how far a recognised text is from the text drawn on the
// page. The engine spaces Japanese and breaks lines as it likes, so both sides
// are compared without their whitespace; what is left is compared Unicode
// scalar by scalar.

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pagelens::testkit {

inline std::u32string scalarsWithoutSpace(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == U'\v' ||
        c == U'\u3000' || c == U'\u00A0')
      continue;
    out.push_back(c);
  }
  return out;
}

// Edit distance between the two texts over the truth's length; 1 and more for
// a text with nothing right in it, 0 for a perfect reading.
inline double characterErrorRate(const std::string& read, const std::string& truth) {
  const std::u32string a = scalarsWithoutSpace(read);
  const std::u32string b = scalarsWithoutSpace(truth);
  if (b.empty()) return a.empty() ? 0 : 1;
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return static_cast<double>(row[b.size()]) / static_cast<double>(b.size());
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace pagelens::testkit
