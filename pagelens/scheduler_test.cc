/*
 * Drives the two schedules by hand, with no worker processes and no real pages: tasks come out of
 * next(), made-up readings go back through done(), and the tests check the order of the tasks and
 * the text that results. For the plain schedule, a run that reads one task at a time gives the
 * expected output, and simulated runs with more workers and other finishing orders must match it.
 * The layout schedule is checked through the stream it writes to, after each call to done(). A
 * text's length matters more than its letters, since 40 counted scalars is what makes an upright
 * reading enough.
 */
#include "scheduler.h"

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "messages.h"

namespace pagelens {
namespace {

using enum Orientation;

// Each 'x' counts as one scalar, so `n` is exactly the score the schedule compares.
std::string scalars(int n) { return std::string(static_cast<std::size_t>(n), 'x'); }

// Readings by page and orientation; pages listed in `undrawn` cannot be drawn.
struct Script {
  std::map<std::pair<int64_t, Orientation>, std::string> texts;
  std::vector<int64_t> undrawn;

  // Fits both `Work` and the direct calls in `simulate`. A pair missing from `texts` is a page
  // that was drawn but read as empty, which is not the same as an undrawable one.
  Reading operator()(const Task& task) const {
    for (const int64_t page : undrawn) {
      if (page == task.page) return {false, {}};
    }
    const auto found = texts.find({task.page, task.orientation});
    return {true, found == texts.end() ? std::string() : found->second};
  }
};

// Which running task ends first.
enum class Finish { oldest, newest };

// Plays a run with `workers` at once, ending tasks in the given order.
std::string simulate(const std::vector<int64_t>& pages, int64_t pageCount, const Script& script,
                     std::size_t workers, Finish finish) {
  PlainSchedule schedule(pages, pageCount);
  std::vector<Task> running;
  while (!schedule.finished()) {
    // Fills every free worker before any task ends, so guessed turns really are under way when an
    // upright reading arrives.
    while (running.size() < workers) {
      const std::optional<Task> task = schedule.next();
      if (!task) break;
      running.push_back(*task);
    }
    // With nothing running, no done() can come to change the schedule, so the loop would never
    // end. The word cannot pass for a real output, which ends in "\n".
    if (running.empty()) return "stalled";
    const auto ending = finish == Finish::oldest ? running.begin() : running.end() - 1;
    // Copied first, because erasing the element invalidates `ending`.
    const Task task = *ending;
    running.erase(ending);
    schedule.done(task, script(task));
  }
  return schedule.output();
}

TEST(PlainSchedule, GivesTheOneAtATimeOutputWhateverTheWorkersAndTheirOrder) {
  Script script;
  // Page 0 rich upright; 1 turned right; 2 sparse everywhere with a tie; 3
  // undrawable; 4 with a rich turn that must lose to a rich upright reading.
  script.texts[{0, up}] = scalars(40);
  script.texts[{1, up}] = "ab";
  script.texts[{1, right}] = scalars(60);
  script.texts[{1, left}] = scalars(7);
  // Scores 3, 4, 4 and 0: right and left tie, and right wins as the earlier candidate.
  script.texts[{2, up}] = "aaa";
  script.texts[{2, right}] = "bbbb";
  script.texts[{2, left}] = "cccc";
  script.texts[{4, up}] = scalars(41);
  script.texts[{4, down}] = scalars(90);
  script.undrawn = {3};
  // Covers repeated pages, which get an entry each, indexes outside 0..4, and an empty selection,
  // which is finished before any task.
  const std::vector<std::vector<int64_t>> selections = {
      {0, 1, 2, 3, 4}, {4, 4, 1, -1, 9, 1}, {2}, {}, {3, 3, 0}};
  for (const std::vector<int64_t>& pages : selections) {
    PlainSchedule alone(pages, 5);
    runInProcess(alone, script);
    const std::string expected = alone.output();
    for (const std::size_t workers : {1u, 2u, 3u, 4u, 16u}) {
      for (const Finish finish : {Finish::oldest, Finish::newest}) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(pages) << " " << workers
                                        << " workers, " << static_cast<int>(finish));
        EXPECT_EQ(simulate(pages, 5, script, workers, finish), expected);
      }
    }
  }
  // The loop above only shows that the runs agree with each other; this pins the text itself. Page
  // 3 is the empty entry between two form feeds.
  PlainSchedule all({0, 1, 2, 3, 4}, 5);
  runInProcess(all, script);
  EXPECT_EQ(all.output(), scalars(40) + "\f" + scalars(60) + "\fbbbb\f\f" + scalars(41) + "\n");
}

// Ends because next() marks each task it returns as running and so never offers it twice; no
// reading is handed back in between.
std::vector<Task> handOutAll(PlainSchedule& schedule) {
  std::vector<Task> tasks;
  for (std::optional<Task> task = schedule.next(); task; task = schedule.next()) {
    tasks.push_back(*task);
  }
  return tasks;
}

TEST(PlainSchedule, HandsOutUprightReadingsFirstThenTurnsOfTheEarliestPages) {
  PlainSchedule schedule({5, 7}, 10);
  EXPECT_EQ(handOutAll(schedule), (std::vector<Task>{{0, 5, up},
                                                     {1, 7, up},
                                                     {0, 5, right},
                                                     {0, 5, left},
                                                     {0, 5, down},
                                                     {1, 7, right},
                                                     {1, 7, left},
                                                     {1, 7, down}}));
  // An empty next() only means nothing is left to start; the eight readings are still out.
  EXPECT_FALSE(schedule.finished());
}

TEST(PlainSchedule, ATurnKnownToBeNeededGoesBeforeTheNextUprightReading) {
  PlainSchedule schedule({0, 1}, 2);
  const Task first = *schedule.next();
  // Six scalars are below 40, so page 0's turns are now certain work and go ahead of page 1's
  // upright reading.
  schedule.done(first, Reading{true, "sparse"});
  EXPECT_EQ(handOutAll(schedule), (std::vector<Task>{{0, 0, right},
                                                     {0, 0, left},
                                                     {0, 0, down},
                                                     {1, 1, up},
                                                     {1, 1, right},
                                                     {1, 1, left},
                                                     {1, 1, down}}));
}

TEST(PlainSchedule, DropsGuessedTurnsOnceTheUprightReadingIsRich) {
  PlainSchedule schedule({0}, 1);
  const std::vector<Task> tasks = handOutAll(schedule);
  ASSERT_EQ(tasks.size(), 4u);
  // A turn may end before the upright reading. Its text is kept, but even 80 scalars settle
  // nothing until the upright one is known.
  schedule.done(tasks[1], Reading{true, scalars(80)});
  EXPECT_TRUE(schedule.wanted(tasks[2]));
  // Exactly 40 is already enough, so the entry becomes final without comparing the 80 scalars of
  // the turn.
  schedule.done(tasks[0], Reading{true, scalars(40)});
  EXPECT_TRUE(schedule.finished());
  EXPECT_FALSE(schedule.wanted(tasks[2]));
  EXPECT_FALSE(schedule.wanted(tasks[3]));
  // A late reading for a final entry is ignored, however long it is.
  schedule.done(tasks[3], Reading{true, scalars(99)});
  EXPECT_EQ(schedule.output(), scalars(40) + "\n");
}

TEST(PlainSchedule, ALostReadingLeavesItsPageOrItsTurnEmpty) {
  struct Case {
    const char* name;
    std::optional<Orientation> lost;
    std::string expected;
  };
  // Up "ab", right 5, left 9 (lost or not), down 3 scalars.
  const Case cases[] = {
      {"nothing lost", std::nullopt, scalars(9) + "\n"},
      {"the upright reading lost: the page is empty", up, "\n"},
      {"a turn lost: it reads as nothing", left, scalars(5) + "\n"},
      {"the last turn lost", down, scalars(9) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlainSchedule schedule({0}, 1);
    const std::map<Orientation, std::string> texts = {
        {up, "ab"}, {right, scalars(5)}, {left, scalars(9)}, {down, scalars(3)}};
    // Tasks end in the order up, right, left, down. When the upright one is lost, the entry is
    // final at once and the other three readings are ignored. When left is lost, the scores are 2,
    // 5, 0 and 3, so right wins.
    for (const Task& task : handOutAll(schedule)) {
      // An empty `lost` equals no orientation, so the first case loses nothing.
      schedule.done(task, c.lost == task.orientation
                              ? std::nullopt
                              : std::optional<Reading>(Reading{true, texts.at(task.orientation)}));
    }
    EXPECT_TRUE(schedule.finished());
    EXPECT_EQ(schedule.output(), c.expected);
  }
}

TEST(PlainSchedule, NeedsAtMostFourReadingsForEachPageInRange) {
  PlainSchedule schedule({-1, 0, 3, 2, 2}, 3);
  // Only 0, 2 and 2 lie in 0..2, and the repeated page counts twice: 3 entries times 4 readings.
  EXPECT_EQ(schedule.mostReadings(), 12);
  EXPECT_FALSE(schedule.finished());
  PlainSchedule none({-1, 3}, 3);
  // Entries out of range are final from construction, so there is nothing to read, yet both still
  // take their place in the output.
  EXPECT_TRUE(none.finished());
  EXPECT_FALSE(none.next());
  EXPECT_EQ(none.output(), "\f\n");
}

TEST(LayoutSchedule, WritesEachRecordOnceItAndAllBeforeItAreDone) {
  std::ostringstream out;
  LayoutSchedule schedule(4, out);
  std::vector<Task> tasks;
  for (std::optional<Task> task = schedule.next(); task; task = schedule.next()) {
    tasks.push_back(*task);
  }
  ASSERT_EQ(tasks.size(), 4u);
  EXPECT_EQ(tasks[2], (Task{2, 2, up}));
  schedule.done(tasks[2], Reading{true, "c"});
  EXPECT_EQ(out.str(), "");
  // The layout schedule does not look at `drawn`: the record is written as given.
  schedule.done(tasks[0], Reading{false, "a"});
  EXPECT_EQ(out.str(), "a\n");
  // The fallback record fills the gap at page 1, so this one call also releases page 2's record,
  // held since it was read.
  schedule.done(tasks[1], std::nullopt);
  EXPECT_EQ(out.str(), "a\n" + std::string(kFallbackRecord) + "\nc\n");
  EXPECT_FALSE(schedule.finished());
  schedule.done(tasks[3], Reading{true, "d"});
  EXPECT_TRUE(schedule.finished());
  EXPECT_EQ(out.str(), "a\n" + std::string(kFallbackRecord) + "\nc\nd\n");
}

}  // namespace
}  // namespace pagelens
