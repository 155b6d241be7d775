#pragma once
// The download list of one lab as the interface passes it in, and its checks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"
#include "support/json.hpp"

namespace tamsket::duzivev_labs {

struct PackageFile {
  std::string path;
  std::uint64_t size = 0;
  std::optional<std::string> md5;
  std::string url;
};

struct LabPackage {
  std::int64_t lab_id = 0;
  std::string name;
  std::string updated_at;
  std::string issued_at;
  std::string entry;
  std::vector<PackageFile> files;
};

inline constexpr std::size_t kMaxPackageFiles = 3000;
inline constexpr std::uint64_t kMaxPackageBytes = 524'288'000;

// Reads an object (any key order, unknown keys ignored) or an array of the values in
// declared order. The error describes why the value is not a package.
Result<LabPackage> read_package(const Json& value);
Result<PackageFile> read_package_file(const Json& value);

// A clean relative path inside a lab: no leading '/', no '\' or NUL, no empty, "." or ".." piece.
bool safe_rel_path(std::string_view path);

// The checks every package passes before anything touches the disk or the network.
Result<void> validate(const LabPackage& package);

// Signed decimal: optional single '+' or '-', one or more ASCII digits, in range.
std::optional<std::int64_t> parse_lab_id(std::string_view text);

}  // namespace tamsket::duzivev_labs
