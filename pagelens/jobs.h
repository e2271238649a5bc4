#pragma once

#include <cstdint>

namespace pagelens {

// How many workers a run asks for: the value of PAGELENS_JOBS (`variable`,
// null when it is not set) when it is a positive decimal integer written in
// digits only, else `cpus`, the CPUs the process may run on; at least 1.
int64_t jobsAsked(int64_t cpus, const char* variable);

// The workers a run starts: `asked`, but no more than the `tasks` it can have
// going at once, and at least 1.
int64_t jobsFor(int64_t asked, int64_t tasks);

}  // namespace pagelens
