#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fernway {

// One forwarding rule: the listening side (left of the first "=") and the
// target (everything right of it), used exactly as cut.
struct Rule {
  std::string listen;
  std::string target;
};

// The rules of a comma-separated rule list in the order written, each piece
// trimmed of ASCII and Unicode white space; pieces left empty are dropped, so
// an empty list yields no rules. Bytes that are not valid UTF-8 count as text.
std::vector<std::string> split(std::string_view list);

// Cuts one rule (as trimmed by split) at its first "=". True with the sides in
// *rule; false when there is no "=" or either side is empty, with the message
// naming `option` in *error.
bool cut(std::string_view text, std::string_view option, Rule* rule, std::string* error);

}  // namespace fernway
