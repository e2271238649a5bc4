/*
 * Runs setup_rules against a fake mesh node that maps mesh ports to loopback ports, so real bytes
 * flow without a control server. The fake records the listen addresses and dial limits it is
 * given, and the tests compare these with the rules. One test sends data through a dial rule into
 * an expose rule; the other checks the message and the listens left behind by bad rules.
 */
#include "forwarding.h"

#include <map>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "tcp.h"
#include "test_support.h"

namespace fernway {
namespace {

using testing::connect_to;
using testing::free_port;
using testing::loopback;
using testing::read_exactly;
using testing::send_all;
using testing::Service;
using testing::shout;

// A mesh of one node on loopback: each mesh port it listens on is a loopback
// port of its own, and a dial to any host reaches the node's mesh port.
class LoopbackMesh : public MeshNode {
 public:
  bool listen(const std::string& address, std::unique_ptr<Listener>* listener,
              std::string* error) override {
    std::lock_guard lock(mutex_);
    // Recorded before the checks, so a refused attempt appears too: a duplicate 8610 leaves
    // `:8610` twice.
    listens.push_back(address);
    std::string port = address.substr(1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) {
      *error = "listen tcp " + address + ": invalid port";
      return false;
    }
    if (ports_.count(port)) {
      *error = "listen tcp " + address + ": address already in use";
      return false;
    }
    ports_[port] = free_port();
    return tcp_listen(loopback(ports_[port]), listener, error);
  }

  bool dial(const std::string& target, std::chrono::milliseconds limit, int* fd,
            std::string* error) override {
    // Dials come from the accepting side of a rule, not from the thread that calls setup_rules, so
    // both methods take the same lock.
    std::lock_guard lock(mutex_);
    // The limit is only noted for the test to compare; the connect below does not apply it.
    limits.push_back(limit);
    // Takes what follows the last colon, so `office:8610` looks up `8610` and the host plays no
    // part.
    auto port = ports_.find(target.substr(target.rfind(':') + 1));
    if (port == ports_.end()) {
      *error = "dial " + target + ": nothing listens";
      return false;
    }
    return tcp_connect(loopback(port->second), fd, error);
  }

  std::vector<std::string> listens;
  std::vector<std::chrono::milliseconds> limits;

 private:
  std::mutex mutex_;
  std::map<std::string, int> ports_;
};

TEST(SetupRules, ExposeRulesListenFirstAndADialRuleLeadsToThem) {
  Service service(shout);
  LoopbackMesh mesh;
  int local = free_port();
  std::string error;
  // The second rule has an ideographic space before it and a plain one after it, and both must be
  // trimmed for its address to come out as `:8611`. Nothing connects to its target, so port 1
  // needs no service.
  ASSERT_TRUE(setup_rules(mesh, "8610=" + loopback(service.port()) + ",\u30008611=127.0.0.1:1 ",
                          loopback(local) + "=office:8610", &error))
      << error;
  EXPECT_EQ(mesh.listens, (std::vector<std::string>{":8610", ":8611"}));

  int client = connect_to(local);
  ASSERT_GE(client, 0);
  ASSERT_TRUE(send_all(client, "hello"));
  // The capitals show that the bytes passed the local listener, the mesh dial, the expose rule and
  // the service, and came back.
  EXPECT_EQ(read_exactly(client, 5), "HELLO");
  close(client);
  // Exactly one dial, with the twenty-second limit. The answer read above ensures that the dial
  // has already been recorded.
  EXPECT_EQ(mesh.limits, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(20)}));
}

TEST(SetupRules, StopsAtTheFirstBadRuleWithItsMessage) {
  // Keeps its port bound for the whole test, so that a dial rule listening on the same port fails.
  Service holder([](int) {});
  int taken = holder.port();
  struct Case {
    std::string expose;
    std::string dial;
    std::string error;
    // Mesh addresses only: dial rules listen through tcp_listen, so their failures add nothing
    // here.
    std::vector<std::string> listens;
  };
  const Case cases[] = {
      {"8610", "", "-expose の書き方が違う: 8610", {}},
      {"8610=127.0.0.1:1, =127.0.0.1:2", "", "-expose の書き方が違う: =127.0.0.1:2", {":8610"}},
      {" 8610 = 127.0.0.1:1 ",
       "",
       "網の :8610  で待てない: listen tcp :8610 : invalid port",
       {":8610 "}},
      {"8610=127.0.0.1:1,8610=127.0.0.1:2",
       "",
       "網の :8610 で待てない: listen tcp :8610: address already in use",
       {":8610", ":8610"}},
      // Dial rules come after every expose rule, however they are given.
      {"8610=127.0.0.1:1,8611=127.0.0.1:2",
       "=office:8610",
       "-dial の書き方が違う: =office:8610",
       {":8610", ":8611"}},
      {"8610=127.0.0.1:1", "office:8610", "-dial の書き方が違う: office:8610", {":8610"}},
      {"",
       loopback(taken) + "=office:8610",
       "手元の " + loopback(taken) + " で待てない: bind: Address already in use",
       {}},
      {"", "127.0.0.1=office:8610", "手元の 127.0.0.1 で待てない: missing port in address", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expose + " / " + c.dial);
    // A fresh mesh for each case, or ports taken by earlier cases would be refused as duplicates.
    LoopbackMesh mesh;
    std::string error;
    EXPECT_FALSE(setup_rules(mesh, c.expose, c.dial, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(mesh.listens, c.listens);
  }
}

}  // namespace
}  // namespace fernway
