#pragma once
// Absolute URLs as the WHATWG URL standard parses and serialises them (no base URL), the one
// percent-decoder of the core, and the path step of the app's own URI schemes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsket {

struct Url {
  std::string scheme;  // lower case, without ':'
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialised: domain, dotted IPv4, "[...]" IPv6 or opaque
  std::optional<std::uint16_t> port;  // none when absent or the scheme's default
  bool opaque_path = false;
  std::vector<std::string> path;  // segments, percent-encoded; the opaque path is path[0]
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool special() const;
  // The path as `URL.pathname` gives it.
  std::string pathname() const;
  // The whole serialisation, as `URL.href` gives it.
  std::string href() const;
};

// Parses `input` as an absolute URL; nullopt where a conforming parser fails. Hosts of special
// schemes go through UTS 46 ToASCII (non-transitional, joiners and bidi checked).
std::optional<Url> parse_url(std::string_view input);

// The host of a special-scheme URL from its (still percent-encoded) text: the ASCII domain or
// the serialised IP address; nullopt when it is no valid host.
std::optional<std::string> parse_special_host(std::string_view text);

// Each '%' and two hexadecimal digits (either case) become that byte; everything else, a lone
// '%' and '+' included, stays as it is. The result is bytes, not necessarily UTF-8.
std::string percent_decode(std::string_view text);

// The path of a request URI as a scheme handler sees it: after "scheme:" and "//authority",
// up to the first '?' or '#', still percent-encoded; "/" when empty. A text without a scheme
// is taken as a path.
std::string raw_uri_path(std::string_view uri);

}  // namespace tamsket
