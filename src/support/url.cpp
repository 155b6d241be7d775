/*
 * Parses absolute URLs into a Url and writes them back in normalised form, following the WHATWG
 * URL rules. parse_url first strips control characters, then runs a state machine over the bytes
 * that fills scheme, credentials, host, port, path, query and fragment in turn. Hosts go through
 * parse_host, which picks IPv6, an opaque host or, through parse_special_host, a domain or IPv4
 * address. A failure at any step yields nullopt rather than a partial Url. Components are stored
 * already percent-encoded, so href and pathname only join them.
 */
#include "support/url.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include <unicode/uidna.h>

#include "support/text.hpp"

namespace tamsket {
namespace {

// Lies outside the byte range 0 to 255, so the end of input can go through the same int
// comparisons as a byte and match no character class.
constexpr int kEof = -1;

bool ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(int c) { return c >= '0' && c <= '9'; }
bool ascii_hex(int c) { return ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool ascii_alnum(int c) { return ascii_alpha(c) || ascii_digit(c); }
char ascii_lower(int c) { return static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c); }
// Needs a character that ascii_hex accepts; anything else gives a meaningless number.
int hex_value(int c) {
  if (ascii_digit(c)) return c - '0';
  return ascii_lower(c) - 'a' + 10;
}

bool equals_ci(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// "file" is special but has no default port, so it gets nullopt like an unknown scheme.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// The percent-encode sets, each a superset of the one before it (fragment aside).
enum class EncodeSet { C0, Fragment, Query, SpecialQuery, Path, Userinfo };

bool in_set(unsigned char c, EncodeSet set) {
  // Every set covers controls, DEL and all non-ASCII bytes, so a UTF-8 character is encoded byte
  // by byte: "é" becomes "%C3%A9".
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::C0:
      return false;
    case EncodeSet::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    default:
      break;
  }
  const bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
  if (set == EncodeSet::Query) return query;
  if (set == EncodeSet::SpecialQuery) return query || c == '\'';
  const bool path = query || c == '?' || c == '`' || c == '{' || c == '}';
  if (set == EncodeSet::Path) return path;
  // The range from '[' to '^' also takes in the backslash and ']'.
  return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') || c == '|';
}

// '%' is in none of the sets, so escapes already present in the input pass through and are not
// encoded twice.
void encode_into(int c, EncodeSet set, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto b = static_cast<unsigned char>(c);
  if (in_set(b, set)) {
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  } else {
    out += static_cast<char>(b);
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

// '%' is refused here but not by forbidden_host_byte: a domain has been percent-decoded by the
// time it is checked, while an opaque host keeps its escapes.
bool forbidden_domain_byte(unsigned char c) { return forbidden_host_byte(c) || c < 0x20 || c == '%' || c == 0x7F; }

// Gives one part more than there are dots, empty ones included, so the result is never empty and
// callers may use back().
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

// One part of an IPv4 address: decimal, "0x" hexadecimal or "0" octal. Values past 2^40 are
// held at 2^40: they are out of range whatever follows.
std::optional<std::uint64_t> ipv4_number(std::string_view s) {
  // A bare "0" stays decimal, and "0x" with nothing after it counts as zero because the digit loop
  // does not run.
  if (s.empty()) return std::nullopt;
  int radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  std::uint64_t v = 0;
  for (char c : s) {
    if (!(radix == 16 ? ascii_hex(c) : ascii_digit(c))) return std::nullopt;
    const int d = hex_value(c);
    // Catches 8 and 9 in an octal part, which pass the ascii_digit test.
    if (d >= radix) return std::nullopt;
    v = std::min<std::uint64_t>(v * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d), 1ull << 40);
  }
  return v;
}

bool ends_in_a_number(std::string_view host) {
  auto parts = split_dots(host);
  // One trailing dot is ignored, so "1.2.3.4." still counts as an IPv4 address.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), ascii_digit)) return true;
  return ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return std::nullopt;
  // The last part fills all the bytes the others leave. With two parts it may reach 2^24 - 1, with
  // four only 255.
  if (numbers.back() >= (1ull << (8 * (5 - numbers.size())))) return std::nullopt;
  std::uint64_t address = numbers.back();
  // Earlier parts take the top bytes in order: "127.1" gives 1 + (127 << 24), written as
  // 127.0.0.1.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::optional<std::string> parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : kEof; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // compress holds the index just after the "::", and piece is advanced past it so that one zero
    // piece is always reserved for the gap.
    compress = ++piece;
  }
  while (at(p) != kEof) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      // A second "::" would leave the length of each gap ambiguous.
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && ascii_hex(at(p))) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read as hexadecimal were the first decimal part, so they are read again as
      // IPv4.
      p -= length;
      // The IPv4 tail fills two pieces, so at least two must be left.
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != kEof) {
        std::optional<unsigned> v4;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4)
            ++p;
          else
            return std::nullopt;
        }
        if (!ascii_digit(at(p))) return std::nullopt;
        while (ascii_digit(at(p))) {
          const auto number = static_cast<unsigned>(at(p) - '0');
          // A second digit after a leading 0 is refused, so "01" fails here although parse_ipv4
          // would read it as octal.
          if (!v4)
            v4 = number;
          else if (*v4 == 0)
            return std::nullopt;
          else
            v4 = *v4 * 10 + number;
          if (*v4 > 255) return std::nullopt;
          ++p;
        }
        // Two decimal parts make one piece: 1 then 2 gives 1 * 0x100 + 2 = 0x102, and piece
        // advances after the second and the fourth part.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *v4);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single trailing colon, as in "1:", is an error; in "1::" the second colon is handled by
      // the next round.
      if (at(p) == kEof) return std::nullopt;
    } else if (at(p) != kEof) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces read after "::" to the end, last one first, leaving zeros in the gap. For
    // "1::2" compress is 2 and piece is 3, so one swap exchanges address[2] with address[7].
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }

  // The first longest run of two or more zero pieces becomes "::".
  std::optional<std::size_t> zeros;
  // Starting at 1 means a lone zero piece is written as "0", and the strict comparison below keeps
  // the first of equally long runs.
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      zeros = i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  for (std::size_t i = 0; i < 8; ++i) {
    if (zeros && i == *zeros) {
      // After an earlier piece the output already ends in ':', so one more completes the "::".
      out += i == 0 ? "::" : ":";
      // The loop's own increment skips the last zero of the run, hence best - 1.
      i += best - 1;
      continue;
    }
    std::string piece_text;
    for (unsigned v = address[i];; v >>= 4) {
      piece_text.insert(piece_text.begin(), kHex[v & 0xF]);
      if (v < 0x10) break;
    }
    out += piece_text;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

const UIDNA* uts46() {
  // Opened once, on first use, and shared from then on. If opening fails, the null is kept and
  // every domain that needs the ICU conversion is rejected.
  static UIDNA* idna = [] {
    UErrorCode err = U_ZERO_ERROR;
    UIDNA* made = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &err);
    return U_SUCCESS(err) ? made : nullptr;
  }();
  return idna;
}

// UTS 46 ToASCII with CheckHyphens and VerifyDnsLength off, as URL hosts want it.
std::optional<std::string> domain_to_ascii(const std::string& domain) {
  // ASCII without any "xn--" label: ToASCII only lowers the letters.
  if (std::all_of(domain.begin(), domain.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    const auto labels = split_dots(domain);
    // A label that starts with "xn--" is left to ICU even when all ASCII, because its encoded
    // content has to be validated.
    if (std::none_of(labels.begin(), labels.end(), [](std::string_view l) { return equals_ci(l.substr(0, 4), "xn--"); })) {
      std::string out = domain;
      for (auto& c : out) c = ascii_lower(c);
      if (out.empty()) return std::nullopt;
      return out;
    }
  }
  const UIDNA* idna = uts46();
  if (!idna || domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) return std::nullopt;
  // These errors concern label lengths and hyphens and are masked out; any other error ICU reports
  // rejects the host.
  constexpr std::uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                     UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                     UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  std::string out(domain.size() * 2 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode err = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t n = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                             static_cast<int32_t>(out.size()), &info, &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow n is the length needed, so the second attempt has room for the whole result.
      out.assign(static_cast<std::size_t>(n) + 1, '\0');
      continue;
    }
    if (U_FAILURE(err) || (info.errors & ~kIgnored) != 0 || n <= 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  return std::nullopt;
}

std::optional<std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    // The brackets are stripped here, and parse_ipv6 puts them back around the normalised address.
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (!special) {
    if (std::any_of(input.begin(), input.end(), [](char c) { return forbidden_host_byte(static_cast<unsigned char>(c)); }))
      return std::nullopt;
    std::string out;
    // The host of a non-special scheme is kept as opaque text: no lower-casing, no IPv4 reading,
    // and it may be empty.
    for (char c : input) encode_into(static_cast<unsigned char>(c), EncodeSet::C0, out);
    return out;
  }
  return parse_special_host(input);
}

bool windows_drive_letter(std::string_view s) { return s.size() == 2 && ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|'); }
bool single_dot(std::string_view s) { return s == "." || equals_ci(s, "%2e"); }
bool double_dot(std::string_view s) {
  return s == ".." || equals_ci(s, ".%2e") || equals_ci(s, "%2e.") || equals_ci(s, "%2e%2e");
}

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 && url.path[0].size() == 2 && ascii_alpha(url.path[0][0]) &&
      url.path[0][1] == ':')
    return;
  if (!url.path.empty()) url.path.pop_back();
}

}  // namespace

bool Url::special() const { return is_special(scheme); }

std::string Url::pathname() const {
  // An opaque path is held as one string in path[0] and written without a leading slash.
  if (opaque_path) return path.empty() ? std::string() : path[0];
  std::string out;
  for (const auto& segment : path) {
    out += '/';
    out += segment;
  }
  return out;
}

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += '@';
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  } else if (!opaque_path && path.size() > 1 && path[0].empty()) {
    // Without a host, a path whose first segment is empty would begin with "//" and be read back
    // as an authority. The "/." prevents that and disappears again on parsing.
    out += "/.";
  }
  out += pathname();
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::optional<std::string> parse_special_host(std::string_view text) {
  if (!text.empty() && text.front() == '[') return parse_host(text, true);
  // Escapes are decoded before the forbidden-byte check below, so "a%2Fb" becomes "a/b" and is
  // refused.
  const auto ascii = domain_to_ascii(lossy_utf8(percent_decode(text)));
  if (!ascii) return std::nullopt;
  if (std::any_of(ascii->begin(), ascii->end(), [](char c) { return forbidden_domain_byte(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  // A host whose last label looks numeric must be a full IPv4 address; if parse_ipv4 fails, there
  // is no falling back to a domain.
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

std::optional<Url> parse_url(std::string_view raw) {
  // Leading and trailing C0 controls and spaces go, and tabs and newlines anywhere.
  while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20) raw.remove_prefix(1);
  while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) raw.remove_suffix(1);
  std::string in;
  in.reserve(raw.size());
  for (char c : raw)
    if (c != '\t' && c != '\n' && c != '\r') in += c;

  enum class State {
    SchemeStart, Scheme, SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, PathOrAuthority, Authority,
    Host, Port, File, FileSlash, FileHost, PathStart, Path, OpaquePath, Query, Fragment,
  };
  Url url;
  State state = State::SchemeStart;
  std::string buffer;
  bool at_seen = false, inside_brackets = false, password_seen = false;
  const auto n = static_cast<std::ptrdiff_t>(in.size());
  // Each round handles one byte, or kEof once p reaches n. A state that does --p cancels the
  // increment, so the next state sees the same byte again.
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = p < n ? static_cast<unsigned char>(in[static_cast<std::size_t>(p)]) : kEof;
    auto next_is = [&](char x) { return p + 1 < n && in[static_cast<std::size_t>(p + 1)] == x; };
    const bool special = url.special();
    // A backslash acts as a slash for special schemes only; elsewhere it is ordinary text.
    const bool ends_authority = c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\');
    switch (state) {
      case State::SchemeStart:
        if (!ascii_alpha(c)) return std::nullopt;
        buffer += ascii_lower(c);
        state = State::Scheme;
        break;
      case State::Scheme:
        if (ascii_alnum(c) || c == '+' || c == '-' || c == '.') {
          buffer += ascii_lower(c);
        } else if (c == ':') {
          url.scheme = std::move(buffer);
          buffer.clear();
          if (url.scheme == "file") {
            state = State::File;
          } else if (url.special()) {
            state = State::SpecialAuthoritySlashes;
          } else if (next_is('/')) {
            state = State::PathOrAuthority;
            // Skips the slash just looked at. PathOrAuthority then sees the following byte, where
            // a second slash means an authority.
            ++p;
          } else {
            url.opaque_path = true;
            url.path.emplace_back();
            state = State::OpaquePath;
          }
        } else {
          return std::nullopt;  // no scheme, and there is no base to resolve against
        }
        break;
      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && next_is('/'))
          ++p;
        else
          --p;
        break;
      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p;
        }
        break;
      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --p;
        }
        break;
      case State::Authority:
        if (c == '@') {
          // The earlier '@' turned out to be part of the credentials and is put back encoded:
          // "a@b@h" gives username "a%40b" and host "h".
          if (at_seen) buffer.insert(0, "%40");
          at_seen = true;
          for (unsigned char b : buffer) {
            // Only the first colon separates the username from the password; later ones are
            // encoded into the password.
            if (b == ':' && !password_seen) {
              password_seen = true;
              continue;
            }
            encode_into(b, EncodeSet::Userinfo, password_seen ? url.password : url.username);
          }
          buffer.clear();
        } else if (ends_authority) {
          if (at_seen && buffer.empty()) return std::nullopt;
          // What was collected since the last '@' is the host and port, so p goes back to its
          // first byte, the extra 1 offsetting the loop's increment.
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer += static_cast<char>(c);
        }
        break;
      case State::Host:
        // Colons between brackets belong to an IPv6 address and do not start a port.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return std::nullopt;
          url.host = parse_host(buffer, special);
          if (!url.host) return std::nullopt;
          buffer.clear();
          state = State::Port;
        } else if (ends_authority) {
          --p;
          if (special && buffer.empty()) return std::nullopt;
          url.host = parse_host(buffer, special);
          if (!url.host) return std::nullopt;
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += static_cast<char>(c);
        }
        break;
      case State::Port:
        if (ascii_digit(c)) {
          buffer += static_cast<char>(c);
        } else if (ends_authority) {
          if (!buffer.empty()) {
            unsigned long value = 0;
            for (char d : buffer) {
              value = value * 10 + static_cast<unsigned long>(d - '0');
              // Checked after each digit, so a long run of digits cannot overflow value.
              if (value > 65535) return std::nullopt;
            }
            if (default_port(url.scheme) == value)
              url.port.reset();
            else
              url.port = static_cast<std::uint16_t>(value);
            buffer.clear();
          }
          state = State::PathStart;
          --p;
        } else {
          return std::nullopt;
        }
        break;
      case State::File:
      case State::FileSlash:
        if (state == State::File) url.host = "";
        if (c == '/' || c == '\\') {
          state = state == State::File ? State::FileSlash : State::FileHost;
        } else {
          state = State::Path;
          --p;
        }
        break;
      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          // The buffer is deliberately not cleared in this branch; the Path state goes on with it.
          if (windows_drive_letter(buffer)) {
            state = State::Path;  // "file://C:/": the drive letter is the first path segment
          } else {
            if (!buffer.empty()) {
              auto host = parse_host(buffer, true);
              if (!host) return std::nullopt;
              url.host = *host == "localhost" ? std::string() : *host;
            }
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;
      case State::PathStart:
        if (special) {
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url.query.emplace();
          state = State::Query;
        } else if (c == '#') {
          url.fragment.emplace();
          state = State::Fragment;
        } else if (c != kEof) {
          state = State::Path;
          if (c != '/') --p;
        }
        break;
      case State::Path:
        if (c == kEof || c == '/' || (special && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special && c == '\\');
          if (double_dot(buffer)) {
            shorten_path(url);
            // Dots at the end of a path leave an empty segment that keeps the trailing slash:
            // "/a/b/.." becomes "/a/".
            if (!slash) url.path.emplace_back();
          } else if (single_dot(buffer)) {
            if (!slash) url.path.emplace_back();
          } else {
            // Writes the "C|" form of a drive letter as "C:", the form shorten_path looks for.
            if (url.scheme == "file" && url.path.empty() && windows_drive_letter(buffer)) buffer[1] = ':';
            url.path.push_back(buffer);
          }
          buffer.clear();
          if (c == '?') {
            url.query.emplace();
            state = State::Query;
          } else if (c == '#') {
            url.fragment.emplace();
            state = State::Fragment;
          }
        } else {
          encode_into(c, EncodeSet::Path, buffer);
        }
        break;
      case State::OpaquePath:
        if (c == '?') {
          url.query.emplace();
          state = State::Query;
        } else if (c == '#') {
          url.fragment.emplace();
          state = State::Fragment;
        } else if (c != kEof) {
          encode_into(c, EncodeSet::C0, url.path[0]);
        }
        break;
      case State::Query:
        if (c == '#') {
          url.fragment.emplace();
          state = State::Fragment;
        } else if (c != kEof) {
          encode_into(c, special ? EncodeSet::SpecialQuery : EncodeSet::Query, *url.query);
        }
        break;
      case State::Fragment:
        if (c != kEof) encode_into(c, EncodeSet::Fragment, *url.fragment);
        break;
    }
    if (p >= n) break;  // the end was seen and not handed back
  }
  return url;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' not followed by two hex digits is kept as it is. The text is decoded once only, so
    // "%2541" becomes "%41".
    if (text[i] == '%' && i + 2 < text.size() && ascii_hex(text[i + 1]) && ascii_hex(text[i + 2])) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string raw_uri_path(std::string_view uri) {
  std::string_view rest = uri;
  if (!uri.empty() && ascii_alpha(uri[0])) {
    std::size_t i = 1;
    while (i < uri.size() && (ascii_alnum(uri[i]) || uri[i] == '+' || uri[i] == '-' || uri[i] == '.')) ++i;
    if (i < uri.size() && uri[i] == ':') {
      rest = uri.substr(i + 1);
      if (rest.starts_with("//")) {
        const auto authority_end = rest.find_first_of("/?#", 2);
        // An authority with nothing after it leaves an empty rest, which is returned as "/" below.
        rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
      }
    }
  }
  const auto path = rest.substr(0, rest.find_first_of("?#"));
  return path.empty() ? std::string("/") : std::string(path);
}

}  // namespace tamsket
