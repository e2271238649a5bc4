#include "relay.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "test_support.h"

namespace fernway {
namespace {

using namespace std::chrono_literals;
using testing::read_all;
using testing::read_exactly;
using testing::send_all;

// Both ends of a local stream, closed at the end of the test unless taken.
struct Pair {
  Pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd), 0); }
  ~Pair() {
    for (int f : fd) {
      if (f >= 0) close(f);
    }
  }
  int take(int i) {
    int f = fd[i];
    fd[i] = -1;
    return f;
  }
  int fd[2] = {-1, -1};
};

// Standard error sent to a file while the test runs, where the relay's log
// lines land.
class CapturedLog {
 public:
  CapturedLog() : file_(tmpfile()), saved_(dup(2)) {
    fflush(stderr);
    dup2(fileno(file_), 2);
  }
  ~CapturedLog() {
    dup2(saved_, 2);
    close(saved_);
    fclose(file_);
  }
  std::string text() const {
    std::string all;
    char buffer[4096];
    for (off_t at = 0;;) {
      ssize_t n = pread(fileno(file_), buffer, sizeof buffer, at);
      if (n <= 0) return all;
      all.append(buffer, static_cast<size_t>(n));
      at += n;
    }
  }
  // Waits until `count` lines holding `what` were logged (threads log late).
  std::string wait_for(const std::string& what, int count) const {
    for (int i = 0; i < 1000 && lines_with(what) < count; ++i) std::this_thread::sleep_for(10ms);
    return text();
  }
  int lines_with(const std::string& what) const {
    std::string all = text();
    int n = 0;
    for (size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1)) ++n;
    return n;
  }

 private:
  FILE* file_;
  int saved_;
};

class FakeConnector : public Connector {
 public:
  explicit FakeConnector(int fd) : fd_(fd) {}
  explicit FakeConnector(std::string error) : error_(std::move(error)) {}
  bool connect(int* fd, std::string* error) override {
    ++calls;
    if (fd_ < 0) {
      *error = error_;
      return false;
    }
    *fd = fd_;
    return true;
  }
  std::atomic<int> calls = 0;

 private:
  int fd_ = -1;
  std::string error_;
};

// Hands out queued descriptors, then fails once the queue is empty and ended.
class FakeListener : public Listener {
 public:
  void add(int fd) {
    std::lock_guard lock(mutex_);
    queue_.push_back(fd);
    ready_.notify_all();
  }
  void end(std::string error) {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
    ended_ = true;
    ready_.notify_all();
  }
  bool accept(int* fd, std::string* error) override {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !queue_.empty() || ended_; });
    if (queue_.empty()) {
      *error = error_;
      return false;
    }
    *fd = queue_.front();
    queue_.pop_front();
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<int> queue_;
  bool ended_ = false;
  std::string error_;
};

std::string random_bytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

// While this lives, no thread can start: the default stack of a new thread is
// larger than the whole address space. Each test runs in a process of its
// own, and the default in force before comes back at the end.
class NoNewThreads {
 public:
  NoNewThreads() {
    pthread_attr_t attr;
    EXPECT_EQ(pthread_getattr_default_np(&attr), 0);
    pthread_attr_getstacksize(&attr, &saved_);
    pthread_attr_setstacksize(&attr, size_t{1} << 47);
    EXPECT_EQ(pthread_setattr_default_np(&attr), 0);
    pthread_attr_destroy(&attr);
  }
  ~NoNewThreads() {
    pthread_attr_t attr;
    pthread_getattr_default_np(&attr);
    pthread_attr_setstacksize(&attr, saved_);
    pthread_setattr_default_np(&attr);
    pthread_attr_destroy(&attr);
  }
  NoNewThreads(const NoNewThreads&) = delete;
  NoNewThreads& operator=(const NoNewThreads&) = delete;

 private:
  size_t saved_ = 0;
};

const std::string kNoThread =
    "中継を始められない: pthread_create: Resource temporarily unavailable\n";

// A relay between a client and a server, each holding one end of a stream.
struct Rig {
  Rig() : accepted_fd(accepted.take(1)), target_fd(target.take(0)), connector(target_fd) {
    // A relay that fails to end makes the test's reads and writes fail after
    // a while instead of hanging, and then ends too.
    timeval limit{10, 0};
    for (int fd : {client(), server()}) {
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    }
    done = std::async(std::launch::async, [this] { relay(accepted_fd, connector); });
  }
  ~Rig() {
    shutdown(client(), SHUT_RDWR);
    shutdown(server(), SHUT_RDWR);
  }
  // Whether the relay ended and closed both of its connections.
  bool ended() {
    if (done.wait_for(10s) != std::future_status::ready) return false;
    return !is_open(accepted_fd) && !is_open(target_fd);
  }
  int client() { return accepted.fd[0]; }
  int server() { return target.fd[1]; }

  Pair accepted;
  Pair target;
  const int accepted_fd;
  const int target_fd;
  FakeConnector connector;
  std::future<void> done;
};

TEST(Relay, CarriesBytesIntactBothWaysAtOnce) {
  Rig rig;
  const std::string up = random_bytes(8 << 20, 1);
  const std::string down = random_bytes(8 << 20, 2);
  auto client_sent = std::async(std::launch::async, [&] { return send_all(rig.client(), up); });
  auto server_sent = std::async(std::launch::async, [&] { return send_all(rig.server(), down); });
  auto at_server =
      std::async(std::launch::async, [&] { return read_exactly(rig.server(), up.size()); });
  std::string at_client = read_exactly(rig.client(), down.size());
  EXPECT_TRUE(client_sent.get());
  EXPECT_TRUE(server_sent.get());
  EXPECT_TRUE(at_server.get() == up);
  EXPECT_TRUE(at_client == down);
  EXPECT_EQ(rig.connector.calls, 1);

  close(rig.accepted.take(0));
  EXPECT_TRUE(rig.ended());
  EXPECT_EQ(read_all(rig.server()), "");
}

TEST(Relay, ClientHalfCloseEndsBothDirectionsAndDropsTheAnswer) {
  Rig rig;
  ASSERT_TRUE(send_all(rig.client(), "request"));
  shutdown(rig.client(), SHUT_WR);
  // The server sees the request and then its connection end; only then does it
  // answer, which a relay that passed the half-close on would deliver.
  EXPECT_EQ(read_all(rig.server()), "request");
  send_all(rig.server(), "answer");
  EXPECT_EQ(read_all(rig.client()), "");
  EXPECT_TRUE(rig.ended());
}

TEST(Relay, ServerEndEndsBothAfterWhatItSent) {
  Rig rig;
  ASSERT_TRUE(send_all(rig.server(), "bye"));
  close(rig.target.take(1));
  EXPECT_EQ(read_all(rig.client()), "bye");
  EXPECT_TRUE(rig.ended());
}

TEST(Relay, WriteToAPeerThatStoppedReadingEndsTheRelayNotTheProcess) {
  Rig rig;
  // The server takes no more data but keeps its sending side open, so only
  // the relay's write towards it fails; by default that raises SIGPIPE.
  shutdown(rig.server(), SHUT_RD);
  ASSERT_TRUE(send_all(rig.client(), "x"));
  EXPECT_EQ(read_all(rig.client()), "");
  EXPECT_TRUE(rig.ended());
}

TEST(Relay, WakesACopyBlockedInWrite) {
  Rig rig;
  // The server floods a client that never reads, so the copy towards the
  // client blocks in a write; the client then ends its side.
  auto flood = std::async(std::launch::async,
                          [&] { return send_all(rig.server(), std::string(64 << 20, 'x')); });
  std::this_thread::sleep_for(100ms);
  shutdown(rig.client(), SHUT_WR);
  EXPECT_TRUE(rig.ended());
  EXPECT_FALSE(flood.get());
}

TEST(Relay, UnreachableTargetClosesTheClientAtOnceWithOneLogLine) {
  CapturedLog log;
  Pair accepted;
  FakeConnector connector("connect 127.0.0.1:1: Connection refused");
  int accepted_fd = accepted.take(1);
  relay(accepted_fd, connector);
  EXPECT_FALSE(is_open(accepted_fd));
  EXPECT_EQ(read_all(accepted.fd[0]), "");
  EXPECT_EQ(log.lines_with("中継先につながらない: connect 127.0.0.1:1: Connection refused\n"), 1)
      << log.text();
}

TEST(Relay, CopiesWithoutThreadsCloseBothConnectionsWithTheirOwnLogLines) {
  CapturedLog log;
  Pair accepted;
  Pair target;
  int accepted_fd = accepted.take(1);
  int target_fd = target.take(0);
  FakeConnector connector(target_fd);
  {
    NoNewThreads no_threads;
    relay(accepted_fd, connector);
  }
  EXPECT_FALSE(is_open(accepted_fd));
  EXPECT_FALSE(is_open(target_fd));
  EXPECT_EQ(read_all(accepted.fd[0]), "");
  EXPECT_EQ(read_all(target.fd[1]), "");
  EXPECT_EQ(log.lines_with(kNoThread), 2) << log.text();
  EXPECT_EQ(log.lines_with("中継先につながらない"), 0) << log.text();
}

TEST(Accept, RelaysEveryConnectionThenLogsTheFailureAndReturns) {
  CapturedLog log;
  FakeListener listener;
  auto connector = std::make_shared<FakeConnector>("connect 127.0.0.1:1: Connection refused");
  Pair first;
  Pair second;
  listener.add(first.take(1));
  listener.add(second.take(1));
  listener.end("accept: Too many open files");
  accept(listener, connector);
  EXPECT_EQ(read_all(first.fd[0]), "");
  EXPECT_EQ(read_all(second.fd[0]), "");
  std::string text = log.wait_for("中継先につながらない: ", 2);
  EXPECT_EQ(log.lines_with("中継先につながらない: connect 127.0.0.1:1: Connection refused\n"), 2)
      << text;
  EXPECT_EQ(log.lines_with("受け付け終了: accept: Too many open files\n"), 1) << text;
  EXPECT_EQ(connector->calls, 2);
}

TEST(Accept, ConnectionWithoutAThreadIsClosedWithItsOwnLogLine) {
  CapturedLog log;
  FakeListener listener;
  auto connector = std::make_shared<FakeConnector>("not to be called");
  Pair client;
  listener.add(client.take(1));
  listener.end("accept: closed");
  {
    NoNewThreads no_threads;
    accept(listener, connector);
  }
  EXPECT_EQ(read_all(client.fd[0]), "");
  EXPECT_EQ(connector->calls, 0);
  EXPECT_EQ(log.lines_with(kNoThread), 1) << log.text();
  EXPECT_EQ(log.lines_with("中継先につながらない"), 0) << log.text();
  EXPECT_EQ(log.lines_with("受け付け終了: accept: closed\n"), 1) << log.text();
}

// The first connect hangs until released; later ones give fresh streams.
class HangingConnector : public Connector {
 public:
  bool connect(int* fd, std::string* error) override {
    if (calls_++ == 0) {
      hanging_.set_value();
      release_.get_future().wait();
      *error = "released";
      return false;
    }
    std::lock_guard lock(mutex_);
    *fd = targets_.emplace_back().take(0);
    made_.notify_all();
    return true;
  }
  void wait_until_hanging() { hanging_.get_future().wait(); }
  void release() { release_.set_value(); }
  int server(size_t i) {
    std::unique_lock lock(mutex_);
    made_.wait(lock, [&] { return targets_.size() > i; });
    return targets_[i].fd[1];
  }

 private:
  std::atomic<int> calls_ = 0;
  std::mutex mutex_;
  std::condition_variable made_;
  std::promise<void> hanging_;
  std::promise<void> release_;
  std::deque<Pair> targets_;
};

TEST(Accept, HandsEachConnectionOnWithoutWaitingForEarlierOnes) {
  CapturedLog log;
  FakeListener listener;
  auto connector = std::make_shared<HangingConnector>();
  auto accepting = std::async(std::launch::async, [&] { accept(listener, connector); });
  Pair first;
  Pair second;
  listener.add(first.take(1));
  // The second connection comes only once the first one's connect hangs, so
  // that it is the first connection's relay that waits.
  connector->wait_until_hanging();
  listener.add(second.take(1));
  ASSERT_TRUE(send_all(second.fd[0], "x"));
  EXPECT_EQ(read_exactly(connector->server(0), 1), "x");
  connector->release();
  EXPECT_EQ(read_all(first.fd[0]), "");
  listener.end("accept: closed");
  accepting.get();
}

}  // namespace
}  // namespace fernway
