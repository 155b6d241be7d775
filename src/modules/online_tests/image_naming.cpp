/*
 * Turns an image address into a file name that can stand in a single folder. image_name runs the
 * steps in order: extract_s3_object_key reduces the address to a key, path_extension and path_stem
 * split that key, and safe_object_key replaces what a file name should not carry, '/' among it.
 * The functions keep no state, so equal input gives an equal name, which the cache depends on to
 * find its files. is_plain_folder_name and path_exists are the checks callers make around these
 * names.
 */
#include "modules/online_tests/image_naming.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <sys/stat.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "support/crypto.hpp"
#include "support/url.hpp"

namespace tamsket::online_tests {

std::optional<std::string> url_path(std::string_view text) {
  auto url = parse_url(text);
  if (!url) return std::nullopt;
  return url->pathname();
}

std::string extract_s3_object_key(std::string_view address) {
  auto path = url_path(address);
  // Text that is no absolute URL still gets a stable name: "a" becomes "YQ==", which has no '.',
  // so image_name ends at "YQ__.jpg" with the default extension.
  if (!path) return base64_encode(address);
  std::string_view key = *path;
  while (!key.empty() && key.front() == '/') key.remove_prefix(1);
  return std::string(key);
}

namespace {

// The last component's name as [begin, end) of `path`; "." components and empty ones are
// passed over; nullopt when there is none or it is "..".
std::optional<std::pair<std::size_t, std::size_t>> last_name(std::string_view path) {
  // Walks from the right, one component at a time. For "a/b.png/./" it passes over the empty name
  // at 10 and the "." at 8, then returns {2, 7} for "b.png".
  std::size_t end = path.size();
  while (end > 0) {
    const auto slash = path.rfind('/', end - 1);
    const std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    const auto name = path.substr(begin, end - begin);
    if (name == "..") return std::nullopt;
    if (!name.empty() && name != ".") return std::pair{begin, end};
    if (slash == std::string_view::npos) break;
    end = slash;
  }
  return std::nullopt;
}

// The stem and extension of one name, split at its last '.' unless that is the first character.
std::pair<std::string_view, std::optional<std::string_view>> split_name(std::string_view name) {
  const auto dot = name.rfind('.');
  // ".hidden" is all stem and has no extension, while "a." has one that is present but empty.
  if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

std::optional<std::string> path_extension(std::string_view path) {
  auto name = last_name(path);
  if (!name) return std::nullopt;
  auto ext = split_name(path.substr(name->first, name->second - name->first)).second;
  if (!ext) return std::nullopt;
  return std::string(*ext);
}

std::string path_stem(std::string_view path) {
  auto name = last_name(path);
  // Without a usable last name the path is returned whole, so the key is not lost.
  if (!name) return std::string(path);
  auto stem = split_name(path.substr(name->first, name->second - name->first)).first;
  // The folders before the name stay in the stem: "a/b.png" gives "a/b". Images of the same name
  // in different folders therefore keep different keys.
  return std::string(path.substr(0, name->first + stem.size()));
}

std::string safe_object_key(std::string_view stem) {
  std::string out;
  out.reserve(stem.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(stem.data());
  const auto length = static_cast<std::int32_t>(stem.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c;
    // Moves i past one whole character, or past an ill-formed sequence with c negative; the latter
    // leaves keep false and becomes one '_'.
    U8_NEXT(s, i, length, c);
    bool keep = false;
    if (c == '-' || c == '_' || c == '.') {
      keep = true;
    } else if (c >= 0) {
      const auto type = u_charType(c);
      keep = u_isUAlphabetic(c) || type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER ||
             type == U_OTHER_NUMBER;
    }
    if (keep) {
      // Copies the character's original bytes, so a letter outside ASCII survives. '%' does not:
      // "my%20pic" becomes "my_20pic".
      out.append(stem.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    } else {
      out += '_';
    }
  }
  return out;
}

ImageName image_name(std::string_view address, std::string_view default_extension) {
  ImageName n;
  n.key = extract_s3_object_key(address);
  n.extension = path_extension(n.key).value_or(std::string(default_extension));
  n.stem = path_stem(n.key);
  n.safe_key = safe_object_key(n.stem);
  // For the key "a/b.png" the parts are stem "a/b", safe key "a_b" and file name "a_b.png".
  n.file_name = n.safe_key + "." + n.extension;
  return n;
}

bool is_plain_folder_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length 3 brings the NUL into the set; without it the literal would end before
  // that character.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool path_exists(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace tamsket::online_tests
