#pragma once
// Debian packages as the updater meets them: a downloaded file read as a package, checked to
// be the offered update of this program, and installed through apt so that its dependencies
// come with it or nothing is installed.
#include <filesystem>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace tamsket::updater {

struct DebFields {
  std::string package;
  std::string version;
  std::string architecture;
};

// The control fields of a .deb file (`dpkg-deb -f`); a file that is not a Debian package is
// an error saying so.
Result<DebFields> read_deb_fields(const std::filesystem::path& file);

// dpkg's version order: `dpkg --compare-versions a OP b` for OP "eq", "gt" and the others.
Result<bool> deb_versions(std::string_view a, std::string_view op, std::string_view b);

// This machine's package architecture (`dpkg --print-architecture`).
Result<std::string> deb_architecture();

// The package is `name`, built for `architecture`, of the offered version, and newer than the
// running one; otherwise the reason, in words for the user.
Result<void> check_offered_package(const DebFields& fields, std::string_view name, std::string_view architecture,
                                   std::string_view offered_version, std::string_view running_version);

// What the installer's output says went wrong: apt's errors and the dependency lines, with
// the staged file's folder left out.
std::string installer_failure(std::string_view output, const std::filesystem::path& staged);

}  // namespace tamsket::updater
