#include "logger.h"

#include <time.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "os.h"

namespace fernway {

namespace {

std::mutex& log_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::string log_entry(std::string_view message, const struct tm& local) {
  char stamp[32];
  size_t size = strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  std::string entry(stamp, size);
  entry += message;
  if (entry.empty() || entry.back() != '\n') entry += '\n';
  return entry;
}

void log_line(std::string_view message) {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  std::string entry = log_entry(message, local);
  // The lock keeps one entry's write whole even when standard error is a pipe
  // that takes it in pieces.
  std::lock_guard<std::mutex> lock(log_mutex());
  write_all(STDERR_FILENO, entry);  // a failure has nowhere left to be reported
}

}  // namespace fernway
