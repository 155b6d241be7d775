/*
 * Fetches http and https addresses with libcurl, either collecting the body in memory or passing
 * it on piece by piece. Both ways run through perform, which checks the address and headers, sets
 * up a new handle and blocks until the transfer ends. Meanwhile libcurl calls on_header, on_body
 * and on_progress, which share one Transfer on perform's stack. A callback that breaks off leaves
 * a flag there, and perform looks at the flags before libcurl's own result.
 */
#include "support/http.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>

#include "support/url.hpp"

namespace tamsket {
namespace {

// Threads that arrive together wait here until the one initialisation is done, so no handle is
// made before it.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only `s` is folded to lower case; `prefix` must be given in lower case or it cannot match.
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// A line break inside a header would start another header, so it counts as control; a tab does
// not. The unsigned cast lets bytes from 0x80 up pass, which as negative chars would fall below
// 0x20.
bool has_control(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != '\t') || u == 0x7F;
  });
}

// Its pointers borrow perform's arguments and handle, so it must not outlive that call. A null
// `on_data` means the body is collected in `response`.
struct Transfer {
  const HttpSettings* settings;
  const std::function<bool(const HttpResponse&)>* on_head = nullptr;
  const std::function<bool(std::string_view)>* on_data = nullptr;
  HttpResponse response;
  bool head_delivered = false;
  bool stopped = false;
  // Kept apart from `stopped` because libcurl reports both as the same kind of write error.
  bool too_large = false;
  CURL* curl = nullptr;
  const std::function<bool()>* cancelled = nullptr;
};

// libcurl hands over one whole header line at a time, without a closing zero byte. Returning its
// full length tells libcurl to go on.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {
    t->response.headers.clear();  // a new response (redirect or 100-continue) starts
    return size * n;
  }
  auto colon = line.find(':');
  // The blank line that ends a head has no colon and is passed over.
  if (colon != std::string_view::npos) {
    std::string name(line.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    auto value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
      value.remove_suffix(1);
    // Names are stored in lower case, so look them up that way. A header sent twice keeps its last
    // value.
    t->response.headers[name] = std::string(value);
  }
  return size * n;
}

void fill_head(Transfer& t) {
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &t.response.status);
  curl_off_t len = -1;
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
  // libcurl gives -1 for an unknown length, which becomes an empty optional; a length of 0 stays a
  // real 0.
  t.response.content_length = len >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(len)) : std::nullopt;
  char* url = nullptr;
  curl_easy_getinfo(t.curl, CURLINFO_EFFECTIVE_URL, &url);
  if (url) t.response.effective_url = url;
}

// Runs at the first piece of body, or from perform after a transfer without one; the flag keeps
// `on_head` to one call. A later call returns true even after a refusal, so `stopped` has to be
// checked first.
bool deliver_head(Transfer& t) {
  if (t.head_delivered) return true;
  t.head_delivered = true;
  fill_head(t);
  if (t.on_head && !(*t.on_head)(t.response)) {
    t.stopped = true;
    return false;
  }
  return true;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t total = size * n;
  // Returning fewer bytes than were offered is how a write callback makes libcurl end the
  // transfer.
  if (!deliver_head(*t)) return 0;
  if (t->on_data) {
    if (!(*t->on_data)(std::string_view(data, total))) {
      t->stopped = true;
      return 0;
    }
    return total;
  }
  const auto cap = t->settings->max_body_bytes;
  // Checked before appending, so the body never exceeds the cap: with a cap of 100 and 90 bytes
  // held, a piece of 10 fits and one of 11 fails. Streamed bodies have returned above and are not
  // capped.
  if (cap && t->response.body.size() + total > cap) {
    t->too_large = true;
    return 0;
  }
  t->response.body.append(data, total);
  return total;
}

// libcurl also calls this while no data arrives, so a stalled transfer can be cancelled; a nonzero
// result aborts it.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->cancelled && (*t->cancelled)()) {
    t->stopped = true;
    return 1;
  }
  return 0;
}

Result<HttpResponse> perform(const HttpSettings& s, const HttpRequest& req,
                             const std::function<bool(const HttpResponse&)>* on_head,
                             const std::function<bool(std::string_view)>* on_data) {
  global_init();
  // What goes out is the address as a browser would send it: parsed, hosts through IDNA,
  // path and query percent-encoded. libcurl itself refuses raw spaces and the like.
  const auto parsed = parse_url(req.url);
  // An address that does not parse is judged by its prefix, so a broken https one is reported as
  // invalid and a broken ftp one as unsupported.
  const bool https = parsed ? parsed->scheme == "https" : is_https_url(req.url);
  const bool http = parsed ? https || parsed->scheme == "http" : is_http_url(req.url);
  if (s.https_only ? !https : !http)
    return fail(fmt::format("unsupported URL: {}", s.https_only ? "https is required" : "only http and https are fetched"));
  if (!parsed) return fail("invalid URL");
  const std::string url = parsed->href();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail("could not create an HTTP client");
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
  for (const auto& [name, value] : req.headers) {
    // A colon in the name would shift the border between name and value. The message repeats the
    // name only if it has no control characters.
    if (name.empty() || has_control(name) || has_control(value) || name.find(':') != std::string::npos)
      return fail(fmt::format("invalid header value for {}", has_control(name) ? "a header" : name));
    auto* next = curl_slist_append(headers.get(), fmt::format("{}: {}", name, value).c_str());
    if (!next) return fail("out of memory");
    // Appending returns the head of the same list, so reset alone would free what `next` points
    // to. If appending fails, `headers` still owns the old list and frees it.
    headers.release();
    headers.reset(next);
  }
  Transfer t{&s, on_head, on_data};
  t.curl = curl.get();
  // Starts empty, so an empty buffer after a failure means libcurl left no detail and its general
  // text for the code is used.
  char errbuf[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, s.https_only ? "https" : "http,https");
  // Once on https, stay on https.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, (s.https_only || https) ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, s.follow_redirects ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, s.max_redirects);
  // Keeps libcurl from using signals for timeouts, which would disturb other threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  if (!s.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, s.user_agent.c_str());
  // Zero leaves libcurl's own default in place, here and for the total time.
  if (s.connect_timeout_ms) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, s.connect_timeout_ms);
  if (s.timeout_ms) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, s.timeout_ms);
  // The two work as a pair: with 1 and 30, a transfer below 1 byte per second for 30 seconds is
  // ended.
  if (s.low_speed_bytes && s.low_speed_seconds) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, s.low_speed_bytes);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, s.low_speed_seconds);
  }
  if (!s.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, s.ca_file.c_str());
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  if (req.head_only) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  if (req.cancelled) {
    t.cancelled = &req.cancelled;
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // Progress calls are off by default in libcurl; without this, on_progress would not run.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  }
  CURLcode rc = curl_easy_perform(c);
  // These come before `rc`, since a callback's abort also makes `rc` an error and would read like
  // a failed request.
  if (t.too_large) return fail("response body too large");
  if (t.stopped) return fail("aborted");
  // HTTP statuses are not errors here: a 404 comes back as a normal response, and the caller has
  // to check `status`.
  if (rc != CURLE_OK) {
    std::string detail = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    while (!detail.empty() && detail.back() == '\n') detail.pop_back();
    return fail(fmt::format("error sending request for url ({}): {}", url, detail));
  }
  if (!deliver_head(t)) return fail("aborted");  // empty bodies still show their head
  return std::move(t.response);
}

}  // namespace

bool is_http_url(std::string_view url) { return starts_with_ci(url, "http://") || starts_with_ci(url, "https://"); }
bool is_https_url(std::string_view url) { return starts_with_ci(url, "https://"); }

HttpClient::HttpClient(HttpSettings settings) : settings_(std::move(settings)) {}

Result<HttpResponse> HttpClient::get(const HttpRequest& request) const {
  return perform(settings_, request, nullptr, nullptr);
}

// The returned response has an empty body, as the pieces went to `on_data`. Both functions must be
// callable, because only their addresses are tested; false from either ends the call with
// "aborted".
Result<HttpResponse> HttpClient::get_stream(const HttpRequest& request,
                                            const std::function<bool(const HttpResponse&)>& on_head,
                                            const std::function<bool(std::string_view)>& on_data) const {
  return perform(settings_, request, &on_head, &on_data);
}

}  // namespace tamsket
