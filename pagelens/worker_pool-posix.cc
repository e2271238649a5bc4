#include "worker_pool.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace pagelens {
namespace {

using Clock = std::chrono::steady_clock;

// A task on the wire: slot, page, orientation. A reading: whether the page was
// drawn, the length of the text, the text.
constexpr std::size_t kTaskBytes = 8 + 8 + 4;
constexpr std::size_t kReplyHeaderBytes = 1 + 8;

struct Worker {
  pid_t pid = -1;
  int fd = -1;
  std::optional<Task> task;
  Clock::time_point due;
  std::string reply;
};

// Sockets rather than pipes: MSG_NOSIGNAL lets a write to a dead worker fail
// instead of raising SIGPIPE, which the caller may not ignore.
bool sendAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool receiveAll(int fd, char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, bytes, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void encode(const Task& task, char* bytes) {
  const uint64_t slot = task.slot;
  const auto orientation = static_cast<uint32_t>(task.orientation);
  std::memcpy(bytes, &slot, 8);
  std::memcpy(bytes + 8, &task.page, 8);
  std::memcpy(bytes + 16, &orientation, 4);
}

Task decode(const char* bytes) {
  uint64_t slot = 0;
  uint32_t orientation = 0;
  Task task;
  std::memcpy(&slot, bytes, 8);
  std::memcpy(&task.page, bytes + 8, 8);
  std::memcpy(&orientation, bytes + 16, 4);
  task.slot = static_cast<std::size_t>(slot);
  task.orientation = static_cast<Orientation>(orientation);
  return task;
}

[[noreturn]] void serve(int fd, pid_t parent, const Work& work) {
  // Should the coordinator die, killed or not, we go with it; and if it died
  // before that was set, we go now.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(0);
  for (;;) {
    char request[kTaskBytes];
    // The coordinator closes our socket when the run is over.
    if (!receiveAll(fd, request, sizeof request)) ::_exit(0);
    Reading reading;
    try {
      reading = work(decode(request));
    } catch (...) {
      ::_exit(1);
    }
    char header[kReplyHeaderBytes];
    header[0] = reading.drawn ? 1 : 0;
    const uint64_t length = reading.text.size();
    std::memcpy(header + 1, &length, 8);
    if (!sendAll(fd, header, sizeof header) ||
        !sendAll(fd, reading.text.data(), reading.text.size())) {
      ::_exit(0);
    }
  }
  // No exit handlers and no stdio flushing: they, and any output still
  // buffered, belong to the coordinator.
}

class Pool {
 public:
  Pool(TaskSource& source, const Work& work, int64_t workers, std::chrono::milliseconds deadline)
      : source_(source),
        work_(work),
        workers_(static_cast<std::size_t>(std::max<int64_t>(1, workers))),
        deadline_(deadline) {}
  ~Pool() {
    for (Worker& worker : workers_) retire(worker);
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  void run() {
    while (!source_.finished()) {
      handOut();
      if (std::none_of(workers_.begin(), workers_.end(), [](const Worker& w) { return w.task; })) {
        // Nothing runs and nothing can start: the source is done with us.
        return;
      }
      wait();
    }
  }

 private:
  bool spawn(Worker& worker) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return false;
    }
    if (pid == 0) {
      // The other workers' sockets stay with the coordinator alone, or a
      // worker's death would not show as the end of its socket.
      ::close(fds[0]);
      for (const Worker& other : workers_) {
        if (other.fd >= 0) ::close(other.fd);
      }
      serve(fds[1], parent, work_);
    }
    ::close(fds[1]);
    worker.pid = pid;
    worker.fd = fds[0];
    return true;
  }

  // Ends the worker; one still busy is killed, an idle one sees its socket
  // close and exits.
  void retire(Worker& worker) {
    if (worker.pid < 0) return;
    if (worker.task) ::kill(worker.pid, SIGKILL);
    ::close(worker.fd);
    int status = 0;
    while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    worker = Worker();
  }

  // A fresh worker if need be; false when none can be had.
  bool send(Worker& worker, const Task& task) {
    char request[kTaskBytes];
    encode(task, request);
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (worker.pid < 0 && !spawn(worker)) return false;
      if (sendAll(worker.fd, request, sizeof request)) return true;
      retire(worker);
    }
    return false;
  }

  void handOut() {
    for (Worker& worker : workers_) {
      if (worker.task) continue;
      const std::optional<Task> task = source_.next();
      if (!task) return;
      if (!send(worker, *task)) {
        // Without a process to spare, the reading is done here, unguarded,
        // as it would be with no workers at all.
        source_.done(*task, work_(*task));
        continue;
      }
      worker.task = task;
      worker.due = Clock::now() + deadline_;
      worker.reply.clear();
    }
  }

  void fail(Worker& worker) {
    const Task task = *worker.task;
    retire(worker);
    source_.done(task, std::nullopt);
  }

  // True when the reply is whole; false on the end of the socket or a reply
  // longer than announced.
  std::optional<bool> collect(Worker& worker) {
    for (;;) {
      char buffer[65536];
      const ssize_t n = ::recv(worker.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n <= 0) return std::nullopt;
      worker.reply.append(buffer, static_cast<std::size_t>(n));
    }
    if (worker.reply.size() < kReplyHeaderBytes) return false;
    uint64_t length = 0;
    std::memcpy(&length, worker.reply.data() + 1, 8);
    const std::size_t whole = worker.reply.size() - kReplyHeaderBytes;
    if (whole > length) return std::nullopt;
    return whole == length;
  }

  void wait() {
    std::vector<pollfd> fds;
    std::vector<Worker*> busy;
    Clock::time_point due = Clock::time_point::max();
    for (Worker& worker : workers_) {
      if (!worker.task) continue;
      fds.push_back({worker.fd, POLLIN, 0});
      busy.push_back(&worker);
      due = std::min(due, worker.due);
    }
    const auto left = std::max(Clock::duration::zero(), due - Clock::now());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
    if (::ppoll(fds.data(), fds.size(), &timeout, nullptr) < 0 && errno != EINTR) return;

    for (std::size_t i = 0; i < busy.size(); ++i) {
      Worker& worker = *busy[i];
      if (fds[i].revents != 0) {
        const std::optional<bool> whole = collect(worker);
        if (!whole) {
          fail(worker);
          continue;
        }
        if (*whole) {
          const Task task = *worker.task;
          Reading reading;
          reading.drawn = worker.reply[0] != 0;
          reading.text = worker.reply.substr(kReplyHeaderBytes);
          worker.task.reset();
          worker.reply.clear();
          source_.done(task, std::move(reading));
          continue;
        }
      }
      if (Clock::now() >= worker.due) fail(worker);
    }
    // A reading another one made pointless only keeps a CPU from useful work.
    for (Worker& worker : workers_) {
      if (worker.task && !source_.wanted(*worker.task)) retire(worker);
    }
  }

  TaskSource& source_;
  const Work& work_;
  std::vector<Worker> workers_;
  std::chrono::milliseconds deadline_;
};

}  // namespace

int64_t availableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

void runInWorkers(TaskSource& source, const Work& work, int64_t workers,
                  std::chrono::milliseconds deadline) {
  Pool pool(source, work, workers, deadline);
  pool.run();
}

}  // namespace pagelens
