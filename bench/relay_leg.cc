// The local leg of an expose rule on its own, for the benchmark: connections
// come in on a Unix stream socket, as the mesh node hands them over (one end
// of a socket pair), and fernway's own accept loop and relay take each to a
// TCP target.
//
//   fernway_relay_leg SOCKET_PATH HOST:PORT

#include <errno.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "os.h"
#include "relay.h"
#include "tcp.h"

namespace {

class UnixListener : public fernway::Listener {
 public:
  explicit UnixListener(int fd) : fd_(fd) {}
  bool accept(int* fd, std::string* error) override {
    *fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (*fd < 0) *error = fernway::os_error("accept", errno);
    return *fd >= 0;
  }

 private:
  int fd_;
};

class TcpTarget : public fernway::Connector {
 public:
  explicit TcpTarget(std::string target) : target_(std::move(target)) {}
  bool connect(int* fd, std::string* error) override {
    return fernway::tcp_connect(target_, fd, error);
  }

 private:
  std::string target_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: fernway_relay_leg SOCKET_PATH HOST:PORT\n");
    return 2;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  snprintf(address.sun_path, sizeof address.sun_path, "%s", argv[1]);
  unlink(argv[1]);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, SOMAXCONN) != 0) {
    perror(argv[1]);
    return 1;
  }
  UnixListener listener(fd);
  fernway::accept(listener, std::make_shared<TcpTarget>(argv[2]));
  return 1;
}
