#include "relay.h"

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "logger.h"
#include "messages.h"
#include "os.h"

namespace fernway {

bool start_accepting(std::unique_ptr<Listener> listener, std::shared_ptr<Connector> connector,
                     std::string* error) {
  // Kept, never destroyed: a listener stays open until the process ends,
  // whether or not its accept loop is still running.
  static std::mutex kept_mutex;
  static auto* kept = new std::vector<std::unique_ptr<Listener>>;
  Listener* open = listener.get();
  {
    std::lock_guard lock(kept_mutex);
    kept->push_back(std::move(listener));
  }
  return start_thread([open, connector] { accept(*open, connector); }, error);
}

void accept(Listener& listener, const std::shared_ptr<Connector>& connector) {
  std::string error;
  int fd = -1;
  while (listener.accept(&fd, &error)) {
    std::string start_error;
    if (!start_thread([fd, connector] { relay(fd, *connector); }, &start_error)) {
      log_line(relay_not_started(start_error));
      stream_close(fd);
    }
  }
  log_line(accept_ended(error));
}

namespace {

constexpr size_t kCopyBufferSize = size_t{32} * 1024;

// A relay's completion signal, with room for both copies' posts so that
// neither ever waits on posting. Shared by the connection thread and both copy
// threads, so it lives as long as the last of them.
struct Completion {
  void post() {
    std::lock_guard lock(mutex);
    ++posts;
    posted.notify_one();
  }

  void wait_for(int count) {
    std::unique_lock lock(mutex);
    posted.wait(lock, [&] { return posts >= count; });
  }

  std::mutex mutex;
  std::condition_variable posted;
  int posts = 0;
};

void copy(int from, int to) {
  char buffer[kCopyBufferSize];
  // A POSIX read returns either bytes or an error, never both, so every byte
  // read is written before the copy can end.
  while (true) {
    long n = stream_read(from, buffer, sizeof buffer);
    if (n <= 0 || !stream_write(to, buffer, static_cast<size_t>(n))) return;
  }
}

void start_copy(const std::shared_ptr<Completion>& done, int from, int to) {
  std::string error;
  bool started = start_thread(
      [done, from, to] {
        copy(from, to);
        done->post();
      },
      &error);
  // A copy that cannot run counts as one that ended: the relay closes down.
  if (!started) {
    log_line(relay_not_started(error));
    done->post();
  }
}

}  // namespace

void relay(int accepted, Connector& connector) {
  std::string error;
  int target = -1;
  if (!connector.connect(&target, &error)) {
    log_line(connect_failed(error));
    stream_close(accepted);
    return;
  }
  auto done = std::make_shared<Completion>();
  start_copy(done, accepted, target);
  start_copy(done, target, accepted);
  done->wait_for(1);
  // A close alone wakes no thread blocked on the descriptor, and a copy still
  // running on a closed number could touch whatever connection reuses it next.
  // Shutting both down makes the other copy fail at once; only after it has
  // ended are the descriptors closed.
  stream_shutdown(target);
  stream_shutdown(accepted);
  done->wait_for(2);
  stream_close(target);
  stream_close(accepted);
}

}  // namespace fernway
