#pragma once
// The test list: probe the connection, fetch from the platform server, keep the last good
// copy in the cache folder and fall back to it offline or on a server error.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_handle.hpp"
#include "modules/online_tests/test_records.hpp"
#include "support/error.hpp"
#include "support/http.hpp"

namespace tamsket::online_tests {

// Any answer from this page means the machine is online.
inline constexpr std::string_view kConnectivityProbeUrl = "https://example.com/";
inline constexpr std::chrono::milliseconds kProbeTimeout{3000};
inline constexpr std::string_view kTestListPath = "/sapi/v1/sync/test";
// Where the server sets no bound of its own.
inline constexpr std::uint64_t kMaxTestListBytes = 512ull << 20;
// A list request that receives nothing for this long is given up and the cached list served,
// as for a server error; a large list on a slow line keeps going as long as bytes arrive.
inline constexpr std::chrono::milliseconds kTestListStallTimeout{8000};

struct OnlineTestsOptions {
  std::string probe_url = std::string(kConnectivityProbeUrl);
  std::chrono::milliseconds probe_timeout = kProbeTimeout;
  std::chrono::milliseconds list_stall_timeout = kTestListStallTimeout;
  // Extra trusted CA bundle for every request (loopback TLS servers in tests); empty: system store.
  std::string ca_file;
};

struct FetchTestResponse {
  std::string status;  // "success" or "failed"
  std::optional<std::string> message;
  std::optional<TestList> data;

  // {"status","message","data"} as compact text, records in declared order.
  std::string to_text() const;
};

class OnlineTests {
 public:
  explicit OnlineTests(OnlineTestsOptions options = {});

  // The error is the full text the command fails with.
  Result<FetchTestResponse> fetch_test_v2(AppHandle& app, const std::string& token, const std::string& user_id,
                                          const std::string& server_url, const std::string& domain_flag) const;

  bool check_internet_connection() const;

  // Settings every request of the online tests starts from.
  HttpSettings http_settings() const;

  const OnlineTestsOptions& options() const { return options_; }

 private:
  OnlineTestsOptions options_;
};

// Reads a test-list cache file (a {"data","timestamp"} wrapper); the error is the full text.
Result<TestList> read_cached_tests(const std::filesystem::path& path);

}  // namespace tamsket::online_tests
