#pragma once

#include <chrono>
#include <cstdint>

#include "bounded_draw.h"
#include "scheduler.h"

namespace pagelens {

// How long one reading may take once its page is drawn. The slowest page we
// have met among 35 real documents (a page of small print in a four-page paper)
// took 5.9 s to draw and read on a busy 15-core machine, where a typical page
// takes under 1 s; twenty times that leaves room for far slower machines and
// denser pages, while a reading stuck in the engine costs one such wait.
constexpr std::chrono::milliseconds kReadDeadline{120000};

// A task draws its page and reads it once.
constexpr std::chrono::milliseconds kTaskDeadline = kDrawDeadline + kReadDeadline;

// The CPUs this process may run on (its affinity mask); 1 when that cannot be
// told. POSIX only.
int64_t availableCpus();

// Runs the tasks `source` hands out in up to `workers` child processes, forked
// from the caller after whatever it has loaded (an engine, an opened document),
// which they share copy-on-write. Each worker does `work` for one task at a
// time and sends back the reading. A worker that dies, or has not answered
// within `deadline` of being handed its task, is killed and reaped, the task is
// reported done without a reading, and a fresh worker takes its place; so is
// a worker whose task is no longer wanted. Workers are killed with the caller
// (also when the caller is killed), and none is left when this returns. Only
// when no worker can be started at all is a task done in the caller itself.
// Call it from a single-threaded process; `source` is only used here, in the
// caller. POSIX only.
void runInWorkers(TaskSource& source, const Work& work, int64_t workers,
                  std::chrono::milliseconds deadline);

}  // namespace pagelens
