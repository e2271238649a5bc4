#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fernway {

// The settings of the command line, never changed after parsing.
struct Options {
  std::string name;
  std::string control;
  std::string dir;
  std::string expose;
  std::string dial;
  bool verbose = false;
};

enum class ParseOutcome {
  kRun,    // *options holds the settings
  kHelp,   // -h, -help, --h or --help: show the usage listing, status 0
  kError,  // a syntax error: show *error, then the usage listing, status 2
};

// Parses the arguments after the program's name: one or two dashes, the value
// joined by "=" or as the next argument, -v alone or -v=WORD, the last value
// winning. Parsing stops at the first plain argument (or a lone "-") and after
// "--"; what follows is ignored. *options is complete only for kRun; *error
// is set only for kError, to the error line without its line feed.
ParseOutcome parse_options(const std::vector<std::string>& args, Options* options,
                           std::string* error);

// `text` in double quotes with Go's escapes: printable characters as they are,
// \a \b \f \n \r \t \v \\ \", other control and invisible characters as \xHH,
// \uHHHH or \UHHHHHHHH, and each byte that is not part of valid UTF-8 as \xHH.
std::string quote(std::string_view text);

}  // namespace fernway
