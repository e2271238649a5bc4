#include "stdin_watcher.h"

#include <unistd.h>

#include <cerrno>

#include "messages.h"
#include "os.h"

namespace fernway {

namespace {

void watch() {
  char buffer[4096];
  for (;;) {
    ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got > 0 || (got < 0 && errno == EINTR)) continue;
    // The parent closed our input: it no longer wants us, so go at once,
    // without running destructors that other threads may still depend on.
    _exit(kStatusOk);
  }
}

}  // namespace

bool start_stdin_watcher(std::string* error) {
  std::string reason;
  if (!start_thread(watch, &reason)) {
    *error = watcher_failed(reason);
    return false;
  }
  return true;
}

}  // namespace fernway
