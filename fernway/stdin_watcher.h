#pragma once

#include <string>

namespace fernway {

// Starts a thread that reads standard input until its end or a read error,
// throws the data away and then ends the process at once with status 0,
// writing nothing and cleaning nothing up. False with the reason in *error when
// the thread could not be started. POSIX only (stdin_watcher-posix.cc).
bool start_stdin_watcher(std::string* error);

}  // namespace fernway
