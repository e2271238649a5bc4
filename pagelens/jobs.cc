#include "jobs.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace pagelens {

int64_t jobsAsked(int64_t cpus, const char* variable) {
  if (variable != nullptr) {
    const std::string_view text(variable);
    // from_chars alone would take a leading minus sign; signs, spaces and
    // anything else that is not a plain count leave the variable ignored.
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
    int64_t value = 0;
    if (digits) {
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (error == std::errc() && end == text.data() + text.size() && value > 0) return value;
    }
  }
  return std::max<int64_t>(1, cpus);
}

int64_t jobsFor(int64_t asked, int64_t tasks) {
  return std::max<int64_t>(1, std::min(asked, tasks));
}

}  // namespace pagelens
