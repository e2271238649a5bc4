/*
 * Turns the two option texts into running listeners, each paired with a connector that opens the
 * far side of its connections. Expose rules listen on the mesh and connect by plain TCP, while
 * dial rules listen locally and connect through the mesh. For both kinds a rule is split off, cut
 * into its two halves, and listened on before accepting starts.
 */
#include "forwarding.h"

#include <utility>

#include "messages.h"
#include "relay.h"
#include "rules.h"
#include "tcp.h"

namespace fernway {

namespace {

constexpr std::chrono::seconds kDialLimit{20};

// An expose rule's target: a service this machine reaches by plain TCP.
class TcpConnector : public Connector {
 public:
  explicit TcpConnector(std::string target) : target_(std::move(target)) {}
  bool connect(int* fd, std::string* error) override { return tcp_connect(target_, fd, error); }

 private:
  const std::string target_;
};

// A dial rule's target: a service of another node, reached through the mesh.
class MeshConnector : public Connector {
 public:
  MeshConnector(MeshNode& node, std::string target) : node_(node), target_(std::move(target)) {}
  bool connect(int* fd, std::string* error) override {
    return node_.dial(target_, kDialLimit, fd, error);
  }

 private:
  // Held by reference in a connector that is handed to the accept loop, so the node must outlive
  // setup_rules and every dial rule's connections.
  MeshNode& node_;
  const std::string target_;
};

}  // namespace

bool setup_rules(MeshNode& node, const std::string& expose, const std::string& dial,
                 std::string* error) {
  std::string reason;
  for (const std::string& text : split(expose)) {
    Rule rule;
    if (!cut(text, kExposeOption, &rule, error)) return false;
    std::unique_ptr<Listener> listener;
    auto connector = std::make_shared<TcpConnector>(rule.target);
    if (!node.listen(":" + rule.listen, &listener, &reason) ||
        !start_accepting(std::move(listener), std::move(connector), &reason)) {
      *error = mesh_listen_failed(rule.listen, reason);
      return false;
    }
  }
  for (const std::string& text : split(dial)) {
    Rule rule;
    if (!cut(text, kDialOption, &rule, error)) return false;
    std::unique_ptr<Listener> listener;
    auto connector = std::make_shared<MeshConnector>(node, rule.target);
    if (!tcp_listen(rule.listen, &listener, &reason) ||
        !start_accepting(std::move(listener), std::move(connector), &reason)) {
      *error = local_listen_failed(rule.listen, reason);
      return false;
    }
  }
  return true;
}

}  // namespace fernway
