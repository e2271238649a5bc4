/*
 * Fits the C functions of the Go bridge to the MeshNode and Listener interfaces. The constructor
 * makes the node's handle, and join, listen and dial work on it; listen wraps the handle it
 * receives in a TsnetListener, whose accept then gives out descriptors. Calls that can fail get a
 * stack buffer for the reason, which is copied to *error only when the result is not 0.
 */
#include "mesh_node_tsnet.h"

#include "logger.h"

namespace fernway {

namespace {

// Room for any reason the library gives; a longer one arrives cut.
constexpr size_t kReasonSize = 4096;

// The length comes with the line, so no terminating zero byte is needed.
void log_sink(const char* line, size_t len) { log_line(std::string_view(line, len)); }

class TsnetListener : public Listener {
 public:
  explicit TsnetListener(fernway_listener handle) : handle_(handle) {}

  bool accept(int* fd, std::string* error) override {
    char reason[kReasonSize];
    if (fernway_accept(handle_, fd, reason, sizeof reason) != 0) {
      *error = reason;
      return false;
    }
    return true;
  }

 private:
  fernway_listener handle_;
};

}  // namespace

void disable_socket_binding() { fernway_disable_socket_binding(); }

void disable_log_upload() { fernway_disable_log_upload(); }

// A null sink stands for "not verbose".
TsnetNode::TsnetNode(const NodeSettings& settings)
    : handle_(fernway_new(settings.host_name.c_str(), settings.dir.c_str(),
                          settings.control_url.c_str(), settings.auth_key.c_str(),
                          settings.verbose ? log_sink : nullptr)) {}

bool TsnetNode::join(std::chrono::milliseconds limit, std::vector<std::string>* addresses,
                     std::string* error) {
  char reason[kReasonSize];
  if (fernway_up(handle_, limit.count(), reason, sizeof reason) != 0) {
    *error = reason;
    return false;
  }
  char list[kReasonSize];
  fernway_addresses(handle_, list, sizeof list);
  // Cleared only after a successful join; on failure the caller's list stays as it was.
  addresses->clear();
  std::string_view rest = list;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    if (end == std::string_view::npos) break;  // a cut last entry is no address
    addresses->emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return true;
}

bool TsnetNode::listen(const std::string& address, std::unique_ptr<Listener>* listener,
                       std::string* error) {
  char reason[kReasonSize];
  fernway_listener handle = 0;
  if (fernway_listen(handle_, "tcp", address.c_str(), &handle, reason, sizeof reason) != 0) {
    *error = reason;
    return false;
  }
  *listener = std::make_unique<TsnetListener>(handle);
  return true;
}

bool TsnetNode::dial(const std::string& target, std::chrono::milliseconds limit, int* fd,
                     std::string* error) {
  char reason[kReasonSize];
  if (fernway_dial(handle_, "tcp", target.c_str(), limit.count(), fd, reason, sizeof reason) != 0) {
    *error = reason;
    return false;
  }
  return true;
}

}  // namespace fernway
