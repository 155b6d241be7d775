/*
 * Parses semantic versions strictly, prints them and orders them by precedence. Parsing cuts from
 * the right, first the build part at '+', then the pre-release at '-', until three dotted numbers
 * remain, and gives a complete Version or nothing. The ordering counts on the parser having
 * refused leading zeros, so a Version filled in by other means must keep to that too.
 */
#include "modules/updater/version.hpp"

#include <charconv>

namespace tamsket::updater {
namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool ident_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// "0" is accepted and "01" refused. A number too large for 64 bits gives nothing instead of
// wrapping round.
std::optional<std::uint64_t> number(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// `numeric_rule` is set for pre-releases, where "rc.01" is refused; build parts may have leading
// zeros. The loop does not stop on empty text, so "", "a..b" and "a." all reach the empty-part
// test and fail.
std::optional<std::vector<std::string>> identifiers(std::string_view s, bool numeric_rule) {
  std::vector<std::string> out;
  for (;;) {
    auto dot = s.find('.');
    std::string_view part = s.substr(0, dot);
    if (part.empty()) return std::nullopt;
    for (char c : part) {
      if (!ident_char(c)) return std::nullopt;
    }
    if (numeric_rule && all_digits(part) && part.size() > 1 && part[0] == '0') return std::nullopt;
    out.emplace_back(part);
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return out;
}

}  // namespace

std::optional<Version> Version::parse(std::string_view text) {
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
  Version v;
  // The build part goes first because it may contain a dash: in "1.0.0+a-b" there is no
  // pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    auto build = text.substr(plus + 1);
    if (!identifiers(build, false)) return std::nullopt;
    v.build = std::string(build);
    text = text.substr(0, plus);
  }
  // Only the first dash separates; "1.0.0-a-b" has the single identifier "a-b".
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    auto pre = identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    v.pre = std::move(*pre);
    text = text.substr(0, dash);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    auto n = number(text.substr(0, dot));
    if (!n) return std::nullopt;
    *parts[i] = *n;
    if (i < 2) text.remove_prefix(dot + 1);
  }
  return v;
}

std::string Version::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre.size(); ++i) out += (i == 0 ? "-" : ".") + pre[i];
  if (!build.empty()) out += "+" + build;
  return out;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A release ranks above its own pre-releases: 1.0.0 is greater than 1.0.0-rc.1.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const auto &x = a.pre[i], &y = b.pre[i];
    bool xn = all_digits(x), yn = all_digits(y);
    // Digits are compared as text, by length and then by character, so "10" beats "9" and no
    // length can overflow.
    if (xn && yn) {
      if (auto c = x.size() <=> y.size(); c != 0) return c;  // no leading zeros: longer is larger
      if (auto c = x.compare(y) <=> 0; c != 0) return c;
    } else if (xn != yn) {
      // A numeric identifier ranks below one with letters or dashes.
      return xn ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x.compare(y) <=> 0; c != 0) {
      return c;
    }
  }
  // With all shared identifiers equal the longer list wins: 1.0.0-rc is less than 1.0.0-rc.1. The
  // build part is not compared at all.
  return a.pre.size() <=> b.pre.size();
}

}  // namespace tamsket::updater
