#pragma once
// Answers of the private lab scheme: whole decrypted files, or empty responses that carry
// only a status.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/url.hpp"

namespace tamsket::duzivev_labs {

struct LabResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they are sent
  std::string body;
};

// The status, "Cache-Control: no-store" and an empty body.
LabResponse plain_response(int status);

// Content type by the extension after the last '.', ASCII letters folded; none otherwise.
std::optional<std::string_view> mime_for(std::string_view path);

}  // namespace tamsket::duzivev_labs
