#pragma once

#include <cstddef>
#include <string>

namespace fernway {

// Stream connections as fernway relays them: a TCP connection, or one end of a
// local socket pair as the mesh node hands its connections over. Each is a
// connected descriptor, close-on-exec, owned by whoever received it.

// A source of incoming connections: a listener on the mesh or a local TCP
// one.
class Listener {
 public:
  virtual ~Listener() = default;
  // Waits for the next connection. True with its descriptor in *fd (owned by
  // the caller); false with the reason in *error when the listener can give no
  // more.
  virtual bool accept(int* fd, std::string* error) = 0;
};

// Reads up to `size` bytes: the count, 0 at the end of the stream, -1 when
// reading failed.
long stream_read(int fd, char* buffer, size_t size);

// Writes all `size` bytes; false when writing failed (the peer is gone, the
// stream was shut down). Never raises SIGPIPE.
bool stream_write(int fd, const char* data, size_t size);

// Ends both directions at once, without closing the descriptor: every read or
// write blocked on it, in any thread, returns at once, and every later one
// fails, so the descriptor can be closed safely once those threads are done.
void stream_shutdown(int fd);

void stream_close(int fd);

}  // namespace fernway
