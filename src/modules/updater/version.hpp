#pragma once
// Semantic versions as update manifests and the program carry them: MAJOR.MINOR.PATCH with
// an optional pre-release and build part; a leading "v" is accepted.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsket::updater {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // dot-separated identifiers; empty for a release
  std::string build;             // ignored when comparing

  static std::optional<Version> parse(std::string_view text);
  std::string text() const;
};

// Precedence: numbers, then a release above its pre-releases, then the identifiers.
std::strong_ordering operator<=>(const Version& a, const Version& b);
inline bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }

}  // namespace tamsket::updater
