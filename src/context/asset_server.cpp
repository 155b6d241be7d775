/*
 * Turns a request into a complete answer, either from the embedded store or from a file on disk.
 * An embedded page goes through the path fallbacks, decompression and nonce replacement, and its
 * policy header is then built from the nonces placed in it; other content goes to ranged_response.
 * A disk file is read after check_scope has accepted the path, and the resolved path is the one
 * opened.
 */
#include "context/asset_server.hpp"

#include <fmt/format.h>

#include "context/config.hpp"
#include "context/path_scope.hpp"
#include "support/fs.hpp"
#include "support/log.hpp"
#include "support/text.hpp"

namespace tamsket {
namespace {

// Puts a number of its own at each occurrence and appends it to `nonces`, so two placeholders
// leave two entries for the policy. The search goes on behind the placeholder in the source page,
// so inserted text is not scanned again.
std::string replace_nonces(std::string_view page, std::string_view placeholder, std::vector<std::string>& nonces,
                           const NonceSource& nonce) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = page.find(placeholder, from)) != std::string_view::npos; from = at + placeholder.size()) {
    out.append(page.substr(from, at - from));
    nonces.push_back(std::to_string(nonce()));
    out += nonces.back();
  }
  out.append(page.substr(from));
  return out;
}

}  // namespace

// For /about/ the tries are /about, /about.html, /about/index.html and /index.html, in that order.
// The single trailing slash is removed before decoding, so a percent-encoded slash at the end is
// kept.
AssetLookup lookup_asset(const AssetStore& store, std::string_view raw_path) {
  std::string_view p = raw_path;
  if (!p.empty() && p.back() == '/') p.remove_suffix(1);
  AssetLookup out;
  out.decoded_path = lossy_utf8(percent_decode(p));
  if (out.decoded_path.empty()) {
    out.decoded_path = "index.html";
  } else if (out.decoded_path.front() == '/') {
    out.decoded_path.erase(0, 1);
  }
  const std::string& path = out.decoded_path;
  if ((out.index = store.find("/" + path))) return out;
  log::debug("Asset `{}` not found; fallback to {}.html", path, path);
  if ((out.index = store.find("/" + path + ".html"))) return out;
  log::debug("Asset `{}` not found; fallback to {}/index.html", path, path);
  if ((out.index = store.find("/" + path + "/index.html"))) return out;
  log::debug("Asset `{}` not found; fallback to index.html", path);
  out.index = store.find("/index.html");
  return out;
}

SchemeResponse serve_app_asset(const AssetStore& store, const SchemeRequest& request, const NonceSource& nonce) {
  AssetLookup found = lookup_asset(store, request.raw_path);
  auto bytes = found.index ? AssetStore::decompress(store.stored_at(*found.index)) : std::nullopt;
  if (!bytes) {
    SchemeResponse r;
    r.status = 500;
    r.headers.emplace_back("Content-Type", "text/plain");
    r.body = fmt::format("asset not found: {}", found.decoded_path);
    return r;
  }
  std::string_view key = store.key_at(*found.index);
  std::string type = content_type_for(key, *bytes);
  SchemeResponse r;
  if (key.ends_with(".html")) {
    std::vector<std::string> script_nonces, style_nonces;
    // Both replacements must run before the policy is built, as they fill the nonce lists it
    // reads. A HEAD request runs them too and leaves out just the body.
    std::string page = replace_nonces(*bytes, kScriptNoncePlaceholder, script_nonces, nonce);
    page = replace_nonces(page, kStyleNoncePlaceholder, style_nonces, nonce);
    r.headers.emplace_back("Content-Type", "text/html");
    r.headers.emplace_back("Content-Security-Policy",
                           config::build_policy(script_nonces, style_nonces, store.script_hashes(key)));
    if (request.method != "HEAD") r.body = std::move(page);
  } else {
    r = ranged_response(std::move(*bytes), std::move(type), request);
  }
  // Added last because the assignment from ranged_response replaces the whole of `r`.
  r.headers.emplace_back("Access-Control-Allow-Origin", std::string(config::kAppOrigin));
  return r;
}

SchemeResponse serve_local_asset(const SchemeRequest& request, const std::filesystem::path& app_data) {
  // asset://localhost/ + the encoded absolute path: drop the separator, then decode.
  std::string_view raw = request.raw_path;
  // As an example, /%2Fhome%2Fu%2Fa.png loses its first slash here and then decodes to
  // /home/u/a.png.
  if (raw.starts_with('/')) raw.remove_prefix(1);
  std::string path = percent_decode(raw);
  std::vector<std::string_view> scope(config::kAssetScope.begin(), config::kAssetScope.end());
  SchemeResponse r;
  // Set before the checks so that the refusals carry it too; ranged_response builds a separate
  // answer, so the success path copies it over at the end.
  r.headers.emplace_back("Access-Control-Allow-Origin", std::string(config::kAppOrigin));
  if (request.method != "GET" && request.method != "HEAD") {
    r.status = 405;
    return r;
  }
  ScopeCheck check = is_valid_utf8(path) ? check_scope(path, scope, app_data) : ScopeCheck{};
  if (check.verdict == ScopeVerdict::Forbidden) {
    log::warn("asset protocol not configured to allow the path: {}", lossy_utf8(path));
    r.status = 403;
    return r;
  }
  std::error_code ec;
  // The error_code form returns false on failure instead of throwing, so a folder, a vanished file
  // or a failed status query becomes 404.
  if (check.verdict == ScopeVerdict::Missing || !std::filesystem::is_regular_file(check.resolved, ec)) {
    r.status = 404;
    return r;
  }
  auto bytes = read_file(check.resolved);
  if (!bytes) {
    r.status = 500;
    return r;
  }
  std::string type = content_type_for(check.resolved.string(), *bytes);
  SchemeResponse out = ranged_response(std::move(*bytes), std::move(type), request);
  out.headers.insert(out.headers.end(), r.headers.begin(), r.headers.end());
  return out;
}

}  // namespace tamsket
