/*
 * Turns the command line into settings, and those into the one action main carries out.
 * parseArguments walks the arguments once and hands option values to the two number parsers, then
 * decide ranks what was given. Nothing here prints or exits, and a bad number is dropped without a
 * report.
 */
#include "options.h"

#include <charconv>

#include "scoring.h"

namespace pagelens {

std::optional<int64_t> parseInteger(std::string_view text) {
  // from_chars takes a "-" but not a "+", so a "+" is dropped first and a
  // sign after it ("+-1", "++1") refused here.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
  }
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
  // Both tests are needed: "1e3" converts to 1 without an error and is refused only because stop
  // falls short of end, while a number too large shows in error.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::vector<int64_t> parseIntegerList(std::string_view text) {
  std::vector<int64_t> values;
  while (true) {
    const std::size_t comma = text.find(',');
    // Without a further comma the substring runs to the end, so the last piece is parsed before
    // the loop stops.
    if (const auto value = parseInteger(text.substr(0, comma))) values.push_back(*value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return values;
}

Settings parseArguments(std::span<const std::string> arguments) {
  Settings settings;
  auto it = arguments.begin();
  // A value is the next argument whatever it looks like, never an option itself.
  const auto takeValue = [&]() -> std::string_view {
    if (it == arguments.end()) return {};
    return *it++;
  };
  while (it != arguments.end()) {
    const std::string& argument = *it++;
    if (argument == "--max-pages") {
      // A refused value keeps the number set before, while a list option replaces its earlier list
      // even with an empty one.
      if (const auto value = parseInteger(takeValue())) settings.maxPages = *value;
    } else if (argument == "--pick-check") {
      settings.pickCheck = parseIntegerList(takeValue());
    } else if (argument == "--angle-check") {
      settings.angleCheck = parseIntegerList(takeValue());
    } else if (argument == "--layout") {
      settings.layout = true;
    } else if (argument == "--boxes") {
      settings.boxes = true;
    } else if (argument == "--pages") {
      settings.only = parseIntegerList(takeValue());
    } else if (settings.path.empty()) {
      // An empty argument leaves path empty, so the next candidate can still fill it.
      settings.path = argument;
    }
  }
  return settings;
}

Decision decide(const Settings& settings) {
  if (settings.path.empty() && !settings.pickCheck && !settings.angleCheck) {
    return {Action::usage, {}};
  }
  if (settings.angleCheck) {
    return {Action::angleCheck, std::to_string(angleOf(*settings.angleCheck)) + "\n"};
  }
  if (settings.pickCheck) {
    return {Action::pickCheck, std::to_string(pick(*settings.pickCheck)) + "\n"};
  }
  return {Action::run, {}};
}

}  // namespace pagelens
