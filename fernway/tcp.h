#pragma once

#include <memory>
#include <string>

#include "mesh_node.h"

namespace fernway {

// TCP through the operating system. Addresses are "host:port" with the host
// a name (system resolution), an IPv4 address or a bracketed IPv6 address.
// Descriptors are close-on-exec and owned by the caller.

// Listens on `address`; an empty host listens on every local address, IPv4
// and IPv6. None with the system's reason in *error ("bind: Address already in
// use"). The listener's accept() gives -1 with the reason when accepting fails
// for good; a connection aborted by its peer before it was taken is skipped.
std::unique_ptr<Listener> tcp_listen(const std::string& address, std::string* error);

// Connects to `address`, trying each resolved address in turn, with no time
// limit beyond the system's own. -1 with the reason in *error.
int tcp_connect(const std::string& address, std::string* error);

// Stream operations on a connected descriptor: a TCP connection or one end of
// a local socket pair, as the mesh node hands them over.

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
