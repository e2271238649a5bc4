// Joining a real Headscale on loopback, as the host starts the program.

#include <arpa/inet.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "test_support.h"

namespace fernway {
namespace {

using namespace std::chrono_literals;
using testing::Env;
using testing::Headscale;
using testing::Process;
using testing::program_path;
using testing::TempDir;

// Longer than the program's own 90-second join limit.
constexpr auto kJoinWait = 120s;

std::vector<std::string> args_for(const Headscale& server, const std::string& dir,
                                  std::vector<std::string> more = {}) {
  std::vector<std::string> args{"-name", "office", "-control", server.url(),
                                "-dir",  dir,      "-expose",  "8610=127.0.0.1:9"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The address of a "READY" line when it is one of 100.64.0.0/10.
std::optional<std::string> mesh_address(const std::string& line) {
  if (line.rfind("READY ", 0) != 0 || line.back() != '\n') return std::nullopt;
  std::string address = line.substr(6, line.size() - 7);
  in_addr parsed;
  if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) return std::nullopt;
  if ((ntohl(parsed.s_addr) & 0xFFC00000u) != 0x64400000u) return std::nullopt;
  return address;
}

TEST(Join, ReadyWithTheSameAddressAgainFromTheSameDirectory) {
  Headscale server;
  ASSERT_FALSE(server.url().empty());
  TempDir dir;
  std::string state = dir.file("state");  // created by the program
  std::string first;
  {
    Process fernway(program_path(), args_for(server, state), {{"TS_AUTHKEY", server.key()}});
    std::optional<std::string> line = fernway.read_line(kJoinWait);
    ASSERT_TRUE(line) << fernway.err();
    std::optional<std::string> address = mesh_address(*line);
    ASSERT_TRUE(address) << *line;
    first = *address;
    fernway.close_stdin();
    EXPECT_EQ(fernway.wait(30s), 0);
    EXPECT_EQ(fernway.out(), *line);  // one line, nothing more
    EXPECT_EQ(fernway.err(), "");     // without -v the library says nothing
  }
  struct stat made;
  ASSERT_EQ(stat(state.c_str(), &made), 0);
  EXPECT_TRUE(S_ISDIR(made.st_mode));
  EXPECT_EQ(made.st_mode & 0777, 0700u) << "the keys are the owner's alone";
  // The stored registration is enough: no key this time.
  Process again(program_path(), args_for(server, state), {{"TS_AUTHKEY", std::nullopt}});
  std::optional<std::string> line = again.read_line(kJoinWait);
  ASSERT_TRUE(line) << again.err();
  EXPECT_EQ(*line, "READY " + first + "\n");
  EXPECT_EQ(again.err(), "");
}

TEST(Join, StateDirectoryThatIsAFileFails) {
  Headscale server;
  ASSERT_FALSE(server.url().empty());
  TempDir dir;
  std::string file = dir.file("plain");
  std::ofstream(file) << "not a directory";
  Process fernway(program_path(), args_for(server, file), {{"TS_AUTHKEY", server.key()}});
  EXPECT_EQ(fernway.wait(kJoinWait), 1);
  EXPECT_EQ(fernway.out(),
            "ERROR 網に入れない: tsnet.Up: tsnet: mkdir " + file + ": not a directory\n");
  EXPECT_EQ(fernway.err(), "");
}

// A node without a key and without a stored registration can only log in
// interactively, which nobody does: the join runs out its 90 seconds.
TEST(Join, WithoutKeyOrRegistrationFailsWhenTheLimitRunsOut) {
  Headscale server;
  ASSERT_FALSE(server.url().empty());
  TempDir dir;
  // A key under the library's other name must not be picked up either.
  Process fernway(program_path(), args_for(server, dir.file("state")),
                  {{"TS_AUTHKEY", std::nullopt},
                   {"TS_AUTH_KEY", server.key()},
                   {"TS_CLIENT_SECRET", server.key()}});
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fernway.wait(kJoinWait), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 89s);
  EXPECT_EQ(fernway.out(), "ERROR 網に入れない: tsnet.Up: context deadline exceeded\n");
  EXPECT_EQ(fernway.err(), "");
}

// With -v the library's own lines reach standard error, each in the logger's
// form, and the auth key appears nowhere.
TEST(Join, VerboseLogsTheLibraryWithoutTheKey) {
  Headscale server;
  ASSERT_FALSE(server.url().empty());
  TempDir dir;
  Process fernway(program_path(), args_for(server, dir.file("state"), {"-v"}),
                  {{"TS_AUTHKEY", server.key()}});
  std::optional<std::string> line = fernway.read_line(kJoinWait);
  ASSERT_TRUE(line) << fernway.err();
  EXPECT_TRUE(mesh_address(*line)) << *line;
  std::this_thread::sleep_for(1s);  // let some of the library's later lines come too
  fernway.close_stdin();
  EXPECT_EQ(fernway.wait(30s), 0);

  // Each entry starts with the date and time; a message of several lines (the
  // library logs network maps that way) keeps its later lines as they are.
  std::string err = fernway.err();
  ASSERT_FALSE(err.empty());
  ASSERT_EQ(err.back(), '\n');
  const std::regex stamp(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )");
  EXPECT_TRUE(std::regex_search(err.substr(0, 20), stamp, std::regex_constants::match_continuous));
  size_t lines = 0;
  for (size_t start = 0; start < err.size(); start = err.find('\n', start) + 1) {
    if (std::regex_search(err.substr(start, 20), stamp, std::regex_constants::match_continuous)) {
      ++lines;
    }
  }
  EXPECT_GT(lines, 10u);
  EXPECT_NE(err.find("magicsock"), std::string::npos) << "no line of the library's backend";
  EXPECT_EQ(err.find(server.key()), std::string::npos);
  EXPECT_EQ(fernway.out().find(server.key()), std::string::npos);
}

// Some parts of the library write to Go's standard logger instead of the log
// the node is given; without -v that reaches standard error no more than the
// rest, with -v it comes in the logger's form. A control server whose
// certificate nobody signed makes the library complain that way.
TEST(Join, LibraryLinesOfGosStandardLoggerFollowVerbose) {
  TempDir dir;
  std::string key = dir.file("key.pem"), cert = dir.file("cert.pem");
  ASSERT_EQ(std::system(
                ("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -keyout " +
                 key + " -out " + cert + " 2>/dev/null")
                    .c_str()),
            0);
  Process server(
      "/usr/bin/python3",
      {"-c",
       "import http.server, ssl, sys\n"
       "s = http.server.HTTPServer(('127.0.0.1', 0), http.server.BaseHTTPRequestHandler)\n"
       "c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
       "c.load_cert_chain(sys.argv[1], sys.argv[2])\n"
       "s.socket = c.wrap_socket(s.socket, server_side=True)\n"
       "print(s.server_address[1], flush=True)\n"
       "s.serve_forever()\n",
       cert, key});
  std::optional<std::string> port = server.read_line(30s);
  ASSERT_TRUE(port) << server.err();
  std::string url = "https://127.0.0.1:" + port->substr(0, port->size() - 1);

  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "-v" : "without -v");
    std::vector<std::string> args{"-name",   "office", "-control",
                                  url,       "-dir",   dir.file(verbose ? "state-v" : "state"),
                                  "-expose", ","};
    if (verbose) args.push_back("-v");
    Process fernway(program_path(), args, {{"TS_AUTHKEY", "hskey-auth-never-valid"}});
    std::this_thread::sleep_for(5s);  // some tries at the server
    fernway.close_stdin();
    EXPECT_EQ(fernway.wait(30s), 0);
    EXPECT_EQ(fernway.out(), "");
    std::string err = fernway.err();
    if (!verbose) {
      EXPECT_EQ(err, "");
      continue;
    }
    const std::regex complaint(R"((^|\n)\d{4}/\d\d/\d\d \d\d:\d\d:\d\d tlsdial: [^\n]*\n)");
    EXPECT_TRUE(std::regex_search(err, complaint)) << err;
    EXPECT_EQ(err.find("hskey-auth-never-valid"), std::string::npos);
  }
}

}  // namespace
}  // namespace fernway
