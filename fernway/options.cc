/*
 * Parses the command line as Go's flag package does and quotes refused values as Go would.
 * parse_options walks the arguments once, finds each name in kFlags and stores the value through
 * the member pointer there; -v has none and goes through parse_bool instead. A word parse_bool
 * refuses is shown by quote, which takes the text apart with decode, one character at a time, and
 * copies or escapes each.
 */
#include "options.h"

#include <utf8proc.h>

#include <array>
#include <cstdint>

#include "messages.h"

namespace fernway {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Decodes one character the way Go does: a byte that does not start a valid,
// shortest, non-surrogate sequence of at most U+10FFFF is one invalid byte.
// Returns the width, and the code point in *rune or -1 for an invalid byte.
size_t decode(std::string_view text, int32_t* rune) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b0 = byte(0);
  *rune = -1;
  if (b0 < 0x80) {
    *rune = b0;
    return 1;
  }
  size_t width;
  // The range allowed for the second byte. It is narrower after four lead bytes: E0 and F0 would
  // otherwise admit overlong forms, ED surrogates, and F4 values beyond U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    width = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    width = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    width = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  // For a sequence cut short or broken, only its first byte is given up; the caller goes on at the
  // next one. E3 81 at the end of the text thus counts as two invalid bytes.
  if (text.size() < width) return 1;
  if (byte(1) < low || byte(1) > high) return 1;
  for (size_t i = 2; i < width; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 1;
  }
  // The mask keeps the lead byte's payload: 1F, 0F or 07 for widths 2, 3 and 4. E3 81 82 gives 3,
  // then C1, then 3042.
  int32_t r = b0 & (0x7F >> width);
  for (size_t i = 1; i < width; ++i) r = (r << 6) | (byte(i) & 0x3F);
  *rune = r;
  return width;
}

// Letters, marks, numbers, punctuation, symbols and the ASCII space.
bool printable(int32_t rune) {
  if (rune == ' ') return true;
  switch (utf8proc_category(rune)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    // Controls, format characters, private use, unassigned code points and spaces other than
    // ASCII's end up here and get escaped.
    default:
      return false;
  }
}

void append_hex(std::string* out, char escape, uint32_t value, int digits) {
  *out += '\\';
  *out += escape;
  // Highest digit first, with leading zeros: A0 in 4 digits is written as 00a0.
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) *out += kHex[(value >> shift) & 0xF];
}

struct Flag {
  std::string_view name;
  std::string Options::*text;  // null for -v
};

constexpr std::array<Flag, 6> kFlags{{
    {"control", &Options::control},
    {"dial", &Options::dial},
    {"dir", &Options::dir},
    {"expose", &Options::expose},
    {"name", &Options::name},
    {"v", nullptr},
}};

// Only these exact spellings count, so "tRUE" is refused. *value is left alone on failure.
bool parse_bool(std::string_view word, bool* value) {
  for (std::string_view on : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (word == on) {
      *value = true;
      return true;
    }
  }
  for (std::string_view off : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (word == off) {
      *value = false;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string quote(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    int32_t rune;
    size_t width = decode(text, &rune);
    // Tested first because rune is -1 here and the byte itself must be shown. The width is 1, so
    // the loop still moves on.
    if (rune < 0) {
      append_hex(&out, 'x', static_cast<unsigned char>(text[0]), 2);
    } else if (rune == '"' || rune == '\\') {
      out += '\\';
      out += static_cast<char>(rune);
    } else if (printable(rune)) {
      out.append(text.substr(0, width));
    } else {
      switch (rune) {
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\v':
          out += "\\v";
          break;
        default:
          if (rune < ' ' || rune == 0x7F) {
            append_hex(&out, 'x', static_cast<uint32_t>(rune), 2);
          } else if (rune < 0x10000) {
            append_hex(&out, 'u', static_cast<uint32_t>(rune), 4);
          } else {
            append_hex(&out, 'U', static_cast<uint32_t>(rune), 8);
          }
      }
    }
    text.remove_prefix(width);
  }
  out += '"';
  return out;
}

ParseOutcome parse_options(const std::vector<std::string>& args, Options* options,
                           std::string* error) {
  *options = Options();
  for (size_t i = 0; i < args.size();) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') break;
    size_t dashes = 1;
    if (arg[1] == '-') {
      dashes = 2;
      if (arg.size() == 2) break;  // "--" ends the options and is consumed
    }
    std::string_view name = std::string_view(arg).substr(dashes);
    // Catches a third dash and a missing name, as in "---name" or "-=x". It also guarantees that
    // name[0] exists and is no "=".
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      *error = bad_flag_syntax(arg);
      return ParseOutcome::kError;
    }
    // From here on, i is the argument after the option, where a separate value would be.
    ++i;
    bool has_value = false;
    std::string_view value;
    // The first "=" splits, so "-expose=a=b=c" has the value "a=b=c". The value is taken before
    // name is shortened.
    if (size_t equals = name.find('=', 1); equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      has_value = true;
    }
    const Flag* flag = nullptr;
    for (const Flag& candidate : kFlags) {
      if (candidate.name == name) flag = &candidate;
    }
    if (flag == nullptr) {
      // Looked at after the split and only for names not in the table, so "-h=1" asks for help
      // too.
      if (name == "h" || name == "help") return ParseOutcome::kHelp;
      *error = flag_not_defined(name);
      return ParseOutcome::kError;
    }
    // -v never takes the next argument: in "-v false -name a" it is switched on, and parsing then
    // stops at "false".
    if (flag->text == nullptr) {
      if (!has_value) {
        options->verbose = true;
      } else if (!parse_bool(value, &options->verbose)) {
        *error = invalid_boolean(quote(value), name);
        return ParseOutcome::kError;
      }
      continue;
    }
    if (!has_value) {
      if (i == args.size()) {
        *error = flag_needs_argument(name);
        return ParseOutcome::kError;
      }
      // Taken whatever it looks like: "-name -dir" sets the name to "-dir".
      value = args[i++];
    }
    options->*flag->text = std::string(value);
  }
  return ParseOutcome::kRun;
}

}  // namespace fernway
