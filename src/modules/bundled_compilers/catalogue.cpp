/*
 * Builds the built-in table of toolchain archives and answers queries on it. The table is made
 * once, on the first request, and afterwards handed out by constant reference. A lookup scans it
 * for an exact match of operating system and architecture, then picks the slot for the language
 * and returns a copy of that row. Download code takes the address, digest and approximate size
 * from the row; extraction takes the archive format and the binary to look for. The name helpers
 * at the end are plain mappings that do not consult the table.
 */
#include "modules/bundled_compilers/catalogue.hpp"

#include <fmt/format.h>

#ifndef TAMSKET_PHP_SHA256
// Has to expand to a string literal, quotes included, because it is passed to row() as a const
// char*. A definition given by the build wins over this one, and only the Linux PHP row uses it.
#define TAMSKET_PHP_SHA256 ""
#endif

namespace tamsket {

namespace {

// Unsigned 64-bit, so the multiplication in row() is done in 64 bits too.
constexpr std::uint64_t MiB = 1024 * 1024;

// These prefixes are joined directly to a file name, so each must keep its trailing slash. Some
// carry a version that the file names repeat, as with v20.11.0 for Node: change both together, or
// the address names a file that its folder does not hold.
const char* const kLlvm = "https://github.com/llvm/llvm-project/releases/download/";
const char* const kZulu = "https://cdn.azul.com/zulu/bin/";
const char* const kNode = "https://nodejs.org/dist/v20.11.0/";
const char* const kPhpBinaries = "https://github.com/pmmp/PHP-Binaries/releases/download/pm5-php-8.4-latest/";
const char* const kPbs = "https://github.com/indygreg/python-build-standalone/releases/download/20231002/";
const char* const kWinlibs = "https://github.com/brechtsanders/winlibs_mingw/releases/download/15.2.0posix-13.0.0-msvcrt-r2/";
const char* const kPhpWindows = "https://windows.php.net/downloads/releases/";
const char* const kPythonOrg = "https://www.python.org/ftp/python/3.11.7/";

// The size is given in MiB and stored in bytes: 180 becomes 188743680. It serves as the progress
// total when the server announces no length. The format must agree with the file name in the
// address, since it selects both the stored extension and the way the archive is unpacked.
CompilerInfo row(const char* name, std::string url, const char* binary, std::uint64_t mib, ArchiveFormat format,
                 const char* sha256) {
  return CompilerInfo{name, std::move(url), binary, mib * MiB, format, sha256};
}

// Digests are those published for each archive. The Linux PHP archive sits under a moving
// release tag, so its digest is a build setting (empty: taken on its HTTPS transfer alone).
// The other platforms' empty rows are never installed by a Linux build.
Catalogue make_default() {
  using enum ArchiveFormat;
  Catalogue c;
  // Initialised by position: C/C++, Java, JavaScript, PHP, Python. The five slots have the same
  // type, so two swapped rows would still compile and give a language the wrong toolchain.
  c.push_back(PlatformCatalogue{
      "linux", "x64",
      row("clang", std::string(kLlvm) + "llvmorg-17.0.6/clang+llvm-17.0.6-x86_64-linux-gnu-ubuntu-22.04.tar.xz",
          "clang", 180, TarXz, "884ee67d647d77e58740c1e645649e29ae9e8a6fe87c1376be0f3a30f3cc9ab3"),
      row("java", std::string(kZulu) + "zulu17.46.19-ca-jdk17.0.9-linux_x64.tar.gz", "java", 192, TarGz,
          "5317630424ee4e4d2c1024240d2e6f94a7c06d17b01dd36859df4a4d679fc287"),
      row("node", std::string(kNode) + "node-v20.11.0-linux-x64.tar.xz", "node", 25, TarXz,
          "822780369d0ea309e7d218e41debbd1a03f8cdf354ebf8a4420e89f39cc2e612"),
      row("php", std::string(kPhpBinaries) + "PHP-8.4-Linux-x86_64-PM5.tar.gz", "php", 35, TarGz, TAMSKET_PHP_SHA256),
      row("python", std::string(kPbs) + "cpython-3.11.6+20231002-x86_64-unknown-linux-gnu-install_only.tar.gz",
          "python3", 25, TarGz, "ee37a7eae6e80148c7e3abc56e48a397c1664f044920463ad0df0fc706eacea8"),
  });
  c.push_back(PlatformCatalogue{
      "win32", "x64",
      row("gcc", std::string(kWinlibs) + "winlibs-x86_64-posix-seh-gcc-15.2.0-mingw-w64msvcrt-13.0.0-r2.zip",
          "gcc.exe", 230, Zip, ""),
      row("java", std::string(kZulu) + "zulu17.46.19-ca-jdk17.0.9-win_x64.zip", "java.exe", 192, Zip, ""),
      row("node", std::string(kNode) + "node-v20.11.0-win-x64.zip", "node.exe", 29, Zip, ""),
      row("php", std::string(kPhpWindows) + "php-8.3.27-Win32-vs16-x64.zip", "php.exe", 31, Zip, ""),
      row("python", std::string(kPythonOrg) + "python-3.11.7-embed-amd64.zip", "python.exe", 10, Zip, ""),
  });
  // The publishers spell this architecture in their own ways (i686, x86, win32), so file names are
  // written out rather than built from the arch string.
  c.push_back(PlatformCatalogue{
      "win32", "ia32",
      row("gcc", std::string(kWinlibs) + "winlibs-i686-posix-dwarf-gcc-15.2.0-mingw-w64msvcrt-13.0.0-r2.zip",
          "gcc.exe", 190, Zip, ""),
      row("java", std::string(kZulu) + "zulu17.46.19-ca-jdk17.0.9-win_i686.zip", "java.exe", 187, Zip, ""),
      row("node", std::string(kNode) + "node-v20.11.0-win-x86.zip", "node.exe", 27, Zip, ""),
      row("php", std::string(kPhpWindows) + "php-8.3.27-Win32-vs16-x86.zip", "php.exe", 30, Zip, ""),
      row("python", std::string(kPythonOrg) + "python-3.11.7-embed-win32.zip", "python.exe", 9, Zip, ""),
  });
  // The first row sits in the C/C++ slot and is labelled gcc, yet its archive is an LLVM release
  // and the binary searched for is clang. Lookup goes by slot, so the label matters only in
  // messages.
  c.push_back(PlatformCatalogue{
      "darwin", "x64",
      row("gcc", std::string(kLlvm) + "llvmorg-15.0.7/clang+llvm-15.0.7-x86_64-apple-darwin21.0.tar.xz", "clang",
          650, TarXz, "d16b6d536364c5bec6583d12dd7e6cf841b9f508c4430d9ee886726bd9983f1c"),
      row("java", std::string(kZulu) + "zulu17.46.19-ca-jdk17.0.9-macosx_x64.tar.gz", "java", 192, TarGz,
          "19271b74c3f3b21f4978eda8f09908c063c456cea57265d71475ceefef5aa0ac"),
      row("node", std::string(kNode) + "node-v20.11.0-darwin-x64.tar.gz", "node", 42, TarGz, ""),
      row("php", std::string(kPhpBinaries) + "PHP-8.4-MacOS-x86_64-PM5.tar.gz", "php", 37, TarGz, ""),
      row("python", std::string(kPbs) + "cpython-3.11.6+20231002-x86_64-apple-darwin-install_only.tar.gz",
          "python3", 19, TarGz, "178cb1716c2abc25cb56ae915096c1a083e60abeba57af001996e8bc6ce1a371"),
  });
  c.push_back(PlatformCatalogue{
      "darwin", "arm64",
      row("gcc", std::string(kLlvm) + "llvmorg-15.0.7/clang+llvm-15.0.7-arm64-apple-darwin22.0.tar.xz", "clang",
          644, TarXz, "867c6afd41158c132ef05a8f1ddaecf476a26b91c85def8e124414f9a9ba188d"),
      row("java", std::string(kZulu) + "zulu17.46.19-ca-jdk17.0.9-macosx_aarch64.tar.gz", "java", 192, TarGz,
          "d6837676e55b97772b6512e253fdaf8ab282bb216c0f8366b6c5905cd02b5056"),
      row("node", std::string(kNode) + "node-v20.11.0-darwin-arm64.tar.gz", "node", 42, TarGz, ""),
      row("php", std::string(kPhpBinaries) + "PHP-8.4-MacOS-arm64-PM5.tar.gz", "php", 35, TarGz, ""),
      row("python", std::string(kPbs) + "cpython-3.11.6+20231002-aarch64-apple-darwin-install_only.tar.gz",
          "python3", 17, TarGz, "916c35125b5d8323a21526d7a9154ca626453f63d0878e95b9f613a95006c990"),
  });
  return c;
}

}  // namespace

std::string_view archive_extension(ArchiveFormat format) {
  // Without a default case, compilers can warn when a new format is left out here.
  switch (format) {
    case ArchiveFormat::TarGz: return "tar.gz";
    case ArchiveFormat::TarXz: return "tar.xz";
    case ArchiveFormat::Zip: return "zip";
  }
  return "";
}

const Catalogue& default_catalogue() {
  // A local static is initialised on the first call, once even when threads race for it, and lives
  // until the program ends, so callers may keep the reference.
  static const Catalogue catalogue = make_default();
  return catalogue;
}

// The first entry whose os and arch both match decides, so a second entry for the same pair would
// never be reached. With the built-in table, linux with arm64 matches nothing, runs off the loop
// and gives the error. The caller owns the returned copy.
Result<CompilerInfo> lookup_compiler_info(const Catalogue& catalogue, const PlatformInfo& platform,
                                          Language language) {
  for (const auto& p : catalogue) {
    if (p.os != platform.os || p.arch != platform.arch) continue;
    switch (language) {
      case Language::C:
      case Language::Cpp: return p.c_cpp;
      case Language::Java: return p.java;
      case Language::JavaScript: return p.javascript;
      case Language::PHP: return p.php;
      case Language::Python:
      case Language::PythonML: return p.python;
    }
  }
  return fail(fmt::format("Unsupported platform/language combination: {} {} {}", platform.os, platform.arch,
                          debug_name(language)));
}

// C and C++ share one catalogue row but differ here: clang for the first, clang++ for the second.
// Both Python variants map to the same interpreter.
std::string_view executable_name(Language language) {
  switch (language) {
    case Language::C: return "clang";
    case Language::Cpp: return "clang++";
    case Language::Java: return "java";
    case Language::JavaScript: return "node";
    case Language::PHP: return "php";
    case Language::Python:
    case Language::PythonML: return "python3";
  }
  return "";
}

}  // namespace tamsket
