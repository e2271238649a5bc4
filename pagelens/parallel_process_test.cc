// The program reading with several workers, as its host sees it: the same bytes
// as one worker gives, and no process left once it has ended or been stopped.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace pagelens {
namespace {

using namespace std::chrono_literals;
using testkit::fixture;
using testkit::pagelensBinary;
using testkit::readFile;
using testkit::runProgram;

// The parameter holds the arguments that follow the PDF's name.
class ParallelRunSame : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ParallelRunSame, WritesWhatOneWorkerWrites) {
  std::vector<std::string> arguments{fixture("mixed.pdf")};
  arguments.insert(arguments.end(), GetParam().begin(), GetParam().end());
  const auto one = runProgram(pagelensBinary(), arguments, std::nullopt, {"PAGELENS_JOBS=1"});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.err, "");
  // The empty value and a count far above the document's seven pages must not change the output
  // either.
  for (const char* jobs : {"PAGELENS_JOBS=4", "PAGELENS_JOBS=", "PAGELENS_JOBS=64"}) {
    SCOPED_TRACE(jobs);
    const auto many = runProgram(pagelensBinary(), arguments, std::nullopt, {jobs});
    EXPECT_EQ(many.status, 0);
    EXPECT_EQ(many.err, "");
    EXPECT_EQ(many.out, one.out);
  }
}

// mixed.pdf: upright, turned, empty, drawn up, undrawable, upside down, short.
INSTANTIATE_TEST_SUITE_P(
    Mixed, ParallelRunSame,
    testing::Values(std::vector<std::string>{},
                    std::vector<std::string>{"--pages", "4,9,2,4,0,5,7,1,6", "--max-pages", "8"},
                    std::vector<std::string>{"--max-pages", "3"},
                    std::vector<std::string>{"--layout"},
                    std::vector<std::string>{"--layout", "--boxes", "--max-pages", "5"}));

// The processes whose environment holds `marker`: the program, its workers
// and whatever they started.
int carrying(const std::string& marker) {
  // Entries of /proc with all-digit names are processes. A child inherits the environment, so
  // workers and their own children are counted along with the program.
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string environment = readFile("/proc/" + pid + "/environ");
    // Each entry in environ ends with a NUL. Matching it too keeps a marker ending in "-1" from
    // being found inside one ending in "-15".
    if (environment.find(marker + '\0') != std::string::npos) ++found;
  }
  return found;
}

// Waits up to `limit` for the number of marked processes to satisfy `done`.
template <typename Done>
bool awaitCarrying(const std::string& marker, Done done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done(carrying(marker))) {
    // The time is looked at only after a count has failed, so the condition is tested at least
    // once whatever the limit.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(ParallelRun, LeavesNoWorkerBehind) {
  // The test's own process id keeps runs going on at the same time from counting each other's
  // processes.
  const std::string normal = "PAGELENS_TEST_MARKER=done-" + std::to_string(::getpid());
  const auto result = runProgram(pagelensBinary(), {fixture("three-pages.pdf")}, std::nullopt,
                                 {"PAGELENS_JOBS=3", normal});
  EXPECT_EQ(result.status, 0);
  // Counted once without waiting: after a normal end the workers must already be gone when
  // runProgram returns.
  EXPECT_EQ(carrying(normal), 0);

  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const std::string marker =
        "PAGELENS_TEST_MARKER=" + std::to_string(::getpid()) + "-" + std::to_string(signal);
    // posix_spawn gives the child exactly the environment passed to it, so the current one is
    // copied before the two entries are added.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    environment.push_back("PAGELENS_JOBS=4");
    environment.push_back(marker);
    // These pointers lead into the strings of environment, so they are collected only after its
    // last push_back, which could have moved them.
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = pagelensBinary(), pdf = fixture("bench.pdf");
    char* argv[] = {program.data(), pdf.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 of the child goes to /dev/null, which keeps page texts out of the test's
    // output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The program and its four workers, all at work.
    EXPECT_TRUE(awaitCarrying(
        marker, [](int n) { return n >= 5; }, 60s));
    ::kill(pid, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The program must die by the signal itself. A handler that ended in exit would give a normal
    // status and fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    // Workers may outlive the program for a moment, so the count is polled for up to ten seconds.
    EXPECT_TRUE(awaitCarrying(
        marker, [](int n) { return n == 0; }, 10s))
        << carrying(marker) << " left";
  }
}

}  // namespace
}  // namespace pagelens
