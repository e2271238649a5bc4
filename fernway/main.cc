// fernway: joins a Headscale mesh as a node of its own and forwards TCP across
// it; this file only wires the start-up sequence together.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "forwarding.h"
#include "mesh_node_tsnet.h"
#include "messages.h"
#include "options.h"
#include "os.h"
#include "stdin_watcher.h"

namespace fernway {
namespace {

// Limits the join alone; setting up the rules afterwards is not covered by it.
constexpr std::chrono::seconds kJoinLimit{90};

// _exit skips static destructors and exit handlers, which could otherwise run while other threads
// are still working.
[[noreturn]] void fail(std::string_view message) {
  write_all(STDOUT_FILENO, error_line(message));
  _exit(kStatusFailed);
}

int run(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::string_view program = argc > 0 ? argv[0] : "fernway";
  Options options;
  std::string error;
  switch (parse_options(args, &options, &error)) {
    case ParseOutcome::kHelp:
      write_all(STDERR_FILENO, usage(program));
      return kStatusOk;
    case ParseOutcome::kError:
      write_all(STDERR_FILENO, error + "\n" + usage(program));
      return kStatusUsage;
    case ParseOutcome::kRun:
      break;
  }
  // Either -expose or -dial is enough. The syntax was fine here, so this is an "ERROR" line with
  // status 1, not the usage listing with status 2.
  if (options.name.empty() || options.control.empty() || options.dir.empty() ||
      (options.expose.empty() && options.dial.empty())) {
    fail(kMissingSettings);
  }

  // Started before the join, so that the end of standard input can stop the program while the join
  // still waits.
  if (!start_stdin_watcher(&error)) fail(error);

  disable_socket_binding();
  disable_log_upload();
  // getenv gives null for an unset variable, which a std::string must not be built from; empty
  // means no key.
  const char* key = std::getenv("TS_AUTHKEY");
  TsnetNode node({options.name, options.dir, options.control, key ? key : "", options.verbose});
  std::vector<std::string> addresses;
  if (!node.join(kJoinLimit, &addresses, &error)) fail(join_failed(error));
  std::string address = addresses.empty() ? "" : addresses.front();

  if (!setup_rules(node, options.expose, options.dial, &error)) fail(error);
  write_all(STDOUT_FILENO, ready_line(address));
  // pause returns after a handled signal, hence the loop. Never leaving it also keeps the local
  // node alive as long as the process.
  for (;;) pause();
}

}  // namespace
}  // namespace fernway

int main(int argc, char** argv) { return fernway::run(argc, argv); }
