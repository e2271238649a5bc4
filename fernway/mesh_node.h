#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace fernway {

// A source of incoming stream connections: a listener on the mesh or a local
// TCP one. Each accepted connection is a file descriptor owned by the caller.
class Listener {
 public:
  virtual ~Listener() = default;
  // The next connection's descriptor, or -1 with the reason in *error.
  virtual int accept(std::string* error) = 0;
};

// The joined mesh node. Safe to call from several threads at once.
class MeshNode {
 public:
  virtual ~MeshNode() = default;
  // Listens on the mesh, address ":" + port. None with the reason in *error,
  // also when an earlier listener holds the port or the port is not valid.
  virtual std::unique_ptr<Listener> listen(const std::string& address, std::string* error) = 0;
  // Connects through the mesh to "host:port"; the limit covers the set-up only.
  // The connection's descriptor, or -1 with the reason in *error.
  virtual int dial(const std::string& target, std::chrono::milliseconds limit,
                   std::string* error) = 0;
};

}  // namespace fernway
