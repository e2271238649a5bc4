#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "mesh_node.h"

namespace fernway {

// Process-wide switches of the mesh library, to be set before any node exists:
// its sockets follow the system's routing instead of being bound to one
// interface, and its logs are never uploaded.
void disable_socket_binding();
void disable_log_upload();

struct NodeSettings {
  std::string host_name;
  std::string dir;          // keys and state; created when missing
  std::string control_url;  // the Headscale server
  std::string auth_key;     // empty: no key at all
  bool verbose = false;     // the library's detailed log through log_line; else discarded
};

// A node of the mesh library (tsnet, through the Go bridge), not temporary:
// its registration outlives the process. Never closed.
class TsnetNode : public MeshNode {
 public:
  explicit TsnetNode(const NodeSettings& settings);

  // Starts the node and waits, at most `limit`, until it runs. The node's mesh
  // addresses in the control server's order, or false with the library's
  // reason in *error.
  bool join(std::chrono::milliseconds limit, std::vector<std::string>* addresses,
            std::string* error);

  bool listen(const std::string& address, std::unique_ptr<Listener>* listener,
              std::string* error) override;
  bool dial(const std::string& target, std::chrono::milliseconds limit, int* fd,
            std::string* error) override;

 private:
  fernway_node handle_;
};

}  // namespace fernway
