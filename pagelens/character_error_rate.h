#pragma once

// For the tests and the benchmarks, never the program: how far a recognised
// text is from the text drawn on the page. The engine spaces Japanese and
// breaks lines as it likes, so both sides are compared as the scalars `count`
// counts, white space and line breaks left out; what is left is compared
// Unicode scalar by scalar.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "scoring.h"

namespace pagelens::testkit {

// Edit distance between the two texts over the truth's length; 1 and more for
// a text with nothing right in it, 0 for a perfect reading. An empty truth
// gives 0 for an empty reading and 1 for any other.
inline double characterErrorRate(std::string_view read, std::string_view truth) {
  const std::u32string a = countedScalars(read);
  const std::u32string b = countedScalars(truth);
  if (b.empty()) return a.empty() ? 0 : 1;
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return static_cast<double>(row[b.size()]) / static_cast<double>(b.size());
}

}  // namespace pagelens::testkit
