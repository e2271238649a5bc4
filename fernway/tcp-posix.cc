#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <ctype.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <string_view>

#include "tcp.h"

namespace fernway {

namespace {

std::string os_error(std::string_view operation, int code) {
  return std::string(operation) + ": " + strerror(code);
}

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
    *error = std::string("lookup: ") + (code == EAI_SYSTEM ? strerror(errno) : gai_strerror(code));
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

  int accept(std::string* error) override {
    while (true) {
      int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) return fd;
      // Neither is the listener's failure: a signal, or a peer that gave up
      // while its connection was still queued.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      *error = os_error("accept", errno);
      return -1;
    }
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<Listener> tcp_listen(const std::string& address, std::string* error) {
  AddressList list;
  if (!resolve(address, true, &list, error)) return nullptr;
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
    return std::make_unique<TcpListener>(fd);
  }
  *error = first_error;
  return nullptr;
}

int tcp_connect(const std::string& address, std::string* error) {
  AddressList list;
  if (!resolve(address, false, &list, error)) {
    *error = address + ": " + *error;
    return -1;
  }
  std::string first_error;
  for (addrinfo* a = list.head; a; a = a->ai_next) {
    int fd = open_socket(a, &first_error);
    if (fd < 0) continue;
    int code = connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    if (code == EINTR) code = finish_connect(fd);
    if (code == 0) return fd;
    if (first_error.empty()) first_error = os_error("connect", code);
    close(fd);
  }
  *error = address + ": " + first_error;
  return -1;
}

long stream_read(int fd, char* buffer, size_t size) {
  while (true) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n < 0 ? -1 : n;
  }
}

bool stream_write(int fd, const char* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL: a peer that went away must fail this write, not end the
    // process; the Go runtime leaves SIGPIPE deadly on threads it did not
    // start, and the process-wide signal setup stays untouched.
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void stream_shutdown(int fd) { shutdown(fd, SHUT_RDWR); }

void stream_close(int fd) { close(fd); }

}  // namespace fernway
