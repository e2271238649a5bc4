/*
 * Breaks a comma-separated list into trimmed pieces, then divides one piece at a time into its two
 * sides. Trimming works on views into the caller's text, and split copies each piece it keeps.
 * Cutting trims nothing, so blanks around the equals sign stay in the sides.
 */
#include "rules.h"

#include <utf8proc.h>

#include "messages.h"

namespace fernway {

namespace {

// Unicode's White_Space property: the separators (Zs, Zl, Zp) and the
// controls that act as white space (tab to carriage return, next line).
bool is_white_space(utf8proc_int32_t c) {
  // These belong to the general control category, which the switch below does not accept, so they
  // are matched by value.
  if ((c >= 0x09 && c <= 0x0d) || c == 0x85) return true;
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

std::string_view trim(std::string_view piece) {
  auto bytes = reinterpret_cast<const utf8proc_uint8_t*>(piece.data());
  // piece.size() means no text found yet; for " a b " the loop ends with begin 1 and end 4.
  size_t begin = piece.size();
  size_t end = 0;
  for (size_t at = 0; at < piece.size();) {
    utf8proc_int32_t c = -1;
    auto left = static_cast<utf8proc_ssize_t>(piece.size() - at);
    utf8proc_ssize_t length = utf8proc_iterate(bytes + at, left, &c);
    // A malformed sequence is one byte of ordinary text.
    size_t step = length > 0 ? static_cast<size_t>(length) : 1;
    if (length <= 0 || !is_white_space(c)) {
      if (begin == piece.size()) begin = at;
      end = at + step;
    }
    at += step;
  }
  if (begin >= end) return {};
  return piece.substr(begin, end - begin);
}

}  // namespace

std::vector<std::string> split(std::string_view list) {
  std::vector<std::string> rules;
  while (true) {
    size_t comma = list.find(',');
    std::string_view piece = trim(list.substr(0, comma));
    if (!piece.empty()) rules.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    // After a trailing comma this leaves an empty list, whose one empty piece is dropped before
    // the loop ends.
    list.remove_prefix(comma + 1);
  }
  return rules;
}

bool cut(std::string_view text, std::string_view option, Rule* rule, std::string* error) {
  size_t equals = text.find('=');
  if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size()) {
    *error = malformed_rule(option, text);
    return false;
  }
  rule->listen = std::string(text.substr(0, equals));
  rule->target = std::string(text.substr(equals + 1));
  return true;
}

}  // namespace fernway
