#pragma once

#include <string_view>

// Every byte pagelens shows its host outside the page texts themselves, in one
// place: the messages on standard error and the exit statuses.
namespace pagelens {

inline constexpr std::string_view kUsageMessage =
    "使い方: pagelens <PDF> [--pages 1,3,5] [--max-pages N]\n";
inline constexpr std::string_view kCannotOpenMessage = "PDF を開けません\n";

// A run or a self-check finished.
inline constexpr int kStatusOk = 0;
// No PDF named and no self-check asked for.
inline constexpr int kStatusUsage = 2;
// The named file could not be opened as a PDF.
inline constexpr int kStatusCannotOpen = 3;

// Between two page texts of the plain-text run, and after the last one.
inline constexpr std::string_view kPageSeparator = "\f";
inline constexpr std::string_view kOutputEnd = "\n";

// The environment variable that sets how many pages are read at once.
inline constexpr const char* kJobsVariable = "PAGELENS_JOBS";

// The layout run's page record: its keys, and the whole record written for a
// page that cannot be had or rendered (never with "lines").
inline constexpr std::string_view kAngleKey = "angle";
inline constexpr std::string_view kTextKey = "text";
inline constexpr std::string_view kLinesKey = "lines";
inline constexpr std::string_view kFallbackRecord = R"({"angle":0,"text":""})";

}  // namespace pagelens
