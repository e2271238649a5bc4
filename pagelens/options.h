#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The command line of pagelens: arguments into settings, and settings into the
// one thing the process does.
namespace pagelens {

struct Settings {
  std::string path;
  int64_t maxPages = 300;
  // Absent and empty differ: an option whose value held no usable number
  // leaves an empty list, which still counts as given.
  std::optional<std::vector<int64_t>> only;
  std::optional<std::vector<int64_t>> pickCheck;
  std::optional<std::vector<int64_t>> angleCheck;
  bool layout = false;
  bool boxes = false;
};

// An optional "+" or "-", then one or more ASCII digits, nothing else, inside
// the signed 64-bit range. None otherwise.
std::optional<int64_t> parseInteger(std::string_view text);

// The pieces of `text` between commas that are integers, in order; empty and
// other pieces are dropped without a message.
std::vector<int64_t> parseIntegerList(std::string_view text);

// The arguments after the program's own name, into settings. Never fails:
// unknown arguments are path candidates (the first one wins), a value that is
// not an integer is dropped, a missing last value reads as the empty text.
Settings parseArguments(std::span<const std::string> arguments);

enum class Action {
  usage,       // print the usage line, status 2
  angleCheck,  // print `output`, status 0
  pickCheck,   // print `output`, status 0
  run,         // open `path`, then the plain-text or the layout run
};

struct Decision {
  Action action = Action::usage;
  // What goes to standard output for a self-check, with its "\n".
  std::string output;
};

// What the process does with these settings. The self-checks never need the
// PDF, so they are answered here without touching `path`.
Decision decide(const Settings& settings);

}  // namespace pagelens
