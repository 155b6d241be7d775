#pragma once
// HTTP(S) GET on libcurl with the guard rails every caller needs: only http/https (or https
// only), no scheme guessing, no downgrade on redirect, header values checked, bodies capped.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/error.hpp"

namespace tamsket {

struct HttpSettings {
  std::string user_agent;
  long connect_timeout_ms = 0;  // 0: libcurl's default
  long timeout_ms = 0;          // whole transfer; 0: none
  // Abort when fewer than low_speed_bytes arrive per low_speed_seconds (0: off).
  long low_speed_bytes = 0;
  long low_speed_seconds = 0;
  bool https_only = false;
  bool follow_redirects = true;
  long max_redirects = 10;
  // Extra trusted CA bundle (tests' loopback TLS servers); empty: the system store.
  std::string ca_file;
  // Cap for whole-body reads; 0: no cap.
  std::uint64_t max_body_bytes = 0;
};

struct HttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  bool head_only = false;
  // Polled during the transfer (at least once a second, also while idle); returning true
  // stops it and the call fails with "aborted".
  std::function<bool()> cancelled;
};

struct HttpResponse {
  long status = 0;
  std::optional<std::uint64_t> content_length;  // as announced by the final response
  std::map<std::string, std::string> headers;    // lower-case names, final response only
  std::string effective_url;
  std::string body;  // empty for streamed requests
};

class HttpClient {
 public:
  explicit HttpClient(HttpSettings settings = {});

  // Whole body in memory; fails with "response body too large" past max_body_bytes.
  Result<HttpResponse> get(const HttpRequest& request) const;

  // Streams the body: `on_head` sees status and headers once (return false to stop),
  // `on_data` each chunk (return false to stop; the call then fails with "aborted").
  Result<HttpResponse> get_stream(const HttpRequest& request,
                                  const std::function<bool(const HttpResponse& head)>& on_head,
                                  const std::function<bool(std::string_view chunk)>& on_data) const;

  const HttpSettings& settings() const { return settings_; }

 private:
  HttpSettings settings_;
};

// True for "http://..." or "https://..." (any case); nothing else is fetched.
bool is_http_url(std::string_view url);
bool is_https_url(std::string_view url);

}  // namespace tamsket
