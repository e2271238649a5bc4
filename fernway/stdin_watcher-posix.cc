#include "stdin_watcher.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "messages.h"

namespace fernway {

namespace {

void* watch(void*) {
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
  pthread_t thread;
  int failed = pthread_create(&thread, nullptr, watch, nullptr);
  if (failed != 0) {
    *error = std::string(kWatcherFailed) + std::strerror(failed);
    return false;
  }
  pthread_detach(thread);
  return true;
}

}  // namespace fernway
