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
  int connect(std::string* error) override { return tcp_connect(target_, error); }

 private:
  const std::string target_;
};

// A dial rule's target: a service of another node, reached through the mesh.
class MeshConnector : public Connector {
 public:
  MeshConnector(MeshNode& node, std::string target) : node_(node), target_(std::move(target)) {}
  int connect(std::string* error) override { return node_.dial(target_, kDialLimit, error); }

 private:
  MeshNode& node_;
  const std::string target_;
};

}  // namespace

std::optional<std::string> setup_rules(MeshNode& node, const std::string& expose,
                                       const std::string& dial) {
  std::string error;
  for (const std::string& text : split(expose)) {
    std::optional<Rule> rule = cut(text, kExposeOption, &error);
    if (!rule) return error;
    std::unique_ptr<Listener> listener = node.listen(":" + rule->listen, &error);
    auto connector = std::make_shared<TcpConnector>(rule->target);
    if (!listener || !start_accepting(std::move(listener), std::move(connector), &error)) {
      return std::string(kMeshListenFailed) + rule->listen + std::string(kCannotListen) + error;
    }
  }
  for (const std::string& text : split(dial)) {
    std::optional<Rule> rule = cut(text, kDialOption, &error);
    if (!rule) return error;
    std::unique_ptr<Listener> listener = tcp_listen(rule->listen, &error);
    auto connector = std::make_shared<MeshConnector>(node, rule->target);
    if (!listener || !start_accepting(std::move(listener), std::move(connector), &error)) {
      return std::string(kLocalListenFailed) + rule->listen + std::string(kCannotListen) + error;
    }
  }
  return std::nullopt;
}

}  // namespace fernway
