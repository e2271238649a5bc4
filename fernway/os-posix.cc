#include "os.h"

#include <pthread.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace fernway {

namespace {

// strerror_r comes in two shapes: the GNU one returns the text, which may or
// may not be in the buffer; the POSIX one fills the buffer and returns 0.
[[maybe_unused]] const char* text_of(const char* result, const char*) { return result; }
[[maybe_unused]] const char* text_of(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}

void* run(void* arg) {
  auto* task = static_cast<std::function<void()>*>(arg);
  (*task)();
  delete task;
  return nullptr;
}

}  // namespace

std::string os_error(std::string_view operation, int code) {
  // Relay threads fail at the same time as each other: strerror's shared
  // buffer is not to be trusted with that.
  char buffer[256];
  return std::string(operation) + ": " + text_of(strerror_r(code, buffer, sizeof buffer), buffer);
}

bool start_thread(std::function<void()> task, std::string* error) {
  auto* owned = new std::function<void()>(std::move(task));
  pthread_t thread;
  int code = pthread_create(&thread, nullptr, run, owned);
  if (code != 0) {
    delete owned;
    *error = os_error("pthread_create", code);
    return false;
  }
  pthread_detach(thread);
  return true;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace fernway
