#pragma once

// Every fixed text fernway shows and every exit status, byte for byte, so one
// file holds all a host application can see.

#include <string_view>

namespace fernway {

// Exit statuses.
inline constexpr int kStatusOk = 0;      // standard input ended, or the usage listing was asked for
inline constexpr int kStatusFailed = 1;  // after an "ERROR" line
inline constexpr int kStatusUsage = 2;   // a command-line syntax error

// The one line on standard output.
inline constexpr std::string_view kReady = "READY ";
inline constexpr std::string_view kError = "ERROR ";

// Start-up.
inline constexpr std::string_view kMissingSettings = "-name -control -dir と、-expose か -dial が要る";
inline constexpr std::string_view kJoinFailed = "網に入れない: ";
inline constexpr std::string_view kWatcherFailed = "stdin watcher: pthread_create: ";

// The usage listing; "%s" stands for the program's path as invoked. The entries
// follow the names in alphabetical order, a text option on two lines, -v on one.
inline constexpr std::string_view kUsageHead = "Usage of ";
inline constexpr std::string_view kUsageBody =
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

// Command-line syntax errors, in the pieces the parser puts around the
// option's name or the argument.
inline constexpr std::string_view kNotDefined = "flag provided but not defined: -";
inline constexpr std::string_view kBadSyntax = "bad flag syntax: ";
inline constexpr std::string_view kNeedsArgument = "flag needs an argument: -";
inline constexpr std::string_view kInvalidBoolean = "invalid boolean value ";  // %q for -%s: %v
inline constexpr std::string_view kInvalidBooleanFor = " for -";
inline constexpr std::string_view kInvalidBooleanReason = ": parse error";

// Forwarding rules.
inline constexpr std::string_view kExposeOption = "-expose";
inline constexpr std::string_view kDialOption = "-dial";
inline constexpr std::string_view kMalformedRule = " の書き方が違う: ";
inline constexpr std::string_view kMeshListenFailed = "網の :";
inline constexpr std::string_view kLocalListenFailed = "手元の ";
inline constexpr std::string_view kCannotListen = " で待てない: ";
inline constexpr std::string_view kAcceptEnded = "受け付け終了: ";
inline constexpr std::string_view kConnectFailed = "中継先につながらない: ";

}  // namespace fernway
