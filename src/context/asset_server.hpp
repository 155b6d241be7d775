#pragma once
// Answers of the application scheme (the embedded pages) and of the asset protocol (files
// of the data folder inside the asset scope). Pure functions of the request: the shell
// only carries requests and answers between these and the web view.
#include <cstdint>
#include <filesystem>
#include <functional>

#include "context/asset_store.hpp"
#include "context/scheme_response.hpp"

namespace tamsket {

using NonceSource = std::function<std::uint64_t()>;

// The store key a request path is served from, with the fallbacks path + ".html",
// path + "/index.html" and "/index.html"; none when even "/index.html" is missing.
struct AssetLookup {
  std::string decoded_path;  // without the leading "/"
  std::optional<std::uint32_t> index;
};
AssetLookup lookup_asset(const AssetStore& store, std::string_view raw_path);

SchemeResponse serve_app_asset(const AssetStore& store, const SchemeRequest& request, const NonceSource& nonce);

// The asset protocol: `asset://localhost/` + the percent-encoded absolute path.
SchemeResponse serve_local_asset(const SchemeRequest& request, const std::filesystem::path& app_data);

}  // namespace tamsket
