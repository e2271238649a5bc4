#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "recognizer.h"

namespace pagelens {

// One reading to be done: the page at `page` (0-based) read turned by
// `orientation`, for the output entry `slot`. The layout run asks only for
// upright readings.
struct Task {
  std::size_t slot = 0;
  int64_t page = 0;
  Orientation orientation = Orientation::up;
  bool operator==(const Task&) const = default;
};

// What a task gave: the text read (in the layout run, the page's whole record),
// and whether the page could be drawn at all.
struct Reading {
  bool drawn = true;
  std::string text;
};

// Does one task; called in whichever process the runner chose.
using Work = std::function<Reading(const Task&)>;

// Decides which reading an idle worker does next and when the run is over.
class TaskSource {
 public:
  virtual ~TaskSource() = default;
  // The next task to hand out; none when nothing is worth starting now (there
  // may be later, once running tasks are done).
  virtual std::optional<Task> next() = 0;
  // A task handed out has ended: with its reading, or none when its worker
  // died or ran past its deadline.
  virtual void done(const Task& task, std::optional<Reading> reading) = 0;
  // False once a running task's reading can no longer change the output, so
  // its worker may be stopped.
  virtual bool wanted(const Task& task) const = 0;
  // True when every entry of the output is known.
  virtual bool finished() const = 0;
};

// Runs every task in this process, one after another.
void runInProcess(TaskSource& source, const Work& work);

// The plain-text run's choice among readings. Each entry of `pages` (0-based
// indexes; those outside 0 .. pageCount-1 are empty entries) is first read
// upright; an upright reading with fewer than 40 counted scalars has the page
// read turned right, left and down too, and the first of the four with the
// most counted scalars is kept. With several workers, idle ones read those
// three turns of the earliest pages whose upright reading is not known to be
// rich before it is known; readings that turn out unneeded are dropped. A page
// that cannot be drawn, or whose upright reading died, is an empty entry; a
// turned reading that died reads as the empty text.
class PlainSchedule final : public TaskSource {
 public:
  PlainSchedule(const std::vector<int64_t>& pages, int64_t pageCount);

  std::optional<Task> next() override;
  void done(const Task& task, std::optional<Reading> reading) override;
  bool wanted(const Task& task) const override;
  bool finished() const override;

  // The most readings the run can have going at once: four for each entry
  // with a page in range.
  int64_t mostReadings() const;
  // Once finished: the entries joined by form feeds, then "\n".
  std::string output() const;

 private:
  enum class State { waiting, running, read };
  struct Entry {
    int64_t page = 0;
    bool final = false;
    std::string text;
    // Up, right, left, down: the order of the candidates.
    std::array<State, 4> states{};
    std::array<std::string, 4> texts;
  };
  std::optional<Task> start(std::size_t slot, std::size_t turn);
  void settle(Entry& entry);

  std::vector<Entry> entries_;
};

// The layout run's order: one upright reading a page, each page's record
// written to `out` with "\n" as soon as it and every page before it are done
// (no flush). A page whose worker died gets the fallback record.
class LayoutSchedule final : public TaskSource {
 public:
  LayoutSchedule(int64_t pages, std::ostream& out);

  std::optional<Task> next() override;
  void done(const Task& task, std::optional<Reading> reading) override;
  bool wanted(const Task& task) const override;
  bool finished() const override;

 private:
  std::vector<std::optional<std::string>> records_;
  std::size_t handedOut_ = 0;
  std::size_t written_ = 0;
  std::ostream& out_;
};

}  // namespace pagelens
