#include "modules/online_tests/image_naming.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <sys/stat.h>

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "support/crypto.hpp"
#include "support/text.hpp"

namespace tamsket::online_tests {
namespace {

bool ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool ascii_hex(char c) { return ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

void percent_encode_byte(unsigned char c, std::string& out) { out += fmt::format("%{:02X}", c); }

bool in_path_set(unsigned char c) {
  if (c <= 0x20 || c > 0x7E) return true;
  switch (c) {
    case '"': case '#': case '<': case '>': case '?': case '`': case '{': case '}':
      return true;
    default:
      return false;
  }
}

bool forbidden_host_byte(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool forbidden_domain_byte(unsigned char c) {
  return forbidden_host_byte(c) || c < 0x20 || c == '%' || c == 0x7F;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && ascii_hex(s[i + 1]) && ascii_hex(s[i + 2])) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// One IPv4 part: decimal, 0x-hex or 0-octal; nullopt when it is none of them.
std::optional<std::uint64_t> ipv4_number(std::string_view s) {
  int radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  if (s.empty()) return 0;
  std::uint64_t v = 0;
  for (char c : s) {
    int d;
    if (ascii_digit(c)) {
      d = c - '0';
    } else if (radix == 16 && ascii_hex(c)) {
      d = ascii_lower(c) - 'a' + 10;
    } else {
      return std::nullopt;
    }
    if (d >= radix) return std::nullopt;
    v = v * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    if (v > 0xFFFFFFFFull * 256) return v;  // far out of range already; stop growing
  }
  return v;
}

std::vector<std::string_view> split_dots(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    auto dot = host.find('.', start);
    parts.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool ends_in_a_number(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  auto last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), ascii_digit)) return true;
  if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X'))
    return std::all_of(last.begin() + 2, last.end(), ascii_hex);
  return false;
}

bool valid_ipv4(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return false;
  std::vector<std::uint64_t> numbers;
  for (auto p : parts) {
    if (p.empty()) return false;
    auto n = ipv4_number(p);
    if (!n) return false;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return false;
  const std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  return numbers.back() < limit;
}

bool valid_host(std::string_view host, bool special) {
  if (!host.empty() && host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    auto inner = host.substr(1, host.size() - 2);
    if (inner.find(':') == std::string_view::npos) return false;
    return std::all_of(inner.begin(), inner.end(), [](char c) { return ascii_hex(c) || c == ':' || c == '.'; });
  }
  if (!special) {
    return std::none_of(host.begin(), host.end(), [](char c) { return forbidden_host_byte(static_cast<unsigned char>(c)); });
  }
  if (host.empty()) return false;
  const std::string domain = percent_decode(host);
  if (!is_valid_utf8(domain)) return false;
  for (unsigned char c : domain)
    if (forbidden_domain_byte(c)) return false;
  if (ends_in_a_number(domain)) return valid_ipv4(domain);
  return true;
}

// userinfo@host:port; false when the URL parser would fail on it.
bool valid_authority(std::string_view auth, bool special) {
  auto at = auth.rfind('@');
  std::string_view hostport = at == std::string_view::npos ? auth : auth.substr(at + 1);
  if (at != std::string_view::npos && hostport.empty()) return false;
  std::string_view host = hostport, port;
  if (!hostport.empty() && hostport.front() == '[') {
    auto close = hostport.find(']');
    if (close == std::string_view::npos) return false;
    host = hostport.substr(0, close + 1);
    auto after = hostport.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      port = after.substr(1);
    }
  } else if (auto colon = hostport.find(':'); colon != std::string_view::npos) {
    host = hostport.substr(0, colon);
    port = hostport.substr(colon + 1);
    if (host.empty() && (special || !port.empty())) return false;
  }
  if (!std::all_of(port.begin(), port.end(), ascii_digit)) return false;
  if (!port.empty()) {
    std::uint64_t v = 0;
    for (char c : port) {
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
      if (v > 65535) return false;
    }
  }
  return valid_host(host, special);
}

bool single_dot(std::string_view s) { return s == "." || equals_ci(s, "%2e"); }
bool double_dot(std::string_view s) {
  return s == ".." || equals_ci(s, ".%2e") || equals_ci(s, "%2e.") || equals_ci(s, "%2e%2e");
}

bool windows_drive_letter(std::string_view s) {
  return s.size() == 2 && ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// The path state: `path` is what follows the authority, up to the query or fragment.
std::string serialise_path(std::string_view path, bool special, bool file) {
  auto separator = [&](char c) { return c == '/' || (special && c == '\\'); };
  std::vector<std::string> segments;
  if (path.empty()) {
    if (!special) return {};
    segments.emplace_back();
  } else {
    if (separator(path.front())) path.remove_prefix(1);
    std::string buffer;
    for (std::size_t i = 0;; ++i) {
      const bool end = i == path.size();
      if (end || separator(path[i])) {
        const bool more = !end;  // a separator follows the segment
        if (double_dot(buffer)) {
          if (!segments.empty() && !(file && segments.size() == 1 && windows_drive_letter(segments[0]) &&
                                     segments[0][1] == ':'))
            segments.pop_back();
          if (!more) segments.emplace_back();
        } else if (single_dot(buffer)) {
          if (!more) segments.emplace_back();
        } else {
          if (file && segments.empty() && windows_drive_letter(buffer)) buffer[1] = ':';
          segments.push_back(buffer);
        }
        buffer.clear();
        if (end) break;
        continue;
      }
      const auto c = static_cast<unsigned char>(path[i]);
      if (in_path_set(c)) {
        percent_encode_byte(c, buffer);
      } else {
        buffer += static_cast<char>(c);
      }
    }
  }
  std::string out;
  for (const auto& s : segments) {
    out += '/';
    out += s;
  }
  return out;
}

std::size_t find_any(std::string_view s, std::string_view chars, std::size_t from = 0) {
  auto p = s.find_first_of(chars, from);
  return p == std::string_view::npos ? s.size() : p;
}

}  // namespace

std::optional<std::string> url_path(std::string_view text) {
  // Leading and trailing C0 controls and spaces go, and tabs and newlines anywhere.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string input;
  input.reserve(text.size());
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') input += c;

  if (input.empty() || !ascii_alpha(input[0])) return std::nullopt;
  std::size_t i = 1;
  while (i < input.size() && (ascii_alpha(input[i]) || ascii_digit(input[i]) || input[i] == '+' ||
                              input[i] == '-' || input[i] == '.'))
    ++i;
  if (i >= input.size() || input[i] != ':') return std::nullopt;
  std::string scheme;
  for (std::size_t k = 0; k < i; ++k) scheme += ascii_lower(input[k]);
  const std::string_view rest = std::string_view(input).substr(i + 1);
  const bool special = is_special_scheme(scheme);
  const bool file = scheme == "file";
  auto is_sep = [&](char c) { return c == '/' || (special && c == '\\'); };
  const std::size_t tail = find_any(rest, "?#");  // query or fragment start

  if (file) {
    std::size_t p = 0;
    if (rest.size() >= 2 && is_sep(rest[0]) && is_sep(rest[1])) {
      p = 2;
      const std::size_t host_end = find_any(rest, "/\\?#", p);
      auto host = rest.substr(p, host_end - p);
      if (!host.empty() && !windows_drive_letter(host) && !valid_host(host, true)) return std::nullopt;
      if (windows_drive_letter(host)) {
        // "file://C:/x": the drive letter is the first path segment.
        return serialise_path(rest.substr(p, tail - p), true, true);
      }
      p = host_end;
    }
    return serialise_path(rest.substr(p, tail - p), true, true);
  }
  if (special) {
    std::size_t p = 0;
    while (p < rest.size() && is_sep(rest[p])) ++p;
    const std::size_t auth_end = find_any(rest, "/\\?#", p);
    if (!valid_authority(rest.substr(p, auth_end - p), true)) return std::nullopt;
    return serialise_path(rest.substr(auth_end, tail - auth_end), true, false);
  }
  if (rest.starts_with("//")) {
    const std::size_t auth_end = find_any(rest, "/?#", 2);
    if (!valid_authority(rest.substr(2, auth_end - 2), false)) return std::nullopt;
    return serialise_path(rest.substr(auth_end, tail - auth_end), false, false);
  }
  if (rest.starts_with("/")) return serialise_path(rest.substr(0, tail), false, false);
  // An opaque path: only controls and non-ASCII are encoded.
  std::string out;
  for (unsigned char c : rest.substr(0, tail)) {
    if (c < 0x20 || c > 0x7E) {
      percent_encode_byte(c, out);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string extract_s3_object_key(std::string_view address) {
  auto path = url_path(address);
  if (!path) return base64_encode(address);
  std::string_view key = *path;
  while (!key.empty() && key.front() == '/') key.remove_prefix(1);
  return std::string(key);
}

namespace {

// The last component's name as [begin, end) of `path`; "." components and empty ones are
// passed over; nullopt when there is none or it is "..".
std::optional<std::pair<std::size_t, std::size_t>> last_name(std::string_view path) {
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
  if (!name) return std::string(path);
  auto stem = split_name(path.substr(name->first, name->second - name->first)).first;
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
  n.file_name = n.safe_key + "." + n.extension;
  return n;
}

bool is_plain_folder_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool path_exists(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace tamsket::online_tests
