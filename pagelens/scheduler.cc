#include "scheduler.h"

#include <algorithm>

#include "messages.h"
#include "scoring.h"

namespace pagelens {
namespace {

// An upright reading with this many scalars is trusted as it is; below it the
// page may be on its side, and the other three orientations are read too.
constexpr int64_t kEnoughText = 40;

// In the order the candidates are read; ties go to the earlier one.
constexpr std::array<Orientation, 4> kOrientations = {Orientation::up, Orientation::right,
                                                      Orientation::left, Orientation::down};

std::size_t turnOf(Orientation orientation) {
  return static_cast<std::size_t>(
      std::find(kOrientations.begin(), kOrientations.end(), orientation) - kOrientations.begin());
}

}  // namespace

void runInProcess(TaskSource& source, const Work& work) {
  while (!source.finished()) {
    const std::optional<Task> task = source.next();
    if (!task) return;
    source.done(*task, work(*task));
  }
}

PlainSchedule::PlainSchedule(const std::vector<int64_t>& pages, int64_t pageCount) {
  for (const int64_t page : pages) {
    Entry entry;
    entry.page = page;
    entry.final = page < 0 || page >= pageCount;
    entries_.push_back(std::move(entry));
  }
}

std::optional<Task> PlainSchedule::start(std::size_t slot, std::size_t turn) {
  Entry& entry = entries_[slot];
  entry.states[turn] = State::running;
  return Task{slot, entry.page, kOrientations[turn]};
}

std::optional<Task> PlainSchedule::next() {
  // First the turns a sparse page is known to need: they hold up its entry.
  for (std::size_t slot = 0; slot < entries_.size(); ++slot) {
    const Entry& entry = entries_[slot];
    if (entry.final || entry.states[0] != State::read) continue;
    for (std::size_t turn = 1; turn < kOrientations.size(); ++turn) {
      if (entry.states[turn] == State::waiting) return start(slot, turn);
    }
  }
  for (std::size_t slot = 0; slot < entries_.size(); ++slot) {
    if (!entries_[slot].final && entries_[slot].states[0] == State::waiting) return start(slot, 0);
  }
  // Nothing certain is left: guess that the earliest pages still being read
  // upright are turned, so that a turned page costs about one reading's time.
  for (std::size_t slot = 0; slot < entries_.size(); ++slot) {
    const Entry& entry = entries_[slot];
    if (entry.final) continue;
    for (std::size_t turn = 1; turn < kOrientations.size(); ++turn) {
      if (entry.states[turn] == State::waiting) return start(slot, turn);
    }
  }
  return std::nullopt;
}

void PlainSchedule::done(const Task& task, std::optional<Reading> reading) {
  Entry& entry = entries_[task.slot];
  if (entry.final) return;
  const std::size_t turn = turnOf(task.orientation);
  if (!reading || !reading->drawn) {
    // An undrawable page has no reading in any orientation; a lost upright
    // reading leaves the page empty rather than trusting a turned guess.
    if (!reading && turn != 0) {
      entry.states[turn] = State::read;
      entry.texts[turn].clear();
      settle(entry);
      return;
    }
    entry.final = true;
    entry.text.clear();
    return;
  }
  entry.states[turn] = State::read;
  entry.texts[turn] = std::move(reading->text);
  settle(entry);
}

void PlainSchedule::settle(Entry& entry) {
  if (entry.states[0] != State::read) return;
  if (count(entry.texts[0]) >= kEnoughText) {
    entry.final = true;
    entry.text = std::move(entry.texts[0]);
    return;
  }
  if (std::any_of(entry.states.begin(), entry.states.end(),
                  [](State state) { return state != State::read; })) {
    return;
  }
  std::array<int64_t, 4> scores{};
  for (std::size_t turn = 0; turn < scores.size(); ++turn) scores[turn] = count(entry.texts[turn]);
  entry.final = true;
  entry.text = std::move(entry.texts[pick(scores)]);
}

bool PlainSchedule::wanted(const Task& task) const { return !entries_[task.slot].final; }

bool PlainSchedule::finished() const {
  return std::all_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.final; });
}

int64_t PlainSchedule::mostReadings() const {
  return static_cast<int64_t>(kOrientations.size()) *
         std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.final; });
}

std::string PlainSchedule::output() const {
  std::string output;
  for (std::size_t slot = 0; slot < entries_.size(); ++slot) {
    if (slot > 0) output += kPageSeparator;
    output += entries_[slot].text;
  }
  output += kOutputEnd;
  return output;
}

LayoutSchedule::LayoutSchedule(int64_t pages, std::ostream& out)
    : records_(static_cast<std::size_t>(std::max<int64_t>(0, pages))), out_(out) {}

std::optional<Task> LayoutSchedule::next() {
  if (handedOut_ == records_.size()) return std::nullopt;
  const std::size_t slot = handedOut_++;
  return Task{slot, static_cast<int64_t>(slot), Orientation::up};
}

void LayoutSchedule::done(const Task& task, std::optional<Reading> reading) {
  records_[task.slot] = reading ? std::move(reading->text) : std::string(kFallbackRecord);
  // The host reads line by line: a record goes out once every earlier page's
  // record has gone, never ahead of them. No flush: the stream's own
  // buffering decides when records reach the host.
  while (written_ < records_.size() && records_[written_]) {
    out_ << *records_[written_] << '\n';
    *records_[written_] = std::string();  // written: its memory can go
    ++written_;
  }
}

bool LayoutSchedule::wanted(const Task&) const { return true; }

bool LayoutSchedule::finished() const { return written_ == records_.size(); }

}  // namespace pagelens
