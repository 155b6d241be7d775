/*
 * Runs HttpClient against a local HttpServer whose handler builds each reply, so a test controls
 * both ends of the exchange. Checks use the client's result and, where it matters that nothing was
 * sent, the server's record of requests. An HTTP status such as 416 still comes back as a
 * response, while refused, cut or aborted transfers come back as errors with a message. Handlers
 * capture local variables by reference, so those must be declared before the server that uses
 * them.
 */
#include "support/http.hpp"

#include <gtest/gtest.h>

#include "testing/http_server.hpp"

namespace tamsket {
namespace {

using testing::HttpServer;
using testing::ServerRequest;
using testing::ServerResponse;

TEST(Http, GetSendsHeadersAndReadsTheWholeBody) {
  HttpServer server([](const ServerRequest& r) {
    ServerResponse resp;
    // Echoes what arrived, so the assertions on the body check the request that was sent. The
    // header is looked up in lower case although the client sends it in mixed case.
    resp.body = "path=" + r.target + " ua=" + r.header("user-agent") + " x=" + r.header("x-school-identifier");
    resp.headers = {{"Content-Type", "text/plain"}};
    return resp;
  });
  HttpClient client({.user_agent = "Agent/1.0"});
  auto r = client.get({server.base_url() + "/a/b?q=1", {{"X-School-Identifier", "dom"}}});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "path=/a/b?q=1 ua=Agent/1.0 x=dom");
  EXPECT_EQ(r->headers["content-type"], "text/plain");
  EXPECT_EQ(r->content_length, r->body.size());
}

TEST(Http, RefusesWhatItMustNotFetchOrSend) {
  HttpServer server([](const ServerRequest&) { return ServerResponse{}; });
  HttpClient client;
  struct Case {
    HttpRequest req;
    const char* contains;
  };
  // The CR LF in the header value would end that header and start a second one, "X-Evil: 1", if it
  // were passed on.
  const std::vector<Case> cases = {
      {{"ftp://127.0.0.1/x"}, "only http and https"},
      {{"file:///etc/passwd"}, "only http and https"},
      {{"127.0.0.1:80/x"}, "only http and https"},  // no scheme guessing
      {{server.base_url() + "/", {{"Authorization", "Bearer a\r\nX-Evil: 1"}}}, "invalid header value"},
      {{server.base_url() + "/", {{"Bad\nName", "v"}}}, "invalid header value"},
  };
  for (const auto& c : cases) {
    auto r = client.get(c.req);
    ASSERT_FALSE(r) << c.req.url;
    EXPECT_NE(r.error().message.find(c.contains), std::string::npos) << r.error().message;
  }
  // The header cases name this running server, so a request sent despite the reported error would
  // be recorded here.
  EXPECT_TRUE(server.requests().empty());
  HttpClient secure({.https_only = true});
  auto plain = secure.get({server.base_url() + "/"});
  ASSERT_FALSE(plain);
  EXPECT_NE(plain.error().message.find("https is required"), std::string::npos);
}

TEST(Http, CapsBodiesAndStreamsWithAbort) {
  HttpServer server([](const ServerRequest&) {
    ServerResponse r;
    r.body = std::string(100'000, 'x');
    return r;
  });
  HttpClient capped({.max_body_bytes = 1000});
  auto big = capped.get({server.base_url() + "/"});
  ASSERT_FALSE(big);
  // Going over the cap is an error; the caller does not get the first 1000 bytes as if they were
  // the body.
  EXPECT_EQ(big.error().message, "response body too large");

  HttpClient client;
  std::size_t seen = 0;
  long status = 0;
  // The first callback gets the response head, the second gets the body in pieces. Returning true
  // lets the transfer go on.
  auto streamed = client.get_stream(
      {server.base_url() + "/"}, [&](const HttpResponse& h) { status = h.status; return true; },
      [&](std::string_view chunk) { seen += chunk.size(); return true; });
  ASSERT_TRUE(streamed);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(seen, 100'000u);
  // Streamed bytes go to the callback and are not collected in the response as well.
  EXPECT_TRUE(streamed->body.empty());
  auto stopped = client.get_stream({server.base_url() + "/"}, [](const HttpResponse&) { return true; },
                                   [](std::string_view) { return false; });
  // Returning false from the chunk callback ends the call with an error, so a stopped transfer
  // can't be taken for a complete one.
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message, "aborted");
}

TEST(Http, RangesAndDroppedConnections) {
  const std::string bytes = "0123456789";
  HttpServer server([&](const ServerRequest& r) {
    if (r.path == "/cut") {
      ServerResponse resp;
      resp.body = bytes;
      resp.cut_after = 4;
      return resp;
    }
    return testing::serve_bytes(r, bytes);
  });
  HttpClient client;
  auto part = client.get({server.base_url() + "/f", {{"Range", "bytes=4-"}}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  // An open range from offset 4 covers indexes 4 to 9, six of the ten bytes.
  EXPECT_EQ(part->body, "456789");
  EXPECT_EQ(part->headers["content-range"], "bytes 4-9/10");
  // Offset 10 is one past the last index, 9, so no byte satisfies the range.
  auto past = client.get({server.base_url() + "/f", {{"Range", "bytes=10-"}}});
  ASSERT_TRUE(past);
  EXPECT_EQ(past->status, 416);
  auto cut = client.get({server.base_url() + "/cut"});
  ASSERT_FALSE(cut);
  EXPECT_NE(cut.error().message.find("error sending request"), std::string::npos);
}

TEST(Http, TlsWithTheTestCertificateAndNoDowngradeOnRedirect) {
  HttpServer plain([](const ServerRequest&) {
    ServerResponse r;
    r.body = "plain";
    return r;
  });
  // The handler reads the base URL of `plain`, which therefore has to outlive this server. The
  // last argument turns on TLS.
  HttpServer tls(
      [&](const ServerRequest& r) {
        ServerResponse resp;
        if (r.path == "/down") {
          resp.status = 302;
          resp.headers = {{"Location", plain.base_url() + "/"}};
        } else {
          resp.body = "secure";
        }
        return resp;
      },
      true);
  HttpClient untrusted;
  EXPECT_FALSE(untrusted.get({tls.base_url() + "/"}));  // unknown certificate
  HttpClient client({.https_only = true, .ca_file = tls.ca_file()});
  auto ok = client.get({tls.base_url() + "/"});
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(ok->body, "secure");
  // https_only is left off, so the refusal below comes from the redirect from https to http and
  // not from that option.
  HttpClient lenient({.ca_file = tls.ca_file()});
  auto down = lenient.get({tls.base_url() + "/down"});
  EXPECT_FALSE(down);
  // An empty record shows that the redirect target was not contacted at all.
  EXPECT_TRUE(plain.requests().empty());
}

TEST(Http, HeadAndConnectionFailures) {
  HttpServer server([](const ServerRequest&) {
    ServerResponse r;
    r.body = "abc";
    return r;
  });
  HttpClient client({.connect_timeout_ms = 3000});
  HttpRequest head{server.base_url() + "/"};
  head.head_only = true;
  auto h = client.get(head);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->status, 200);
  EXPECT_EQ(server.requests().back().method, "HEAD");
  // A port nothing listens on.
  auto refused = client.get({"http://127.0.0.1:1/"});
  ASSERT_FALSE(refused);
  // The message carries the URL, so a log line shows which address failed.
  EXPECT_NE(refused.error().message.find("http://127.0.0.1:1/"), std::string::npos);
}

}  // namespace
}  // namespace tamsket
