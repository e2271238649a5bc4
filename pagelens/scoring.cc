#include "scoring.h"

#include <utf8proc.h>

#include <array>

namespace pagelens {
namespace {

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return byte >= low && byte <= high;
}

// Reads one scalar at the front of `text`. Returns the bytes it takes and sets
// `scalar`, or -1 when the front is ill-formed; then `length` is the maximal
// subpart to replace by one U+FFFD, so a lone bad byte never swallows the good
// bytes after it.
struct Decoded {
  int length;
  int32_t scalar;  // -1 for an ill-formed sequence
};

Decoded decodeOne(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, lead};

  int needed = 0;
  unsigned char firstLow = 0x80;
  unsigned char firstHigh = 0xBF;
  int32_t scalar = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
    scalar = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    scalar = lead & 0x0F;
    if (lead == 0xE0) firstLow = 0xA0;   // no overlong forms
    if (lead == 0xED) firstHigh = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    scalar = lead & 0x07;
    if (lead == 0xF0) firstLow = 0x90;   // no overlong forms
    if (lead == 0xF4) firstHigh = 0x8F;  // nothing past U+10FFFF
  } else {
    return {1, -1};
  }

  int taken = 1;
  for (int i = 1; i <= needed; ++i) {
    if (static_cast<std::size_t>(i) >= text.size()) return {taken, -1};
    const bool ok = i == 1 ? isContinuation(byte(i), firstLow, firstHigh) : isContinuation(byte(i));
    if (!ok) return {taken, -1};
    scalar = (scalar << 6) | (byte(i) & 0x3F);
    ++taken;
  }
  return {taken, scalar};
}

bool isSpaceOrBreak(int32_t scalar) {
  if ((scalar >= 0x09 && scalar <= 0x0D) || scalar == 0x85) return true;
  switch (utf8proc_category(scalar)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::u32string countedScalars(std::string_view text) {
  std::u32string kept;
  while (!text.empty()) {
    const Decoded decoded = decodeOne(text);
    // An ill-formed sequence stands for U+FFFD, which always counts.
    if (decoded.scalar < 0) {
      kept.push_back(U'\uFFFD');
    } else if (!isSpaceOrBreak(decoded.scalar)) {
      kept.push_back(static_cast<char32_t>(decoded.scalar));
    }
    text.remove_prefix(static_cast<std::size_t>(decoded.length));
  }
  return kept;
}

int64_t count(std::string_view text) { return static_cast<int64_t>(countedScalars(text).size()); }

std::size_t pick(std::span<const int64_t> values) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < values.size(); ++i) {
    if (values[i] > values[best]) best = i;
  }
  return best;
}

int64_t angleOf(std::span<const int64_t> votes) {
  static constexpr std::array<int64_t, 4> kAngles = {0, 270, 180, 90};
  std::array<int64_t, 4> four{};
  for (std::size_t i = 0; i < four.size() && i < votes.size(); ++i) four[i] = votes[i];
  return kAngles[pick(four)];
}

}  // namespace pagelens
