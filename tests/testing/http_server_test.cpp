#include "testing/http_server.hpp"

#include <atomic>
#include <csignal>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/ssl.h>

namespace tamsket::testing {
namespace {

std::atomic<int> sigpipes{0};

// Counts SIGPIPE instead of ignoring it (as the test main does) while it lives.
class SigpipeCounter {
 public:
  SigpipeCounter() {
    sigpipes = 0;
    struct sigaction sa {};
    sa.sa_handler = [](int) { ++sigpipes; };
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, &old_);
  }
  ~SigpipeCounter() { sigaction(SIGPIPE, &old_, nullptr); }

 private:
  struct sigaction old_ {};
};

// Sends one request, reads the first bytes of the answer and drops the connection with the
// rest of a large body still coming.
void hang_up_early(std::uint16_t port, bool tls) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string request = "GET /big HTTP/1.1\r\nHost: localhost\r\n\r\n";
  char buf[4096];
  if (tls) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    ASSERT_EQ(SSL_connect(ssl), 1);
    ASSERT_GT(SSL_write(ssl, request.data(), static_cast<int>(request.size())), 0);
    ASSERT_GT(SSL_read(ssl, buf, sizeof buf), 0);
    SSL_free(ssl);  // no close_notify: the peer just goes
    SSL_CTX_free(ctx);
  } else {
    ASSERT_GT(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), 0);
    ASSERT_GT(::recv(fd, buf, sizeof buf, 0), 0);
  }
  ::close(fd);  // unread data: the peer gets a reset
}

TEST(LoopbackServer, ClientThatHangsUpMidBodyRaisesNoSigpipe) {
  for (bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    SigpipeCounter counter;
    {
      HttpServer server([](const ServerRequest&) { return ServerResponse{.body = std::string(32 << 20, 'x')}; }, tls);
      for (int i = 0; i < 3; ++i) hang_up_early(server.port(), tls);
    }  // joins the connection threads, after their failed writes
    EXPECT_EQ(sigpipes.load(), 0);
  }
}

}  // namespace
}  // namespace tamsket::testing
