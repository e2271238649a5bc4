#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace fernway {

// The few services fernway takes straight from the operating system. POSIX
// only (os-posix.cc).

// The text of errno value `code` after the failed operation's name, as in
// "bind: Address already in use": the form of every system reason fernway
// reports.
std::string os_error(std::string_view operation, int code);

// Runs `task` on a detached thread of its own; threads are never joined or
// pooled. False with the reason in *error ("pthread_create: Resource
// temporarily unavailable") when the system has no thread to give; `task` is
// then dropped without running.
bool start_thread(std::function<void()> task, std::string* error);

// Writes all of `data` to `fd` (standard output or standard error), going on
// after partial writes and interruptions. False when writing failed; there is
// then nowhere left to report it, so callers go on without it.
bool write_all(int fd, std::string_view data);

}  // namespace fernway
