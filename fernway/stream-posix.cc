#include "stream.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fernway {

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
