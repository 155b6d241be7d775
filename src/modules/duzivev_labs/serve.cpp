/*
 * Answers one request for a file of an installed lab: the URL path is split into a lab id and a
 * relative path, the path is looked up in the lab's index, and the blob listed there is decrypted.
 * The request's path never becomes a disk path itself; it only selects an index entry. A request
 * that finds nothing gets 404, and a blob that will not open gets 500.
 */
#include "modules/duzivev_labs/serve.hpp"

#include <algorithm>
#include <array>

#include "modules/duzivev_labs/file_io.hpp"
#include "modules/duzivev_labs/package.hpp"
#include "modules/duzivev_labs/store.hpp"
#include "support/crypto.hpp"
#include "support/log.hpp"
#include "support/text.hpp"

namespace tamsket::duzivev_labs {
namespace {

// Extensions must be in lower case, since mime_for folds only the path's side. More rows than the
// stated size do not compile; fewer leave empty rows, which cannot match because an empty
// extension is never looked up.
constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kMimeTypes{{
    {"html", "text/html; charset=utf-8"},  {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"}, {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},    {"json", "application/json"},
    {"map", "application/json"},           {"wasm", "application/wasm"},
    {"svg", "image/svg+xml"},              {"png", "image/png"},
    {"jpg", "image/jpeg"},                 {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},                  {"webp", "image/webp"},
    {"ico", "image/x-icon"},               {"bmp", "image/bmp"},
    {"woff", "font/woff"},                 {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},                   {"otf", "font/otf"},
    {"mp3", "audio/mpeg"},                 {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},                  {"mp4", "video/mp4"},
    {"webm", "video/webm"},                {"txt", "text/plain; charset=utf-8"},
    {"xml", "application/xml"},
}};

// A value the response may carry: visible ASCII and tabs.
bool header_value_ok(std::string_view v) {
  return std::all_of(v.begin(), v.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 32 && u <= 126);
  });
}

}  // namespace

LabResponse plain_response(int status) { return LabResponse{status, {{"Cache-Control", "no-store"}}, {}}; }

std::optional<std::string_view> mime_for(std::string_view path) {
  // The last dot of the whole path counts, so "v1.2/readme" yields "2/readme", which matches no
  // row.
  auto dot = path.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == path.size()) return std::nullopt;
  std::string ext(path.substr(dot + 1));
  for (auto& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const auto& [e, type] : kMimeTypes)
    if (e == ext) return type;
  return std::nullopt;
}

LabResponse DuzivevLabs::serve(std::string_view method, std::string_view path) {
  if (method != "GET" && method != "HEAD") return plain_response(405);
  // Decoding comes before splitting and checking, so the path checks see exactly the text that is
  // looked up later.
  const auto decoded = percent_decode(path);
  if (!is_valid_utf8(decoded)) return plain_response(400);
  std::string_view rest = decoded;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  std::string_view id_text = rest;
  std::string_view file;
  if (auto slash = rest.find('/'); slash != std::string_view::npos) {
    id_text = rest.substr(0, slash);
    file = rest.substr(slash + 1);
  }
  if (id_text.empty()) return plain_response(404);
  auto lab_id = parse_lab_id(id_text);
  if (!lab_id || *lab_id <= 0) return plain_response(404);
  // Null stands for an absent, a broken and a currently unreadable index alike.
  auto idx = index(*lab_id);
  if (!idx) return plain_response(404);

  // "/7" and "/7/" give the lab's entry file, "/7/docs/" gives "docs/index.html", and "/7/a.js"
  // gives "a.js".
  std::string rel = file.empty() ? idx->entry : file.ends_with('/') ? std::string(file) + "index.html" : std::string(file);
  if (!safe_rel_path(rel)) return plain_response(404);
  auto entry = idx->files.find(rel);
  if (entry == idx->files.end()) return plain_response(404);
  // No sealed file of a valid package is longer than the whole package and its seal.
  auto opened = open_file(file_aad(*lab_id, rel), lab_dir(*lab_id) / entry->second.blob, kMaxBlobBytes);
  // The outer error means the file could not be opened or read; the inner one, below, means the
  // key was unavailable or the blob did not decrypt.
  if (!opened) return plain_response(404);
  auto& plain = *opened;
  if (!plain) {
    log::warn("[offline labs] lab {} {}: {}", *lab_id, rel, plain.error().message);
    return plain_response(500);
  }

  std::string content_type;
  // The table wins over the type stored in the index, which is used just for extensions the table
  // lacks.
  if (auto known = mime_for(rel))
    content_type = *known;
  else
    content_type = entry->second.content_type.value_or("application/octet-stream");
  const auto& encoding = entry->second.content_encoding;
  // The stored type and encoding are free text from the index; a line break in either could
  // otherwise split the header.
  if (!header_value_ok(content_type) || (encoding && !header_value_ok(*encoding))) return plain_response(500);
  LabResponse r;
  r.status = 200;
  r.headers = {{"Content-Type", std::move(content_type)},
               {"Cache-Control", "no-store"},
               {"X-Content-Type-Options", "nosniff"}};
  if (encoding) r.headers.emplace_back("Content-Encoding", *encoding);
  // HEAD goes through the same decryption, so its status and headers match those of GET.
  if (method == "GET") r.body = std::move(*plain);
  return r;
}

}  // namespace tamsket::duzivev_labs
