#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace fernway {

// Writes "YYYY/MM/DD HH:MM:SS " (local time), the message and a line feed if it
// lacks one to standard error, as one write under a lock, so entries from
// different threads (the Go side's included) never interleave.
void log_line(std::string_view message);

// The entry log_line writes for `message` at the local time `local`.
std::string log_entry(std::string_view message, const std::tm& local);

}  // namespace fernway
