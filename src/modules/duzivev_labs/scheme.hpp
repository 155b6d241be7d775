#pragma once
// The core half of the private lab scheme handler: what one request of the web view gets.
// The shell runs it as a job on the blocking pool and finishes the request on its own thread.
#include <memory>
#include <string>
#include <string_view>

#include "modules/duzivev_labs/serve.hpp"

namespace tamsket::duzivev_labs {

class DuzivevLabs;

inline constexpr std::string_view kLabScheme = "ovxlab";

// 503 with no headers and an empty body while no store is managed; otherwise the store's
// answer for the method and the URI's path (raw_uri_path: no query, no fragment). The
// request's headers and body play no part.
LabResponse answer_lab_request(const std::shared_ptr<DuzivevLabs>& store, std::string_view method,
                               std::string_view uri);

}  // namespace tamsket::duzivev_labs
