#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "stream.h"

namespace fernway {

// The joined mesh node. Safe to call from several threads at once.
class MeshNode {
 public:
  virtual ~MeshNode() = default;
  // Listens on the mesh, address ":" + port. True with the listener in
  // *listener (owned by the caller); false with the library's reason in
  // *error, also when an earlier listener holds the port or the port is not
  // valid.
  virtual bool listen(const std::string& address, std::unique_ptr<Listener>* listener,
                      std::string* error) = 0;
  // Connects through the mesh to "host:port"; the limit covers the set-up only.
  // True with the connection in *fd (owned by the caller); false with the
  // library's reason in *error.
  virtual bool dial(const std::string& target, std::chrono::milliseconds limit, int* fd,
                    std::string* error) = 0;
};

}  // namespace fernway
