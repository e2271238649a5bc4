#pragma once

#include <optional>
#include <string>

#include "mesh_node.h"

namespace fernway {

// Sets up every expose rule of `expose`, then every dial rule of `dial`, each a
// listener with an accept thread of its own, and returns. On the first rule
// that is malformed or cannot listen, returns the text for the "ERROR" line;
// rules set up before it keep listening (the caller ends the process).
std::optional<std::string> setup_rules(MeshNode& node, const std::string& expose,
                                       const std::string& dial);

}  // namespace fernway
