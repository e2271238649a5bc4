#include "text_run.h"

#include <algorithm>
#include <memory>

#include "jobs.h"
#include "render.h"
#include "scheduler.h"
#include "worker_pool.h"

namespace pagelens {
namespace {

std::vector<int64_t> targetsOf(const std::optional<std::vector<int64_t>>& only, int64_t pageCount,
                               int64_t maxPages) {
  std::vector<int64_t> targets;
  if (only) {
    // Page numbers below 1 become indexes below 0, which are empty entries.
    // INT64_MIN - 1 would overflow; it is out of range all the same.
    for (int64_t number : *only) targets.push_back(number == INT64_MIN ? -1 : number - 1);
  } else {
    for (int64_t index = 0; index < pageCount; ++index) targets.push_back(index);
  }
  // A negative limit processes nothing, like 0.
  targets.resize(static_cast<std::size_t>(
      std::clamp<int64_t>(maxPages, 0, static_cast<int64_t>(targets.size()))));
  return targets;
}

// Reads one task's page. The last page drawn is kept, so the turns of a sparse
// page read from one rendering when they come to the same process.
Work readingsOf(const PdfDocument& document, Recognizer& recognizer) {
  struct Drawn {
    int64_t page = -1;
    std::optional<Image> image;
  };
  auto last = std::make_shared<Drawn>();
  return [&document, &recognizer, last](const Task& task) {
    if (last->page != task.page) {
      last->page = task.page;
      const std::unique_ptr<PdfPage> page = document.pageAt(task.page);
      last->image = page ? render(*page) : std::nullopt;
    }
    if (!last->image) return Reading{false, {}};
    return Reading{true, recognizer.recognize(*last->image, task.orientation)};
  };
}

}  // namespace

std::string runText(const PdfDocument& document, const std::optional<std::vector<int64_t>>& only,
                    int64_t maxPages, Recognizer& recognizer) {
  PlainSchedule schedule(targetsOf(only, document.pageCount(), maxPages), document.pageCount());
  runInProcess(schedule, readingsOf(document, recognizer));
  return schedule.output();
}

std::string runText(const PdfDocument& document, const std::optional<std::vector<int64_t>>& only,
                    int64_t maxPages, Recognizer& recognizer, int64_t jobs,
                    std::chrono::milliseconds deadline) {
  PlainSchedule schedule(targetsOf(only, document.pageCount(), maxPages), document.pageCount());
  // A lone sparse page keeps four workers busy, so that a turned page costs
  // about one reading's time when CPUs are free.
  runInWorkers(schedule, readingsOf(document, recognizer), jobsFor(jobs, schedule.mostReadings()),
               deadline);
  return schedule.output();
}

}  // namespace pagelens
