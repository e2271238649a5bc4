/*
 * Exercises TCP listening and connecting over real loopback sockets, along with the error texts
 * callers get. Port numbers come from free_port, which has closed its probe socket by the time it
 * returns, so a port is only likely to be still free when a test uses it. One thread plays both
 * ends: the kernel completes a loopback connect into the listener's queue, so tcp_connect can
 * return before accept is called.
 */
#include "tcp.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace fernway {
namespace {

using testing::free_port;

TEST(TcpListen, EmptyHostTakesIPv4AndIPv6) {
  std::string port = std::to_string(free_port());
  std::string error;
  std::unique_ptr<Listener> listener;
  ASSERT_TRUE(tcp_listen(":" + port, &listener, &error)) << error;
  // One IPv6 socket must serve all three: IPv4 clients reach it as mapped addresses, and localhost
  // may resolve to either family.
  for (std::string address : {"127.0.0.1:" + port, "[::1]:" + port, "localhost:" + port}) {
    SCOPED_TRACE(address);
    int client = -1;
    ASSERT_TRUE(tcp_connect(address, &client, &error)) << error;
    int server = -1;
    ASSERT_TRUE(listener->accept(&server, &error)) << error;
    ASSERT_TRUE(stream_write(client, "hi", 2));
    char buffer[2];
    EXPECT_EQ(stream_read(server, buffer, 2), 2);
    stream_close(client);
    stream_close(server);
  }
}

TEST(TcpListen, FailsWithTheReason) {
  std::string port = std::to_string(free_port());
  std::string error;
  std::unique_ptr<Listener> holder;
  // Stays open through the loop, so the first case collides with a live listener, which
  // SO_REUSEADDR does not permit.
  ASSERT_TRUE(tcp_listen("127.0.0.1:" + port, &holder, &error)) << error;
  struct Case {
    std::string address;
    std::string error;
  };
  // 4294967376 is 2^32 + 80, which a 32-bit truncation would turn into port 80. "::1:80" splits at
  // its last colon, leaving the unbracketed host "::1".
  const Case cases[] = {
      {"127.0.0.1:" + port, "bind: Address already in use"},
      {"127.0.0.1", "missing port in address"},
      {"::1:80", "too many colons in address"},
      {"[::1:80", "missing ']' in address"},
      {"127.0.0.1:99999", "invalid port 99999"},
      {"127.0.0.1:4294967376", "invalid port 4294967376"},
      {"127.0.0.1: 80", "invalid port  80"},
      {"127.0.0.1:+80", "invalid port +80"},
      {"127.0.0.1:no-such-service", "lookup: Servname not supported for ai_socktype"},
      {"192.0.2.1:" + port, "bind: Cannot assign requested address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    std::unique_ptr<Listener> listener;
    std::string reason;
    EXPECT_FALSE(tcp_listen(c.address, &listener, &reason));
    EXPECT_FALSE(listener);
    EXPECT_EQ(reason, c.error);
  }
}

TEST(TcpListen, ListensAgainWhileOldConnectionsLinger) {
  std::string address = "127.0.0.1:" + std::to_string(free_port());
  std::string error;
  std::unique_ptr<Listener> listener;
  ASSERT_TRUE(tcp_listen(address, &listener, &error)) << error;
  int client = -1;
  ASSERT_TRUE(tcp_connect(address, &client, &error)) << error;
  int server = -1;
  ASSERT_TRUE(listener->accept(&server, &error)) << error;
  // The listening side closes first, so its end of the connection stays in
  // TIME_WAIT on the listening port.
  stream_close(server);
  char byte;
  EXPECT_EQ(stream_read(client, &byte, 1), 0);
  stream_close(client);
  // Only the lingering connection may hold the port now; a live listener would make the next bind
  // fail.
  listener.reset();
  EXPECT_TRUE(tcp_listen(address, &listener, &error)) << error;
}

TEST(TcpConnect, FailsWithTheAddressAndTheReason) {
  std::string address = "127.0.0.1:" + std::to_string(free_port());
  std::string error;
  int fd = -1;
  EXPECT_FALSE(tcp_connect(address, &fd, &error));
  EXPECT_EQ(error, address + ": connect: Connection refused");
  EXPECT_FALSE(tcp_connect("no-such-host.invalid:80", &fd, &error));
  EXPECT_EQ(error.rfind("no-such-host.invalid:80: lookup: ", 0), 0u) << error;
  // Neither failure wrote to fd, which is set only on success.
  EXPECT_EQ(fd, -1);
}

}  // namespace
}  // namespace fernway
