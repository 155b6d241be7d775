#include "modules/data_url.hpp"

#include <sys/stat.h>

#include "support/crypto.hpp"
#include "support/fs.hpp"
#include "support/text.hpp"

namespace tamsket {
namespace {

// The last path part's extension: after its last ".", none for ".name" or "..".
std::optional<std::string> extension(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == "..") return std::nullopt;
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

}  // namespace

std::string_view data_url_media_type(std::string_view path) {
  auto ext = extension(path);
  std::string lower = ext && is_valid_utf8(*ext) ? *ext : "jpg";
  // The table's names are ASCII and no other letter lower-cases into them.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "png") return "image/png";
  if (lower == "gif") return "image/gif";
  if (lower == "svg") return "image/svg+xml";
  if (lower == "bmp") return "image/bmp";
  if (lower == "webp") return "image/webp";
  return "image/jpeg";
}

Result<std::string> read_file_as_data_url(std::string_view path) {
  while (path.starts_with("file://")) path.remove_prefix(7);
  const std::string p(path);
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return fail(std::string(kFileDoesNotExist));
  // Runs on the window's thread: a FIFO or a device must not hold it, nor a huge file.
  auto content = read_file(p, kMaxDataUrlFileBytes);
  if (!content) return std::unexpected(content.error());
  return "data:" + std::string(data_url_media_type(p)) + ";base64," + base64_encode(*content);
}

}  // namespace tamsket
