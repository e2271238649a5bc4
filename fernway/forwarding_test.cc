#include "forwarding.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <vector>

#include "tcp.h"
#include "test_support.h"

namespace fernway {
namespace {

using testing::free_port;

std::string loopback(int port) { return "127.0.0.1:" + std::to_string(port); }

// A mesh of one node on loopback: each mesh port it listens on is a loopback
// port of its own, and a dial to any host reaches the node's mesh port.
class LoopbackMesh : public MeshNode {
 public:
  std::unique_ptr<Listener> listen(const std::string& address, std::string* error) override {
    std::lock_guard lock(mutex_);
    listens.push_back(address);
    std::string port = address.substr(1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) {
      *error = "listen tcp " + address + ": invalid port";
      return nullptr;
    }
    if (ports_.count(port)) {
      *error = "listen tcp " + address + ": address already in use";
      return nullptr;
    }
    ports_[port] = free_port();
    return tcp_listen(loopback(ports_[port]), error);
  }

  int dial(const std::string& target, std::chrono::milliseconds limit,
           std::string* error) override {
    std::lock_guard lock(mutex_);
    limits.push_back(limit);
    auto port = ports_.find(target.substr(target.rfind(':') + 1));
    if (port == ports_.end()) {
      *error = "dial " + target + ": nothing listens";
      return -1;
    }
    return tcp_connect(loopback(port->second), error);
  }

  std::vector<std::string> listens;
  std::vector<std::chrono::milliseconds> limits;

 private:
  std::mutex mutex_;
  std::map<std::string, int> ports_;
};

// A local service that answers each connection with what it read, upper-cased.
class ShoutingService {
 public:
  ShoutingService() : port(free_port()) {
    std::string error;
    listener_ = tcp_listen(loopback(port), &error);
    EXPECT_TRUE(listener_) << error;
    thread_ = std::thread([this] {
      std::string unused;
      int fd = listener_->accept(&unused);
      char buffer[256];
      long n;
      while ((n = stream_read(fd, buffer, sizeof buffer)) > 0) {
        for (long i = 0; i < n; ++i) buffer[i] = static_cast<char>(toupper(buffer[i]));
        stream_write(fd, buffer, static_cast<size_t>(n));
      }
      stream_close(fd);
    });
  }
  ~ShoutingService() { thread_.join(); }
  const int port;

 private:
  std::unique_ptr<Listener> listener_;
  std::thread thread_;
};

TEST(SetupRules, ExposeRulesListenFirstAndADialRuleLeadsToThem) {
  ShoutingService service;
  LoopbackMesh mesh;
  int local = free_port();
  auto error = setup_rules(mesh, "8610=" + loopback(service.port) + ",\u30008611=127.0.0.1:1 ",
                           loopback(local) + "=office:8610");
  ASSERT_FALSE(error) << *error;
  EXPECT_EQ(mesh.listens, (std::vector<std::string>{":8610", ":8611"}));

  std::string reason;
  int client = tcp_connect(loopback(local), &reason);
  ASSERT_GE(client, 0) << reason;
  ASSERT_TRUE(stream_write(client, "hello", 5));
  char answer[5];
  ASSERT_EQ(stream_read(client, answer, 5), 5);
  EXPECT_EQ(std::string(answer, 5), "HELLO");
  stream_close(client);
  EXPECT_EQ(mesh.limits, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(20)}));
}

TEST(SetupRules, StopsAtTheFirstBadRuleWithItsMessage) {
  int taken = free_port();
  std::string error;
  auto holder = tcp_listen(loopback(taken), &error);
  ASSERT_TRUE(holder) << error;
  struct Case {
    std::string expose;
    std::string dial;
    std::string error;
    std::vector<std::string> listens;
  };
  const Case cases[] = {
      {"8610", "", "-expose の書き方が違う: 8610", {}},
      {"8610=127.0.0.1:1, =127.0.0.1:2", "", "-expose の書き方が違う: =127.0.0.1:2", {":8610"}},
      {" 8610 = 127.0.0.1:1 ", "", "網の :8610  で待てない: listen tcp :8610 : invalid port",
       {":8610 "}},
      {"8610=127.0.0.1:1,8610=127.0.0.1:2", "",
       "網の :8610 で待てない: listen tcp :8610: address already in use", {":8610", ":8610"}},
      // Dial rules come after every expose rule, however they are given.
      {"8610=127.0.0.1:1,8611=127.0.0.1:2", "=office:8610", "-dial の書き方が違う: =office:8610",
       {":8610", ":8611"}},
      {"8610=127.0.0.1:1", "office:8610", "-dial の書き方が違う: office:8610", {":8610"}},
      {"", loopback(taken) + "=office:8610",
       "手元の " + loopback(taken) + " で待てない: bind: Address already in use", {}},
      {"", "127.0.0.1=office:8610", "手元の 127.0.0.1 で待てない: missing port in address", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expose + " / " + c.dial);
    LoopbackMesh mesh;
    auto message = setup_rules(mesh, c.expose, c.dial);
    EXPECT_EQ(message.value_or("(none)"), c.error);
    EXPECT_EQ(mesh.listens, c.listens);
  }
}

}  // namespace
}  // namespace fernway
