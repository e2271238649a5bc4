#pragma once

#include <memory>
#include <string>

#include "stream.h"

namespace fernway {

// TCP through the operating system. Addresses are "host:port" with the host
// a name (system resolution), an IPv4 address or a bracketed IPv6 address.
// Descriptors are close-on-exec and owned by the caller.

// Listens on `address`; an empty host listens on every local address, IPv4
// and IPv6. True with the listener in *listener; false with the system's
// reason in *error ("bind: Address already in use"). The listener's accept
// fails with the reason when accepting fails for good; a connection aborted by
// its peer before it was taken is skipped.
bool tcp_listen(const std::string& address, std::unique_ptr<Listener>* listener,
                std::string* error);

// Connects to `address`, trying each resolved address in turn, with no time
// limit beyond the system's own. True with the connection in *fd; false with
// the address and the reason in *error ("127.0.0.1:1: connect: Connection
// refused").
bool tcp_connect(const std::string& address, int* fd, std::string* error);

}  // namespace fernway
