#pragma once

#include <memory>
#include <string>

#include "stream.h"

namespace fernway {

// One connection's way through fernway: start_accepting gives a rule's
// listener an accept thread; accept hands each connection to a connection
// thread of its own; relay connects it to the rule's target and copies bytes
// both ways until the first direction ends, then closes both.

// What a rule does for each accepted connection to reach its target.
// Called from many connection threads at once.
class Connector {
 public:
  virtual ~Connector() = default;
  // Makes a fresh connection to the target. True with its descriptor in *fd
  // (owned by the caller); false with the reason in *error.
  virtual bool connect(int* fd, std::string* error) = 0;
};

// Runs accept on a detached thread, which keeps the listener open for the
// rest of the process, also after accepting failed. False with the reason in
// *error ("pthread_create: ...") when no thread could be started.
bool start_accepting(std::unique_ptr<Listener> listener, std::shared_ptr<Connector> connector,
                     std::string* error);

// Accepts on `listener` until accepting fails, handing each connection to a
// connection thread of its own (see relay) at once; a connection that gets no
// thread is logged as "中継を始められない: " and the reason, and closed. Then
// logs "受け付け終了: " and the reason and returns. Never closes the listener.
void accept(Listener& listener, const std::shared_ptr<Connector>& connector);

// The connection thread's work; takes ownership of `accepted`. Connects to
// the target (a failure is logged as "中継先につながらない: " and the reason,
// and `accepted` is closed at once), then copies both ways on two threads,
// 32 KiB at a time, until the first direction ends (end of stream or a failed
// read or write); then both connections are closed in full, the target first:
// no half-close is passed on, and what was still on its way is dropped. A copy
// that gets no thread is logged as "中継を始められない: " and the reason, and
// counts as a direction that ended. Returns when both connections are closed.
void relay(int accepted, Connector& connector);

}  // namespace fernway
