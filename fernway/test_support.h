#pragma once

// What fernway's tests share: loopback clients and services with the reads
// and writes they need, scoped temporary directories, the built program run as
// a child process under the test's control, and a real Headscale on loopback.
// Everything cleans up in its destructor, also after a failed assertion. Test
// code only; it may use gtest's ADD_FAILURE. It goes to the system directly,
// never through the code under test.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace fernway::testing {

// The fernway built beside the tests.
inline std::string program_path() { return FERNWAY_PROGRAM; }

// A loopback TCP port that nothing listens on right now.
inline int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ADD_FAILURE() << "free port: " << strerror(errno);
  }
  close(fd);
  return ntohs(address.sin_port);
}

// The address of loopback TCP port `port`, as fernway's rules write it.
inline std::string loopback(int port) { return "127.0.0.1:" + std::to_string(port); }

// Sends all of `bytes`; false when the stream failed first. Never raises
// SIGPIPE.
inline bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Reads `size` bytes; fewer when the stream ends or fails first.
inline std::string read_exactly(int fd, size_t size) {
  std::string all;
  char buffer[65536];
  while (all.size() < size) {
    ssize_t n = read(fd, buffer, std::min(sizeof buffer, size - all.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(buffer, static_cast<size_t>(n));
  }
  return all;
}

// Everything until the stream ends or fails.
inline std::string read_all(int fd) {
  std::string all;
  char buffer[65536];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return all;
    all.append(buffer, static_cast<size_t>(n));
  }
}

// A client connection to loopback port `port`, or -1 (and a test failure)
// when nothing answers there. A read or write that waits a minute fails, so
// that a relay that never ends fails its test instead of hanging it.
inline int connect_to(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ADD_FAILURE() << "connect to " << loopback(port) << ": " << strerror(errno);
    close(fd);
    return -1;
  }
  timeval limit{60, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  return fd;
}

// Serves a connection by echoing what it reads in capitals, until the
// stream ends.
inline void shout(int fd) {
  char buffer[256];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < n; ++i) buffer[i] = static_cast<char>(toupper(buffer[i]));
    if (!send_all(fd, std::string_view(buffer, static_cast<size_t>(n)))) return;
  }
}

// A TCP service on a loopback port of its own: each connection gets a thread
// running `serve` and is closed after it. The destructor stops accepting, ends
// the connections still open and waits for their threads.
class Service {
 public:
  explicit Service(std::function<void(int)> serve) : serve_(std::move(serve)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, SOMAXCONN) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "service: " << strerror(errno);
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { run(); });
  }
  ~Service() {
    shutdown(listener_, SHUT_RDWR);  // wakes the blocked accept
    acceptor_.join();
    close(listener_);
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int fd : open_) shutdown(fd, SHUT_RDWR);
      threads = std::move(threads_);
    }
    for (std::thread& thread : threads) thread.join();
  }
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  int port() const { return port_; }

 private:
  void run() {
    while (true) {
      int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0 && (errno == EINTR || errno == ECONNABORTED)) continue;
      if (fd < 0) return;
      std::lock_guard<std::mutex> lock(mutex_);
      open_.push_back(fd);
      threads_.emplace_back([this, fd] {
        serve_(fd);
        std::lock_guard<std::mutex> lock(mutex_);
        open_.erase(std::find(open_.begin(), open_.end(), fd));
        close(fd);
      });
    }
  }

  std::function<void(int)> serve_;
  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<int> open_;
  std::vector<std::thread> threads_;
};

// A fresh, empty directory, removed with everything in it when this goes.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fernway-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << strerror(errno);
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // A path inside the directory (nothing is created).
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Environment changes for a child: a value sets the variable, none removes it.
// Everything else is inherited from the test process.
using Env = std::map<std::string, std::optional<std::string>>;

// A child process whose standard input is a pipe the test holds, and whose
// standard output and standard error are collected as they come. The
// destructor kills the child (SIGKILL) if it still runs and reaps it.
class Process {
 public:
  // Starts `path` with argv[0] = `path` and then `args`. With `stdin_open`
  // false the child's standard input is at its end from the start.
  Process(const std::string& path, const std::vector<std::string>& args, const Env& env = {},
          bool stdin_open = true) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << strerror(errno);
      return;
    }
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      if (env.count(entry.substr(0, entry.find('='))) == 0) environment.push_back(entry);
    }
    for (const auto& [name, value] : env) {
      if (value) environment.push_back(name + "=" + *value);
    }
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      execve(path.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    stdin_ = in[1];
    if (pid_ < 0) {
      ADD_FAILURE() << "fork: " << strerror(errno);
      close(out[0]);
      close(err[0]);
      close_stdin();
      return;
    }
    if (!stdin_open) close_stdin();
    reader_ = std::thread([this, o = out[0], e = err[0]] { collect(o, e); });
  }

  ~Process() {
    close_stdin();
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      wait(std::chrono::seconds(10));
    }
    if (reader_.joinable()) reader_.join();
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }

  // Ends the child's standard input.
  void close_stdin() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
  }

  // The first line on standard output, line feed included, once it is whole;
  // none when the limit passes or standard output ends first.
  std::optional<std::string> read_line(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return out_.find('\n') != std::string::npos || done_; });
    size_t end = out_.find('\n');
    if (end == std::string::npos) return std::nullopt;
    return out_.substr(0, end + 1);
  }

  // Waits for the child to end: its exit status, 128 + the signal that ended
  // it, or none when it still runs after `limit`. Standard output and standard
  // error are then complete.
  std::optional<int> wait(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!status_ && pid_ > 0) {
      int raw;
      pid_t got = waitpid(pid_, &raw, WNOHANG);
      if (got == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        break;
      }
      if (got < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (reader_.joinable()) reader_.join();
    return status_;
  }

  void kill(int signal = SIGKILL) {
    if (pid_ > 0 && !status_) ::kill(pid_, signal);
  }

  // Everything collected so far.
  std::string out() {
    std::lock_guard<std::mutex> lock(mutex_);
    return out_;
  }
  std::string err() {
    std::lock_guard<std::mutex> lock(mutex_);
    return err_;
  }

 private:
  void collect(int out, int err) {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* sinks[2] = {&out_, &err_};
    int open = 2;
    while (open > 0) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        if (got <= 0) {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        } else {
          sinks[i]->append(buffer, static_cast<size_t>(got));
        }
        changed_.notify_all();
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    changed_.notify_all();
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  std::optional<int> status_;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string out_, err_;
  bool done_ = false;
};

// A real Headscale on loopback in a directory of its own, started and stopped
// through testing/headscale.sh (the same script the benchmarks and the demo
// use), with a user and a reusable pre-auth key. Clients need
// TS_DEBUG_USE_DERP_HTTP=1 in their environment (ctest sets it).
class Headscale {
 public:
  // On failure the test gets a failure with the script's reason, and url()
  // and key() are empty.
  Headscale() {
    std::string command = script() + " start " + dir_.path() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    int status = pipe != nullptr ? pclose(pipe) : -1;
    if (status != 0) {
      ADD_FAILURE() << "headscale.sh start: " << output;
      return;
    }
    size_t end = output.find('\n');
    url_ = output.substr(0, end);
    key_ = output.substr(end + 1);
    while (!key_.empty() && key_.back() == '\n') key_.pop_back();
    started_ = true;
  }
  ~Headscale() {
    if (started_) std::system((script() + " stop " + dir_.path()).c_str());
  }
  Headscale(const Headscale&) = delete;
  Headscale& operator=(const Headscale&) = delete;

  const std::string& url() const { return url_; }
  const std::string& key() const { return key_; }
  // The server's directory: config.yaml, headscale.log, the database.
  const std::string& dir() const { return dir_.path(); }

  // Runs the headscale command line against this server (for example
  // "nodes list -o json"); its standard output, or none when it failed.
  std::optional<std::string> run(const std::string& args) const {
    std::string command = std::string(FERNWAY_HEADSCALE) + " --config " + dir_.path() +
                          "/config.yaml " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string output;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    if (pclose(pipe) != 0) return std::nullopt;
    return output;
  }

 private:
  static std::string script() { return FERNWAY_HEADSCALE_SCRIPT; }

  TempDir dir_;
  std::string url_, key_;
  bool started_ = false;
};

}  // namespace fernway::testing
