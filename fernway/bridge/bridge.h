#pragma once

// The C API of the mesh node, implemented in Go (bridge.go) and linked as a
// static archive. Only the mesh_node_tsnet adapter's files include it.
//
// Handles name a node or a listener: positive, never the same number for two
// things, valid for the life of the process (nothing is ever closed).
//
// Functions that can fail take a caller buffer for the reason and return
//   0                    success;
//   FERNWAY_FAILED       failure, the whole reason is in `err`;
//   FERNWAY_TOO_SHORT    failure, and the reason did not fit: `err` holds its
//                        start, cut at a character boundary.
// `err` is always NUL-terminated when `err_len` is above zero.
//
// Every connection is handed over as a file descriptor: one end of a stream
// socket pair, close-on-exec, owned by the caller, whose other end the Go side
// relays to and from the mesh connection. When the caller closes its end, the
// mesh connection is closed; when the peer ends or fails, the caller reads what
// had arrived and then end of stream. A write to it after the Go side has gone
// fails with EPIPE and raises SIGPIPE unless the caller prevents that.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FERNWAY_FAILED (-1)
#define FERNWAY_TOO_SHORT (-2)

typedef int fernway_node;
typedef int fernway_listener;

// Receives one line of the node's detailed log (no line feed at the end, not
// NUL-terminated), from any of the library's threads; the bytes are valid only
// during the call.
typedef void (*fernway_log_sink)(const char* line, size_t len);

// bridge.go takes the types above from here. cgo writes its own declarations
// of the functions below (every string a `char*`) next to what it takes, and
// the two would conflict, so it defines this to leave them out.
#ifndef FERNWAY_BRIDGE_TYPES_ONLY

// Process-wide, before any node exists: the library's own sockets follow the
// system's routing instead of being tied to one network interface.
void fernway_disable_socket_binding(void);

// Process-wide, before any node exists: none of the library's logs leave the
// machine.
void fernway_disable_log_upload(void);

// A node, not yet started, never temporary: its registration stays with the
// control server. `dir` keeps its keys, state and local log files and is
// created when missing; the library keeps nothing elsewhere.
// An empty `auth_key` gives it no key at all: the key variables the library
// would otherwise look up in the environment are removed. `sink` receives the
// detailed log; NULL discards it. Messages meant for a person (login
// instructions) are always discarded. Go's standard logger, which parts of the
// library write to directly, goes the same way as the detailed log, for the
// whole process. The key never appears in what `sink` gets. Returns the node's
// handle.
fernway_node fernway_new(const char* host_name, const char* dir, const char* control_url,
                         const char* auth_key, fernway_log_sink sink);

// Starts the node and waits until it runs with its mesh addresses, at most
// `timeout_ms` from the call; the time limit has no effect on the node after
// the call returns. A node that needs an interactive login waits for the whole
// limit and then fails with the library's deadline text.
int fernway_up(fernway_node node, long long timeout_ms, char* err, size_t err_len);

// The node's mesh addresses after a successful fernway_up, in the control
// server's order, each as text (dotted IPv4, compressed IPv6) followed by a
// line feed. 0; FERNWAY_TOO_SHORT when they did not fit (`buf` holds a cut
// start); FERNWAY_FAILED (and an empty `buf`) before a successful fernway_up.
int fernway_addresses(fernway_node node, char* buf, size_t buf_len);

// Listens on the mesh at `address` (":" + port) for `network` ("tcp"). Fails,
// among others, when an earlier listener of the node holds the port or the port
// is not valid. The listener's handle goes to *listener.
int fernway_listen(fernway_node node, const char* network, const char* address,
                   fernway_listener* listener, char* err, size_t err_len);

// Waits for the next connection on `listener` and hands it over as *fd. Safe to
// call from several threads.
int fernway_accept(fernway_listener listener, int* fd, char* err, size_t err_len);

// Connects through the mesh to `address` ("host:port", host a node's name or
// mesh address) for `network` ("tcp"), giving up `timeout_ms` after the call;
// the limit covers the set-up only. The connection goes to *fd. Safe to call
// from several threads at once.
int fernway_dial(fernway_node node, const char* network, const char* address, long long timeout_ms,
                 int* fd, char* err, size_t err_len);

#endif  // FERNWAY_BRIDGE_TYPES_ONLY

#ifdef __cplusplus
}
#endif
