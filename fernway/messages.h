#pragma once

// Every fixed text fernway shows and every exit status, byte for byte, so one
// file holds all a host application can see. A message that carries a value
// is one function that returns it whole; the reasons it takes come from the
// system or the mesh library.

#include <string>
#include <string_view>

namespace fernway {

// Exit statuses.
inline constexpr int kStatusOk = 0;      // standard input ended, or the usage listing was asked for
inline constexpr int kStatusFailed = 1;  // after an "ERROR" line
inline constexpr int kStatusUsage = 2;   // a command-line syntax error

// The one line on standard output.

inline std::string ready_line(std::string_view address) {
  return "READY " + std::string(address) + "\n";
}

inline std::string error_line(std::string_view message) {
  return "ERROR " + std::string(message) + "\n";
}

// Start-up.

inline constexpr std::string_view kMissingSettings =
    "-name -control -dir と、-expose か -dial が要る";

// `reason` as start_thread gives it: "pthread_create: " and the system's text.
inline std::string watcher_failed(std::string_view reason) {
  return "stdin watcher: " + std::string(reason);
}

inline std::string join_failed(std::string_view reason) {
  return "網に入れない: " + std::string(reason);
}

// The usage listing for the program invoked as `program`. The entries follow
// the names in alphabetical order, a text option on two lines, -v on one.
inline std::string usage(std::string_view program) {
  return "Usage of " + std::string(program) +
         ":\n"
         "  -control string\n"
         "    \tHeadscale の住所\n"
         "  -dial string\n"
         "    \t手元の待ち受け=網の相手（カンマ区切り）例 127.0.0.1:8618=office:8610\n"
         "  -dir string\n"
         "    \t鍵と状態の置き場\n"
         "  -expose string\n"
         "    \t網のポート=この PC の中継先（カンマ区切り）例 8610=127.0.0.1:8619\n"
         "  -name string\n"
         "    \t網の中の名前\n"
         "  -v\ttsnet の詳しいログ\n";
}

// Command-line syntax errors. `name` is the option's name without its dashes,
// `arg` the argument as given.

inline std::string flag_not_defined(std::string_view name) {
  return "flag provided but not defined: -" + std::string(name);
}

inline std::string bad_flag_syntax(std::string_view arg) {
  return "bad flag syntax: " + std::string(arg);
}

inline std::string flag_needs_argument(std::string_view name) {
  return "flag needs an argument: -" + std::string(name);
}

// `quoted` is the value as quote() gives it.
inline std::string invalid_boolean(std::string_view quoted, std::string_view name) {
  return "invalid boolean value " + std::string(quoted) + " for -" + std::string(name) +
         ": parse error";
}

// Forwarding rules: the "ERROR" lines of their set-up.

inline constexpr std::string_view kExposeOption = "-expose";
inline constexpr std::string_view kDialOption = "-dial";

// `option` is kExposeOption or kDialOption, `rule` the rule as split gave it.
inline std::string malformed_rule(std::string_view option, std::string_view rule) {
  return std::string(option) + " の書き方が違う: " + std::string(rule);
}

inline std::string mesh_listen_failed(std::string_view port, std::string_view reason) {
  return "網の :" + std::string(port) + " で待てない: " + std::string(reason);
}

inline std::string local_listen_failed(std::string_view address, std::string_view reason) {
  return "手元の " + std::string(address) + " で待てない: " + std::string(reason);
}

// Forwarding: the log lines of the accept and connection threads.

inline std::string accept_ended(std::string_view reason) {
  return "受け付け終了: " + std::string(reason);
}

inline std::string connect_failed(std::string_view reason) {
  return "中継先につながらない: " + std::string(reason);
}

// No thread for a connection or one of its copies; `reason` as start_thread
// gives it.
inline std::string relay_not_started(std::string_view reason) {
  return "中継を始められない: " + std::string(reason);
}

}  // namespace fernway
