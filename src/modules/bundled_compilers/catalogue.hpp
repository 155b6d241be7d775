#pragma once
// The compiled-in table of toolchain archives: per platform (os, arch) one row for each
// toolchain, and the per-language names that path lookup uses.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"
#include "types/compiler.hpp"

namespace tamsket {

enum class ArchiveFormat { TarGz, TarXz, Zip };

// "tar.gz", "tar.xz", "zip": the extension the downloaded archive is stored under.
std::string_view archive_extension(ArchiveFormat format);

// One catalogue row.
struct CompilerInfo {
  std::string toolchain_name;  // shown in download progress ("clang", "node", ...)
  std::string download_url;
  std::string binary_name;     // must be found in the unpacked archive
  std::uint64_t expected_size = 0;  // bytes, a whole number of MiB: approximate
  ArchiveFormat archive_format = ArchiveFormat::TarGz;
  // Lower-case hex SHA-256 of the archive; empty where no digest is pinned, and such a row
  // is never installed.
  std::string expected_sha256;

  bool operator==(const CompilerInfo&) const = default;
};

// The rows of one platform pair.
struct PlatformCatalogue {
  std::string os;
  std::string arch;
  CompilerInfo c_cpp, java, javascript, php, python;
};

using Catalogue = std::vector<PlatformCatalogue>;

// linux-x64, win32-x64, win32-ia32, darwin-x64 and darwin-arm64.
const Catalogue& default_catalogue();

// The row for a language on the pair (exact, case-sensitive os and arch), or
// "Unsupported platform/language combination: {os} {arch} {debug name}".
Result<CompilerInfo> lookup_compiler_info(const Catalogue& catalogue, const PlatformInfo& platform,
                                          Language language);

// The executable that path lookup searches for: "clang", "clang++", "java", "node", "php",
// "python3".
std::string_view executable_name(Language language);

}  // namespace tamsket
