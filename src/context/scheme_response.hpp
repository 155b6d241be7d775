#pragma once
// One answer of a URI scheme handler, independent of the web view.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// raw_uri_path and percent_decode, which every scheme handler uses.
#include "support/url.hpp"

namespace tamsket {

struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  std::optional<std::string_view> header(std::string_view name) const;
};

struct SchemeRequest {
  std::string method = "GET";
  std::string uri;       // as the web view sent it
  std::string raw_path;  // still percent-encoded, no query; "/" when empty
  std::optional<std::string> range;  // the Range header
};

// The content type for a file name, falling back to its contents.
std::string content_type_for(std::string_view name, std::string_view contents);

// Serves `bytes` honouring a single "bytes=" range: 206 with Content-Range, 416 when the
// range cannot be satisfied, 200 otherwise. HEAD keeps the headers and drops the body.
SchemeResponse ranged_response(std::string bytes, std::string content_type, const SchemeRequest& request);

}  // namespace tamsket
