// fernway: joins a Headscale mesh as a node of its own and forwards TCP across
// it; this file only wires the start-up sequence together.

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "forwarding.h"
#include "mesh_node_tsnet.h"
#include "messages.h"
#include "options.h"
#include "stdin_watcher.h"

namespace fernway {
namespace {

constexpr std::chrono::seconds kJoinLimit{90};

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
}

[[noreturn]] void fail(std::string_view message) {
  write_all(STDOUT_FILENO, std::string(kError) + std::string(message) + "\n");
  _exit(kStatusFailed);
}

int run(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  ParseResult parsed = parse_options(args);
  std::string_view program = argc > 0 ? argv[0] : "fernway";
  if (parsed.outcome == ParseOutcome::kHelp) {
    write_all(STDERR_FILENO, usage(program));
    return kStatusOk;
  }
  if (parsed.outcome == ParseOutcome::kError) {
    write_all(STDERR_FILENO, parsed.message + "\n" + usage(program));
    return kStatusUsage;
  }
  const Options& options = parsed.options;
  if (options.name.empty() || options.control.empty() || options.dir.empty() ||
      (options.expose.empty() && options.dial.empty())) {
    fail(kMissingSettings);
  }

  std::string error;
  if (!start_stdin_watcher(&error)) fail(error);

  disable_socket_binding();
  disable_log_upload();
  const char* key = std::getenv("TS_AUTHKEY");
  TsnetNode node({options.name, options.dir, options.control, key ? key : "", options.verbose});
  std::vector<std::string> addresses;
  if (!node.join(kJoinLimit, &addresses, &error)) fail(std::string(kJoinFailed) + error);
  std::string address = addresses.empty() ? "" : addresses.front();

  if (std::optional<std::string> rule_error = setup_rules(node, options.expose, options.dial)) {
    fail(*rule_error);
  }
  write_all(STDOUT_FILENO, std::string(kReady) + address + "\n");
  for (;;) pause();
}

}  // namespace
}  // namespace fernway

int main(int argc, char** argv) { return fernway::run(argc, argv); }
