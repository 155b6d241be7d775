/*
 * Delivers a user's test list from the server or from the last copy on disk. fetch_test_v2
 * prepares the cache folder, probes the connection and then either reads the cache or streams the
 * list, checks it, rewrites the cache and starts the image downloads in the background. Offline,
 * after a stall and after a non-2xx status an existing cache file is served instead, through
 * read_cached_tests. The cache file must be the same {"data", ...} wrapper on both sides, since
 * data_member opens the server's body and the file alike. OnlineTests holds only its options, and
 * its methods do not change them.
 */
#include "modules/online_tests/test_fetch.hpp"

#include <fmt/format.h>

#include "modules/online_tests/cache_files.hpp"
#include "modules/online_tests/image_cache.hpp"
#include "modules/online_tests/image_naming.hpp"
#include "support/fs.hpp"
#include "support/http_status.hpp"
#include "support/json.hpp"
#include "support/log.hpp"
#include "support/text.hpp"

namespace tamsket::online_tests {
namespace {

// Goes through a Json value so that quotes and control characters come out escaped.
void append_json_text(std::string_view s, std::string& out) { out += to_json_text(Json(std::string(s))); }

std::uint64_t now_millis() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // A clock set before 1970 gives a negative count, which would wrap to a huge unsigned number.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// "data" of a parsed body or wrapper; null when it is no object or has none.
const Json& data_member(const Json& v) {
  // Static, so that a reference to it can be returned. Otherwise the reference points into v,
  // which must outlive its use.
  static const Json null_value;
  if (!v.is_object()) return null_value;
  auto it = v.find("data");
  return it == v.end() ? null_value : *it;
}

FetchTestResponse cached(TestList list, std::string message) {
  return FetchTestResponse{"success", std::move(message), std::move(list)};
}

Result<FetchTestResponse> cached_after_server_error(const std::filesystem::path& cache_path) {
  log::warn("📝 [TESTS] Server error, loading from cache");
  auto list = read_cached_tests(cache_path);
  // When the cache cannot be read either, its error replaces the server's, which has only been
  // logged.
  if (!list) return std::unexpected(list.error());
  return cached(std::move(*list), "Loaded from cache (server error)");
}

void log_first_test(const TestList& list) {
  if (list.empty()) return;
  const auto& first = list.front();
  // Only writes to the log; a list whose first test lacks details or questions is still returned
  // and cached.
  if (!first.details) {
    log::warn("⚠️  [TESTS] WARNING: First test has no details!");
    return;
  }
  log::info("📝 [TESTS] First test '{}' has {} questions", first.overview.ot_title, first.details->questions.size());
  if (first.details->questions.empty()) log::warn("⚠️  [TESTS] WARNING: First test has 0 questions!");
}

}  // namespace

std::string FetchTestResponse::to_text() const {
  // Assembled by hand because a Json object would sort its keys, while here the members and the
  // records keep their declared order. An absent message or list is written as null, so all three
  // keys are present.
  std::string out = "{\"status\":";
  append_json_text(status, out);
  out += ",\"message\":";
  if (message) {
    append_json_text(*message, out);
  } else {
    out += "null";
  }
  out += ",\"data\":";
  if (data) {
    append_record_list_text(*data, out);
  } else {
    out += "null";
  }
  out += '}';
  return out;
}

Result<TestList> read_cached_tests(const std::filesystem::path& path) {
  auto text = read_file(path);
  if (!text) return fail(fmt::format("Failed to read cache: {}", text.error().message));
  // Checked before parsing, so a damaged file is reported as a read failure and not as a JSON
  // error.
  if (!is_valid_utf8(*text)) return fail("Failed to read cache: stream did not contain valid UTF-8");
  auto wrapper = parse_json(*text);
  if (!wrapper) return fail(fmt::format("Failed to parse cache wrapper: {}", wrapper.error().message));
  auto list = read_test_list(data_member(*wrapper));
  if (!list) return fail(fmt::format("Failed to parse cached tests: {}", list.error().message));
  return list;
}

OnlineTests::OnlineTests(OnlineTestsOptions options) : options_(std::move(options)) {}

HttpSettings OnlineTests::http_settings() const {
  HttpSettings s;
  s.ca_file = options_.ca_file;
  return s;
}

bool OnlineTests::check_internet_connection() const {
  HttpSettings s = http_settings();
  s.timeout_ms = static_cast<long>(options_.probe_timeout.count());
  HttpClient client(s);
  HttpRequest request;
  request.url = options_.probe_url;
  bool answered = false;
  // Any status will do; the body is not read.
  auto r = client.get_stream(
      request,
      [&](const HttpResponse&) {
        answered = true;
        // The headers have settled the question, so the transfer is refused here. That may leave r
        // as an error, which is why answered is kept apart and tested first below.
        return false;
      },
      [](std::string_view) { return false; });
  return answered || r.has_value();
}

Result<FetchTestResponse> OnlineTests::fetch_test_v2(AppHandle& app, const std::string& token,
                                                     const std::string& user_id, const std::string& server_url,
                                                     const std::string& domain_flag) const {
  log::info("📝 [TESTS] Fetching tests for user: {}", user_id);
  // The user id names the cache file; it must stay one name inside the cache folder.
  if (user_id.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
    return fail("Invalid user id: it must be usable as a file name");
  auto data_dir = app.app_data_dir();
  if (!data_dir) return fail(fmt::format("Failed to get app data dir: {}", data_dir.error().message));
  const auto cache_dir = *data_dir / kCacheFolder;
  if (auto made = create_dirs(cache_dir); !made)
    return fail(fmt::format("Failed to create cache directory: {}", made.error().message));
  // Here the id is only part of a file name, so "." or ".." does no harm with the suffix behind
  // it; process_test_images, where the id is a whole folder name, applies the stricter
  // is_plain_folder_name.
  const auto cache_path = cache_dir / (user_id + "-tests-list-v2.json");

  // Runs before every fetch and can take up to probe_timeout, 3000 ms by default, before the cache
  // is tried.
  if (!check_internet_connection()) {
    if (path_exists(cache_path)) {
      log::info("📝 [TESTS] Loading from cache (offline)");
      auto list = read_cached_tests(cache_path);
      if (!list) return std::unexpected(list.error());
      return cached(std::move(*list), "Loaded from cache (offline)");
    }
    // Being offline without a cache is an answer with status "failed", not an error; errors are
    // kept for what went wrong.
    return FetchTestResponse{"failed", "No internet connection and no cached data", std::nullopt};
  }

  log::info("📝 [TESTS] Fetching from server...");
  HttpClient client(http_settings());
  HttpRequest request;
  // kTestListPath begins with '/' and is appended as is, so server_url should not end in one.
  request.url = server_url + std::string(kTestListPath);
  request.headers = {{"Authorization", "Bearer " + token}, {"X-School-Identifier", domain_flag}};
  // No overall limit for a large list on a slow line, but one that stalls (in the connection,
  // before the answer or within it) is given up.
  using Clock = std::chrono::steady_clock;
  auto last_progress = Clock::now();
  bool stalled = false;
  bool too_large = false;
  std::string body_text;
  request.cancelled = [&] {
    // Measures from the last sign of life, not from the start. With the default 8000 ms, data last
    // seen at second 10 means giving up from second 18; a chunk at second 17 moves that to second
    // 25.
    stalled = Clock::now() - last_progress >= options_.list_stall_timeout;
    return stalled;
  };
  auto response = client.get_stream(
      request,
      [&](const HttpResponse&) {
        // Any status is let through here, so an error page is read too, under the same limit; the
        // status is judged after the transfer.
        last_progress = Clock::now();
        return true;
      },
      [&](std::string_view chunk) {
        last_progress = Clock::now();
        // The limit is 512 << 20 = 536870912 bytes, tested before the append so that the text
        // never exceeds it.
        if (body_text.size() + chunk.size() > kMaxTestListBytes) {
          too_large = true;
          return false;
        }
        body_text.append(chunk);
        return true;
      });
  // A cancelled request also comes back as an error, so the stall must be recognised before the
  // general failure below, which does not turn to the cache.
  if (!response && stalled) {
    log::warn("📝 [TESTS] Server error: no answer within {} ms", options_.list_stall_timeout.count());
    if (path_exists(cache_path)) return cached_after_server_error(cache_path);
    return fail("Failed to fetch tests: the server did not answer in time");
  }
  if (!response) {
    // Refusing the chunk ended the transfer, so the flag names the real cause in place of the
    // transport's message.
    if (too_large) return fail("Failed to parse response: response body too large");
    return fail(fmt::format("Failed to fetch tests: {}", response.error().message));
  }
  if (response->status < 200 || response->status > 299) {
    const auto status = status_text(response->status);
    log::warn("📝 [TESTS] Server error: {}", status);
    if (path_exists(cache_path)) return cached_after_server_error(cache_path);
    return fail(fmt::format("Server error: {}", status));
  }

  auto body = parse_json(body_text);
  if (!body) return fail(fmt::format("Failed to parse response: {}", body.error().message));
  log::info("📝 [TESTS] Attempting to parse JSON data...");
  // A reference into body, which must stay alive until the sample below has been logged.
  const Json& data = data_member(*body);
  auto list = read_test_list(data);
  if (!list) {
    log::error("❌ [TESTS] Deserialization error: {}", list.error().message);
    // Only the first test is logged, as a hint to the shape the server sent.
    log::error("❌ [TESTS] First test sample: {}",
               data.is_array() && !data.empty() ? to_json_text(data.front()) : std::string("null"));
    return fail(fmt::format("Failed to parse tests: {}", list.error().message));
  }
  log::info("📝 [TESTS] Successfully parsed {} tests", list->size());
  log_first_test(*list);

  Json wrapper = Json::object();
  // The cache gets the records as read, not the server's text, so whatever the reader left out is
  // absent from the file as well. This happens only after a successful read, so a bad answer
  // cannot replace a good copy.
  wrapper["data"] = test_list_value(*list);
  wrapper["timestamp"] = now_millis();
  // A failed write keeps the earlier copy; the fetched list is still the answer.
  if (auto w = atomic_write(cache_path, to_json_text(wrapper)); !w)
    log::warn("📝 [TESTS] Could not write the cache file: {}", w.error().message);
  log::info("📝 [TESTS] Tests fetched and cached: {} tests", list->size());

  log::info("🖼️  [TESTS] Spawning background task for image processing...");
  // The task can outlive this call, so it owns copies of everything it uses. The list is copied
  // here, before the return below moves it away.
  app.runtime().spawn([dir = *data_dir, tests = *list, user_id, settings = http_settings()] {
    log::info("🖼️  [TESTS] Background task started!");
    // The caller already has its answer by then, so failures of the task are reported in the log
    // only.
    try {
      if (auto r = process_test_images(dir, tests, user_id, settings); r) {
        log::info("🖼️  [TESTS] Background task completed successfully");
      } else {
        log::error("❌ [TESTS] Background task failed: {}", r.error().message);
      }
    } catch (const std::exception& e) {
      log::error("❌ [TESTS] Background task failed: {}", e.what());
    }
  });
  log::info("📝 [TESTS] Returning response to frontend");
  return FetchTestResponse{"success", std::nullopt, std::move(*list)};
}

}  // namespace tamsket::online_tests
