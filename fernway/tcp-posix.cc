#include "tcp.h"

#include <ctype.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <string_view>

#include "os.h"

namespace fernway {

namespace {

// Splits "host:port" at its last colon; a bracketed host may hold colons.
bool split_host_port(const std::string& address, std::string* host, std::string* port,
                     std::string* error) {
  size_t colon = address.rfind(':');
  if (colon == std::string::npos) {
    *error = "missing port in address";
    return false;
  }
  std::string_view h(address.data(), colon);
  if (!h.empty() && h.front() == '[') {
    if (h.size() < 2 || h.back() != ']') {
      *error = "missing ']' in address";
      return false;
    }
    h = h.substr(1, h.size() - 2);
  } else if (h.find(':') != std::string_view::npos) {
    *error = "too many colons in address";
    return false;
  }
  *host = std::string(h);
  *port = address.substr(colon + 1);
  return true;
}

// A port is a decimal number up to 65535 or a service name. The resolver
// alone would take "99999" as 34463 and " 80" as 80.
bool valid_port(std::string_view port) {
  if (port.empty()) return true;
  if (port.find_first_not_of("0123456789") == std::string_view::npos) {
    unsigned long value = 0;
    auto [end, code] = std::from_chars(port.data(), port.data() + port.size(), value);
    return code == std::errc() && value <= 65535;
  }
  return isalpha(static_cast<unsigned char>(port.front()));
}

struct AddressList {
  addrinfo* head = nullptr;
  ~AddressList() {
    if (head) freeaddrinfo(head);
  }
};

bool resolve(const std::string& address, bool passive, AddressList* list, std::string* error) {
  std::string host;
  std::string port;
  if (!split_host_port(address, &host, &port, error)) return false;
  if (!valid_port(port)) {
    *error = "invalid port " + port;
    return false;
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_ADDRCONFIG | (passive ? AI_PASSIVE : 0);
  if (passive && host.empty()) {
    // One IPv6 socket that also takes IPv4 connections covers every address;
    // a machine without IPv6 falls back to IPv4 below.
    hints.ai_family = AF_INET6;
    hints.ai_flags &= ~AI_ADDRCONFIG;
    if (getaddrinfo(nullptr, port.c_str(), &hints, &list->head) == 0) return true;
    hints.ai_family = AF_INET;
  }
  int code = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &list->head);
  if (code != 0) {
    *error = code == EAI_SYSTEM ? os_error("lookup", errno)
                                : std::string("lookup: ") + gai_strerror(code);
    return false;
  }
  return true;
}

// A socket for one resolved address; -1 with the reason kept in
// *first_error when it is the first failure.
int open_socket(const addrinfo* a, std::string* first_error) {
  int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
  if (fd < 0 && first_error->empty()) *first_error = os_error("socket", errno);
  return fd;
}

// A connect cut short by a signal goes on in the background: wait for it.
int finish_connect(int fd) {
  pollfd p{fd, POLLOUT, 0};
  while (poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  int code = 0;
  socklen_t size = sizeof code;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &code, &size) != 0) return errno;
  return code;
}

class TcpListener : public Listener {
 public:
  explicit TcpListener(int fd) : fd_(fd) {}
  ~TcpListener() override { close(fd_); }

  bool accept(int* fd, std::string* error) override {
    while (true) {
      *fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (*fd >= 0) return true;
      // Neither is the listener's failure: a signal, or a peer that gave up
      // while its connection was still queued.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      *error = os_error("accept", errno);
      return false;
    }
  }

 private:
  int fd_;
};

}  // namespace

bool tcp_listen(const std::string& address, std::unique_ptr<Listener>* listener,
                std::string* error) {
  AddressList list;
  if (!resolve(address, true, &list, error)) return false;
  std::string first_error;
  for (addrinfo* a = list.head; a; a = a->ai_next) {
    int fd = open_socket(a, &first_error);
    if (fd < 0) continue;
    // A listening port must be free again as soon as the process that held it
    // is gone, even while its last connections linger in TIME_WAIT, so that a
    // restart can listen at once; two live listeners still collide.
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (a->ai_family == AF_INET6) {
      // Dual-stack where the host part asks for all addresses, whatever the
      // system's default.
      int v6only = 0;
      setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    }
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0) {
      if (first_error.empty()) first_error = os_error("bind", errno);
      close(fd);
      continue;
    }
    if (listen(fd, SOMAXCONN) != 0) {
      if (first_error.empty()) first_error = os_error("listen", errno);
      close(fd);
      continue;
    }
    *listener = std::make_unique<TcpListener>(fd);
    return true;
  }
  *error = first_error;
  return false;
}

bool tcp_connect(const std::string& address, int* fd, std::string* error) {
  AddressList list;
  if (!resolve(address, false, &list, error)) {
    *error = address + ": " + *error;
    return false;
  }
  std::string first_error;
  for (addrinfo* a = list.head; a; a = a->ai_next) {
    int attempt = open_socket(a, &first_error);
    if (attempt < 0) continue;
    int code = connect(attempt, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    if (code == EINTR) code = finish_connect(attempt);
    if (code == 0) {
      *fd = attempt;
      return true;
    }
    if (first_error.empty()) first_error = os_error("connect", code);
    close(attempt);
  }
  *error = address + ": " + first_error;
  return false;
}

}  // namespace fernway
