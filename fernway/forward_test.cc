// Forwarding end to end on a real Headscale: two fernway nodes, "office" with
// expose rules to services of this test process and "laptop" with dial rules
// to them, plus a stock client of the mesh library for interoperability. One
// control server and one pair of nodes serve every test of this binary.

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <iterator>

#include "stream.h"
#include "test_support.h"

namespace fernway {
namespace {

using namespace std::chrono_literals;
using testing::connect_to;
using testing::Env;
using testing::free_port;
using testing::Headscale;
using testing::loopback;
using testing::Process;
using testing::read_all;
using testing::read_exactly;
using testing::send_all;
using testing::Service;
using testing::TempDir;

// A reproducible byte stream, so a receiver can check every byte it gets.
class Pattern {
 public:
  explicit Pattern(uint64_t seed) : state_(seed | 1) {}
  void fill(char* out, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      if (left_ == 0) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        word_ = state_;
        left_ = 8;
      }
      out[i] = static_cast<char>(word_);
      word_ >>= 8;
      --left_;
    }
  }

 private:
  uint64_t state_;
  uint64_t word_ = 0;
  int left_ = 0;
};

constexpr size_t kChunk = size_t{64} * 1024;

bool send_pattern(int fd, uint64_t seed, uint64_t size) {
  Pattern pattern(seed);
  std::vector<char> chunk(kChunk);
  for (uint64_t sent = 0; sent < size;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, size - sent));
    pattern.fill(chunk.data(), n);
    if (!stream_write(fd, chunk.data(), n)) return false;
    sent += n;
  }
  return true;
}

// Reads `size` bytes and checks them against the pattern; false at the first
// wrong byte or when the stream ends early.
bool receive_pattern(int fd, uint64_t seed, uint64_t size) {
  Pattern pattern(seed);
  std::vector<char> got(kChunk);
  std::vector<char> want(kChunk);
  for (uint64_t received = 0; received < size;) {
    size_t room = static_cast<size_t>(std::min<uint64_t>(kChunk, size - received));
    long n = stream_read(fd, got.data(), room);
    if (n <= 0) return false;
    pattern.fill(want.data(), static_cast<size_t>(n));
    if (memcmp(got.data(), want.data(), static_cast<size_t>(n)) != 0) return false;
    received += static_cast<uint64_t>(n);
  }
  return true;
}

// The request of the pattern service: a seed and how many bytes go each way.
struct Exchange {
  uint64_t seed;
  uint64_t up;
  uint64_t down;
};

// Sends `down` pattern bytes while it checks `up` of them, both at once, then
// a verdict byte ('+' for every byte right); then waits for the client to go.
void serve_pattern(int fd) {
  std::string request = read_exactly(fd, sizeof(Exchange));
  if (request.size() != sizeof(Exchange)) return;
  Exchange e;
  memcpy(&e, request.data(), sizeof e);
  auto sent = std::async(std::launch::async, [&] { return send_pattern(fd, e.seed, e.down); });
  bool right = receive_pattern(fd, ~e.seed, e.up);
  if (!sent.get()) return;
  send_all(fd, right ? "+" : "-");
  read_all(fd);
}

// The client's side of serve_pattern on a connected stream; true when both
// directions arrived intact.
bool exchange(int fd, Exchange e) {
  if (!stream_write(fd, reinterpret_cast<const char*>(&e), sizeof e)) return false;
  auto sent = std::async(std::launch::async, [&] { return send_pattern(fd, ~e.seed, e.up); });
  bool right = receive_pattern(fd, e.seed, e.down);
  std::string verdict = read_exactly(fd, 1);
  return sent.get() && right && verdict == "+";
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Waits until `process` has logged `what` at least `times` times in all.
std::string wait_for_log(Process& process, const std::string& what, int times) {
  for (int i = 0; i < 600 && count(process.err(), what) < times; ++i) {
    std::this_thread::sleep_for(50ms);
  }
  return process.err();
}

// The shared mesh. The tests' services listen on loopback; office exposes
// them, laptop dials them through the mesh. Never destroyed, like the services.
struct Mesh {
  Env env() const { return {{"TS_AUTHKEY", control->key()}, {"TS_DEBUG_USE_DERP_HTTP", "1"}}; }

  std::unique_ptr<Process> node(const std::string& name, const std::vector<std::string>& rules) {
    std::vector<std::string> args{"-name",        name,   "-control",
                                  control->url(), "-dir", dirs->file(name)};
    args.insert(args.end(), rules.begin(), rules.end());
    return std::make_unique<Process>(testing::program_path(), args, env());
  }

  std::unique_ptr<Headscale> control = std::make_unique<Headscale>();
  std::unique_ptr<TempDir> dirs = std::make_unique<TempDir>();
  Service* pattern = new Service(serve_pattern);
  // Answers only once its client's stream has ended, and tells what it read.
  std::promise<std::string> late_request;
  Service* late = new Service([this](int fd) {
    std::string request = read_all(fd);
    send_all(fd, "answer");
    late_request.set_value(request);
  });
  // Greets, then echoes in capitals.
  Service* greeter = new Service([](int fd) {
    send_all(fd, "hello\n");
    testing::shout(fd);
  });
  const int refusing = free_port();
  const int dial_pattern = free_port();
  const int dial_refusing = free_port();
  const int dial_late = free_port();
  const int dial_gone = free_port();
  std::unique_ptr<Process> office;
  std::unique_ptr<Process> laptop;
  std::string office_address;
};

Mesh* mesh = nullptr;

class Forward : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mesh = new Mesh;
    if (mesh->control->url().empty()) return;
    // A node that joins and leaves again: its name stays known to the mesh,
    // but nothing answers there any more.
    auto gone = mesh->node("gone", {"-expose", "8610=127.0.0.1:1"});
    mesh->office =
        mesh->node("office", {"-expose", "8610=" + loopback(mesh->pattern->port()) +
                                             ", 8611=" + loopback(mesh->refusing) +
                                             ",8612=" + loopback(mesh->late->port()) +
                                             ",8613=" + loopback(mesh->greeter->port())});
    mesh->laptop =
        mesh->node("laptop", {"-dial", loopback(mesh->dial_pattern) + "=office:8610," +
                                           loopback(mesh->dial_refusing) + "=office:8611," +
                                           loopback(mesh->dial_late) + "=office:8612," +
                                           loopback(mesh->dial_gone) + "=gone:8610"});
    std::optional<std::string> ready[] = {gone->read_line(90s), mesh->office->read_line(90s),
                                          mesh->laptop->read_line(90s)};
    for (const auto& line : ready) {
      if (!line || line->rfind("READY 100.", 0) != 0) {
        ADD_FAILURE() << line.value_or("(no line)") << gone->err() << mesh->office->err()
                      << mesh->laptop->err();
        mesh->laptop.reset();
        return;
      }
    }
    mesh->office_address = ready[1]->substr(6, ready[1]->size() - 7);
    gone->close_stdin();
    EXPECT_EQ(gone->wait(10s), 0);
  }

  static void TearDownTestSuite() {
    mesh->office.reset();
    mesh->laptop.reset();
    mesh->control.reset();
    mesh->dirs.reset();
  }

  void SetUp() override {
    if (!mesh->laptop) GTEST_FAIL() << "the mesh did not come up";
  }
};

TEST_F(Forward, CarriesAHundredMegabytesIntactEachWay) {
  const uint64_t size = 100 << 20;
  for (Exchange e : {Exchange{1, 0, size}, Exchange{2, size, 0}}) {
    SCOPED_TRACE(e.up ? "up" : "down");
    int fd = connect_to(mesh->dial_pattern);
    EXPECT_TRUE(exchange(fd, e));
    stream_close(fd);
  }
}

TEST_F(Forward, CarriesBothDirectionsAtOnce) {
  const uint64_t size = 64 << 20;
  std::vector<std::future<bool>> clients;
  for (uint64_t seed = 10; seed < 13; ++seed) {
    clients.push_back(std::async(std::launch::async, [seed, size] {
      int fd = connect_to(mesh->dial_pattern);
      bool right = exchange(fd, {seed, size, size});
      stream_close(fd);
      return right;
    }));
  }
  for (auto& client : clients) EXPECT_TRUE(client.get());
}

TEST_F(Forward, ClientHalfCloseLosesTheRestOfTheAnswer) {
  int fd = connect_to(mesh->dial_late);
  ASSERT_TRUE(send_all(fd, "request"));
  shutdown(fd, SHUT_WR);
  // The service answers only after its side ended: a relay that passed the
  // half-close on would deliver the answer.
  EXPECT_EQ(read_all(fd), "");
  std::future<std::string> request = mesh->late_request.get_future();
  EXPECT_EQ(request.wait_for(30s), std::future_status::ready);
  stream_close(fd);
}

TEST_F(Forward, RefusingTargetClosesEachConnectionWithOneLogLine) {
  const std::string line =
      "中継先につながらない: " + loopback(mesh->refusing) + ": connect: Connection refused\n";
  int before = count(mesh->office->err(), line);
  for (int i = 0; i < 3; ++i) {
    int fd = connect_to(mesh->dial_refusing);
    send_all(fd, "x");
    EXPECT_EQ(read_all(fd), "");
    stream_close(fd);
  }
  std::string log = wait_for_log(*mesh->office, line, before + 3);
  EXPECT_EQ(count(log, line), before + 3) << log;
  EXPECT_EQ(count(mesh->laptop->err(), "中継先につながらない"), 0) << mesh->laptop->err();
}

TEST_F(Forward, DialToANodeThatIsGoneGivesUpAfterTwentySeconds) {
  int fd = connect_to(mesh->dial_gone);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(read_all(fd), "");
  auto waited = std::chrono::steady_clock::now() - start;
  stream_close(fd);
  EXPECT_GE(waited, 19s);
  EXPECT_LE(waited, 30s);
  std::string log = wait_for_log(*mesh->laptop, "中継先につながらない: ", 1);
  EXPECT_EQ(count(log, "中継先につながらない: "), 1) << log;
}

TEST_F(Forward, BadRulesEndTheProcessWithTheirErrorLine) {
  Service holder([](int) {});
  int taken = holder.port();
  struct Case {
    std::vector<std::string> rules;
    std::string line;
    bool whole;  // else the line's start, the library's reason after it
  };
  const Case cases[] = {
      {{"-expose", "8610"}, "ERROR -expose の書き方が違う: 8610\n", true},
      {{"-expose", "=127.0.0.1:1"}, "ERROR -expose の書き方が違う: =127.0.0.1:1\n", true},
      {{"-expose", " 8610 = 127.0.0.1:1 "}, "ERROR 網の :8610  で待てない: ", false},
      {{"-expose", "8610=127.0.0.1:1, 8610=127.0.0.1:2"}, "ERROR 網の :8610 で待てない: ", false},
      {{"-dial", loopback(taken) + "=office:8610"},
       "ERROR 手元の " + loopback(taken) + " で待てない: bind: Address already in use\n",
       true},
      {{"-expose", "8610=127.0.0.1:1,8611=127.0.0.1:2", "-dial", "office:8610"},
       "ERROR -dial の書き方が違う: office:8610\n",
       true},
  };
  std::vector<std::unique_ptr<Process>> runs;
  for (size_t i = 0; i < std::size(cases); ++i) {
    runs.push_back(mesh->node("bad" + std::to_string(i), cases[i].rules));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.line);
    std::optional<std::string> line = runs[i]->read_line(90s);
    ASSERT_TRUE(line) << runs[i]->err();
    if (c.whole) {
      EXPECT_EQ(*line, c.line);
    } else {
      EXPECT_EQ(line->substr(0, c.line.size()), c.line);
      EXPECT_GT(line->size(), c.line.size() + 1) << *line;
    }
    EXPECT_EQ(runs[i]->wait(10s), 1);
  }
}

// Through the SOCKS5 proxy of a stock client of the mesh library: connects
// to `host`:`port` on the mesh; the descriptor, or -1.
int socks_connect(int proxy, const std::string& host, int port) {
  int fd = connect_to(proxy);
  if (fd < 0) return -1;
  std::string connect = {5, 1, 0, 3, static_cast<char>(host.size())};
  connect += host;
  connect += {static_cast<char>(port >> 8), static_cast<char>(port & 0xff)};
  std::string choice = send_all(fd, std::string{5, 1, 0}) ? read_exactly(fd, 2) : "";
  std::string reply;
  if (choice.size() == 2 && choice[1] == 0 && send_all(fd, connect)) reply = read_exactly(fd, 4);
  // The bound address that ends the reply: IPv4 (4 bytes) or IPv6 (16), and the port.
  size_t rest = reply.size() == 4 && reply[1] == 0 ? (reply[3] == 4 ? 16 : 4) + 2 : 0;
  if (rest == 0 || read_exactly(fd, rest).size() != rest) {
    stream_close(fd);
    return -1;
  }
  return fd;
}

TEST_F(Forward, StockClientReachesAnExposeRule) {
  TempDir state;
  int socks = free_port();
  std::string socket = state.file("tailscaled.sock");
  std::string tools = std::string(FERNWAY_TOOLS);
  Process daemon(tools + "/tailscaled",
                 {"--tun=userspace-networking", "--socket=" + socket, "--statedir=" + state.path(),
                  "--socks5-server=" + loopback(socks), "--no-logs-no-support", "--port=0"},
                 {{"TS_DEBUG_USE_DERP_HTTP", "1"}});
  // The daemon takes a moment to open its socket; "up" is retried until then.
  std::optional<int> joined;
  std::string why;
  for (int i = 0; i < 50; ++i) {
    Process up(tools + "/tailscale",
               {"--socket=" + socket, "up", "--login-server=" + mesh->control->url(),
                "--authkey=" + mesh->control->key(), "--hostname=stock", "--timeout=60s"},
               {{"TS_DEBUG_USE_DERP_HTTP", "1"}});
    joined = up.wait(90s);
    why = up.err();
    if (joined == 0) break;
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_EQ(joined, 0) << why << daemon.err();

  // The stock client may need a moment to learn of office from the control
  // server: the proxy refuses until then.
  int fd = -1;
  for (int i = 0; i < 100 && fd < 0; ++i) {
    fd = socks_connect(socks, mesh->office_address, 8613);
    if (fd < 0) std::this_thread::sleep_for(200ms);
  }
  ASSERT_GE(fd, 0) << daemon.err();
  EXPECT_EQ(read_exactly(fd, 6), "hello\n");
  ASSERT_TRUE(send_all(fd, "mesh"));
  EXPECT_EQ(read_exactly(fd, 4), "MESH");
  stream_close(fd);
}

}  // namespace
}  // namespace fernway
