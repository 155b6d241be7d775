#pragma once
// Fetching one lab file over HTTPS with the size checks of its listing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"
#include "support/http.hpp"
#include "support/json.hpp"

namespace tamsket::duzivev_labs {

inline constexpr std::string_view kProgressEvent = "duzivev-lab-progress";
inline constexpr long kConnectTimeoutMs = 20'000;
inline constexpr long kRequestTimeoutMs = 300'000;
inline constexpr std::size_t kParallelFiles = 4;

struct Progress {
  std::int64_t lab_id = 0;
  std::uint64_t done_files = 0;
  std::uint64_t total_files = 0;
  std::uint64_t done_bytes = 0;
  std::uint64_t total_bytes = 0;
  OrderedJson to_json() const;
};

struct Fetched {
  std::string body;  // as transferred, never decoded
  std::optional<std::string> content_type;
  std::optional<std::string> content_encoding;
};

// The client every lab download uses: HTTPS only, the fixed time-outs, an optional extra CA.
HttpClient lab_http_client(const std::string& ca_file);

// GETs `url` and checks the body against `listed_size` (declared length, each chunk, the end).
// `cancelled` stops the transfer early (another file of the lab failed).
Result<Fetched> fetch(const HttpClient& client, const std::string& url, std::uint64_t listed_size,
                      std::function<bool()> cancelled = {});

}  // namespace tamsket::duzivev_labs
