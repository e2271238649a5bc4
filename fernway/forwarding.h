#pragma once

#include <string>

#include "mesh_node.h"

namespace fernway {

// Sets up every expose rule of `expose`, then every dial rule of `dial`, each a
// listener with an accept thread of its own, and returns true. Stops at the
// first rule that is malformed or cannot listen and returns false with the
// text for the "ERROR" line in *error; rules set up before it keep listening
// (the caller ends the process).
bool setup_rules(MeshNode& node, const std::string& expose, const std::string& dial,
                 std::string* error);

}  // namespace fernway
