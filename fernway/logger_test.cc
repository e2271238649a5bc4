/*
 * Checks the form of one log entry against a fixed local time, then that entries logged by several
 * threads at once arrive whole. The second test puts a pipe in place of standard error, drains it
 * in a reader thread while the writers log, and cuts the collected bytes into entries of equal
 * size.
 */
#include "logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <regex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace fernway {
namespace {

TEST(Logger, EntryIsStampedAndEndsInOneLineFeed) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 0;
  local.tm_mday = 5;
  local.tm_hour = 7;
  local.tm_min = 3;
  local.tm_sec = 9;
  struct Case {
    std::string message, entry;
  } cases[] = {
      {"受け付け終了: EOF", "2026/01/05 07:03:09 受け付け終了: EOF\n"},
      {"ends already\n", "2026/01/05 07:03:09 ends already\n"},
      {"", "2026/01/05 07:03:09 \n"},
      {"two\nlines", "2026/01/05 07:03:09 two\nlines\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(log_entry(c.message, local), c.entry);
  }
}

// Entries from many threads arrive whole on standard error, each on its own
// line, even when each is larger than a pipe takes at once.
TEST(Logger, EntriesFromThreadsNeverInterleave) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  int saved = dup(STDERR_FILENO);
  dup2(pipe_fds[1], STDERR_FILENO);
  // Descriptor 2 is now the only write end, so restoring standard error below gives the reader its
  // end of file.
  close(pipe_fds[1]);
  std::string collected;
  // The reader must run before the writers are joined, as they block once the pipe is full.
  std::thread reader([&] {
    char buffer[65536];
    ssize_t got;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) collected.append(buffer, got);
  });

  constexpr int kThreads = 8, kEntries = 20;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      std::string message(100000, static_cast<char>('a' + t));
      for (int i = 0; i < kEntries; ++i) log_line(message);
    });
  }
  for (std::thread& writer : writers) writer.join();
  // Only after the last writer is done, and before reader.join(), which would otherwise wait
  // forever.
  dup2(saved, STDERR_FILENO);
  close(saved);
  reader.join();
  close(pipe_fds[0]);

  const std::regex stamp(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )");
  constexpr size_t kStamp = 20, kEntry = kStamp + 100000 + 1;
  ASSERT_EQ(collected.size(), kEntry * kThreads * kEntries);
  int count = 0;
  for (size_t start = 0; start < collected.size(); start += kEntry, ++count) {
    std::string_view line = std::string_view(collected).substr(start, kEntry);
    SCOPED_TRACE(count);
    ASSERT_TRUE(std::regex_match(std::string(line.substr(0, kStamp)), stamp));
    ASSERT_EQ(line.back(), '\n');
    // Index 100020, the line feed, must be the first byte that differs from the writer's letter.
    ASSERT_EQ(line.find_first_not_of(line[kStamp], kStamp), kEntry - 1) << "entry is mixed";
  }
  EXPECT_EQ(count, kThreads * kEntries);
}

}  // namespace
}  // namespace fernway
