/*
 * Builds scheme answers from bytes already in memory. The content type comes from the file
 * extension, or from a look at the first bytes when the extension is unknown. ranged_response
 * hands the Range header to parse_range, whose result selects one of three answers: 416, a 206
 * slice, or the whole body with status 200.
 */
#include "context/scheme_response.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <fmt/format.h>

#include "support/text.hpp"

namespace tamsket {

// Names compare without regard to case and the first match wins. The view points into headers, so
// it must not outlive the response or a change to that entry.
std::optional<std::string_view> SchemeResponse::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return v;
  }
  return std::nullopt;
}

std::string content_type_for(std::string_view name, std::string_view contents) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},        {".htm", "text/html"},          {".js", "text/javascript"},
      {".mjs", "text/javascript"},   {".css", "text/css"},           {".json", "application/json"},
      {".map", "application/json"},  {".svg", "image/svg+xml"},      {".png", "image/png"},
      {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},        {".gif", "image/gif"},
      {".webp", "image/webp"},       {".avif", "image/avif"},        {".ico", "image/vnd.microsoft.icon"},
      {".bmp", "image/bmp"},         {".woff", "font/woff"},         {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},          {".otf", "font/otf"},           {".wasm", "application/wasm"},
      {".pdf", "application/pdf"},   {".mp4", "video/mp4"},          {".webm", "video/webm"},
      {".ogg", "audio/ogg"},         {".mp3", "audio/mpeg"},         {".wav", "audio/wav"},
      {".txt", "text/plain"},        {".xml", "application/xml"},    {".csv", "text/csv"},
      {".md", "text/markdown"},      {".ts", "text/plain"},          {".webmanifest", "application/manifest+json"},
      {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {".zip", "application/zip"},
  };
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  auto slash = lower.rfind('/');
  auto dot = lower.rfind('.');
  // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension and is judged
  // by its contents.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    std::string_view ext = std::string_view(lower).substr(dot);
    for (const auto& [e, t] : kTypes) {
      if (e == ext) return std::string(t);
    }
  }
  // Unknown names: text when the start reads as UTF-8 without control bytes.
  std::string_view head = contents.substr(0, 512);
  // Bytes of 0x80 and above are not counted as control bytes here; the UTF-8 check below judges
  // them.
  bool binary = std::any_of(head.begin(), head.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 && u != '\n' && u != '\r' && u != '\t';
  });
  if (!binary && is_valid_utf8(head)) return "text/plain";
  return "application/octet-stream";
}

namespace {

// "bytes=a-b", "bytes=a-", "bytes=-n" against `total`; none for any other form.
std::optional<std::pair<std::uint64_t, std::uint64_t>> parse_range(std::string_view h, std::uint64_t total,
                                                                   bool& unsatisfiable) {
  // An empty result has two meanings, told apart by this flag: false means the header is ignored
  // and the whole body sent, true means the range is well formed but selects nothing.
  unsatisfiable = false;
  while (!h.empty() && h.front() == ' ') h.remove_prefix(1);
  if (!h.starts_with("bytes=")) return std::nullopt;
  h.remove_prefix(6);
  if (h.find(',') != std::string_view::npos) return std::nullopt;  // several ranges: answer whole
  auto dash = h.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto num = [](std::string_view s, std::uint64_t& v) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be digits, so "10x" is refused, and so is a number too large for 64
    // bits.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
  };
  std::string_view a = h.substr(0, dash), b = h.substr(dash + 1);
  std::uint64_t start = 0, end = 0;
  if (a.empty()) {
    std::uint64_t n = 0;
    if (!num(b, n)) return std::nullopt;
    if (n == 0 || total == 0) {
      unsatisfiable = true;
      return std::nullopt;
    }
    // A suffix counts from the end: "bytes=-100" of 1000 bytes gives 900 to 999. A suffix longer
    // than the body selects all of it.
    start = n >= total ? 0 : total - n;
    end = total - 1;
  } else {
    if (!num(a, start)) return std::nullopt;
    if (b.empty()) {
      end = total == 0 ? 0 : total - 1;
    } else if (!num(b, end) || end < start) {
      return std::nullopt;
    }
    // With an empty body every start ends here, so the subtraction below cannot wrap around.
    if (start >= total) {
      unsatisfiable = true;
      return std::nullopt;
    }
    // An end past the body is cut back: "bytes=900-2000" of 1000 bytes becomes 900 to 999.
    end = std::min(end, total - 1);
  }
  return std::pair{start, end};
}

}  // namespace

SchemeResponse ranged_response(std::string bytes, std::string content_type, const SchemeRequest& request) {
  SchemeResponse r;
  r.headers.emplace_back("Content-Type", std::move(content_type));
  const std::uint64_t total = bytes.size();
  if (request.range) {
    bool unsatisfiable = false;
    auto range = parse_range(*request.range, total, unsatisfiable);
    if (unsatisfiable) {
      r.status = 416;
      // The form with "*" names no range but still tells the client the full size.
      r.headers.emplace_back("Content-Range", fmt::format("bytes */{}", total));
      return r;
    }
    if (range) {
      r.status = 206;
      r.headers.emplace_back("Accept-Ranges", "bytes");
      r.headers.emplace_back("Content-Range", fmt::format("bytes {}-{}/{}", range->first, range->second, total));
      // Both ends are inclusive, hence the added one: 0 to 99 is 100 bytes.
      r.body = bytes.substr(range->first, range->second - range->first + 1);
      if (request.method == "HEAD") r.body.clear();
      return r;
    }
  }
  // Reached without a Range header and also when parse_range ignored it; the status keeps its
  // default of 200.
  r.headers.emplace_back("Accept-Ranges", "bytes");
  if (request.method != "HEAD") r.body = std::move(bytes);
  return r;
}

}  // namespace tamsket
