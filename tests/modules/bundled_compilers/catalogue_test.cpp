/*
 * Checks the table that maps a platform and a language to a compiler download, and the default
 * settings that carry it. Lookups return either a row or an error naming the platform and language
 * asked for. The tests compare exact rows for this machine, then general rules across the whole
 * table, then missing pairs and recorded differences between platforms. The last ones look at the
 * settings: downloader limits, packages, and whether each language could be installed from them.
 * No test here downloads anything; addresses and digests are compared as text.
 */
#include "modules/bundled_compilers/catalogue.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "modules/bundled_compilers/settings.hpp"
#include "modules/platform_utils.hpp"

namespace tamsket {
namespace {

// Loops over this list are what make the checks below cover a language, so a new one has to be
// added here.
constexpr Language kAll[] = {Language::C,      Language::Cpp,    Language::Java,    Language::JavaScript,
                             Language::PHP,    Language::Python, Language::PythonML};

TEST(Catalogue, EveryLanguageHasALinuxRow) {
  // The expected rows are for linux x64, so on another machine the test stops here instead of
  // reporting a mismatch in each row.
  const PlatformInfo linux_x64 = get_platform_info();
  ASSERT_EQ(linux_x64.os, "linux");
  ASSERT_EQ(linux_x64.arch, "x64");
  struct Expect {
    Language lang;
    const char* toolchain;
    const char* binary;
    ArchiveFormat format;
    std::uint64_t size;
    const char* file;
  };
  // Cpp and PythonML are left out because they share the rows of C and Python, which the
  // comparisons after the loop confirm. Sizes are in bytes: 188743680 is 180 MiB.
  const Expect rows[] = {
      {Language::C, "clang", "clang", ArchiveFormat::TarXz, 188743680,
       "clang+llvm-17.0.6-x86_64-linux-gnu-ubuntu-22.04.tar.xz"},
      {Language::Java, "java", "java", ArchiveFormat::TarGz, 201326592, "zulu17.46.19-ca-jdk17.0.9-linux_x64.tar.gz"},
      {Language::JavaScript, "node", "node", ArchiveFormat::TarXz, 26214400, "node-v20.11.0-linux-x64.tar.xz"},
      {Language::PHP, "php", "php", ArchiveFormat::TarGz, 36700160, "PHP-8.4-Linux-x86_64-PM5.tar.gz"},
      {Language::Python, "python", "python3", ArchiveFormat::TarGz, 26214400,
       "cpython-3.11.6+20231002-x86_64-unknown-linux-gnu-install_only.tar.gz"},
  };
  for (const auto& r : rows) {
    auto info = lookup_compiler_info(default_catalogue(), linux_x64, r.lang);
    ASSERT_TRUE(info) << debug_name(r.lang);
    EXPECT_EQ(info->toolchain_name, r.toolchain);
    EXPECT_EQ(info->binary_name, r.binary);
    EXPECT_EQ(info->archive_format, r.format);
    EXPECT_EQ(info->expected_size, r.size);
    EXPECT_TRUE(info->download_url.starts_with("https://")) << info->download_url;
    // The slash in front makes the file name match the whole last part of the address, not just
    // its tail.
    EXPECT_TRUE(info->download_url.ends_with(std::string("/") + r.file)) << info->download_url;
  }
  EXPECT_EQ(*lookup_compiler_info(default_catalogue(), linux_x64, Language::C),
            *lookup_compiler_info(default_catalogue(), linux_x64, Language::Cpp));
  EXPECT_EQ(*lookup_compiler_info(default_catalogue(), linux_x64, Language::Python),
            *lookup_compiler_info(default_catalogue(), linux_x64, Language::PythonML));
}

TEST(Catalogue, EveryRowIsWellFormed) {
  // Counts platforms, not downloads: the loop below looks up all seven languages on each of the
  // five.
  ASSERT_EQ(default_catalogue().size(), 5u);
  for (const auto& p : default_catalogue()) {
    for (Language lang : kAll) {
      auto info = lookup_compiler_info(default_catalogue(), PlatformInfo{p.os, p.arch, ""}, lang);
      ASSERT_TRUE(info) << p.os << " " << p.arch;
      // Catalogue sizes are whole MiB, that is, rounded figures rather than exact byte counts. The
      // download tests show how they are used.
      EXPECT_EQ(info->expected_size % (1024 * 1024), 0u) << info->download_url;
      EXPECT_TRUE(info->download_url.ends_with(std::string(".") + std::string(archive_extension(info->archive_format))))
          << info->download_url;
      // A pinned digest is 64 lower-case hex digits; an empty one refuses to install.
      if (!info->expected_sha256.empty()) {
        EXPECT_EQ(info->expected_sha256.size(), 64u);
        EXPECT_EQ(info->expected_sha256.find_first_not_of("0123456789abcdef"), std::string::npos);
      }
    }
  }
  // The Linux rows whose archives have a published digest carry it.
  for (Language lang : {Language::C, Language::Java, Language::JavaScript, Language::Python}) {
    // PHP is absent from this list because its row may go without a digest.
    EXPECT_FALSE(lookup_compiler_info(default_catalogue(), get_platform_info(), lang)->expected_sha256.empty())
        << debug_name(lang);
  }
}

TEST(Catalogue, PairsWithoutRowsFailWithTheirNames) {
  struct Case {
    const char* os;
    const char* arch;
  };
  // Matching is exact: neither a different case ("Linux") nor another name for the same processor
  // ("x86_64") finds a row.
  const Case cases[] = {{"linux", "arm64"}, {"linux", "ia32"}, {"Linux", "x64"}, {"linux", "x86_64"}, {"", ""}};
  for (const auto& c : cases) {
    for (Language lang : kAll) {
      auto info = lookup_compiler_info(default_catalogue(), PlatformInfo{c.os, c.arch, ""}, lang);
      ASSERT_FALSE(info);
      // The message repeats the names as given. With both empty it has three spaces between the
      // colon and the language.
      EXPECT_EQ(info.error().message, fmt::format("Unsupported platform/language combination: {} {} {}", c.os,
                                                  c.arch, debug_name(lang)));
    }
  }
  auto cpp = lookup_compiler_info(default_catalogue(), PlatformInfo{"linux", "arm64", ""}, Language::Cpp);
  EXPECT_EQ(cpp.error().message, "Unsupported platform/language combination: linux arm64 Cpp");
}

TEST(Catalogue, PlatformDifferencesStayAsRecorded) {
  // Dereferences the lookup directly, so use it just for pairs that have a row.
  auto row = [](const char* os, const char* arch, Language lang) {
    return *lookup_compiler_info(default_catalogue(), PlatformInfo{os, arch, ""}, lang);
  };
  EXPECT_EQ(row("win32", "x64", Language::Cpp).toolchain_name, "gcc");
  // Toolchain name and binary name are independent: this row is called gcc, yet the program it
  // runs is clang.
  EXPECT_EQ(row("darwin", "arm64", Language::C).toolchain_name, "gcc");
  EXPECT_EQ(row("darwin", "arm64", Language::C).binary_name, "clang");
  EXPECT_EQ(row("darwin", "x64", Language::JavaScript).archive_format, ArchiveFormat::TarGz);
  EXPECT_EQ(row("win32", "ia32", Language::Python).expected_size, 9u * 1024 * 1024);
  EXPECT_EQ(row("win32", "x64", Language::PHP).binary_name, "php.exe");
}

TEST(Catalogue, NamesPerLanguage) {
  // C and C++ share one row whose binary is clang, so the C++ driver's name comes from this
  // per-language mapping instead.
  const std::pair<Language, const char*> names[] = {
      {Language::C, "clang"}, {Language::Cpp, "clang++"}, {Language::Java, "java"}, {Language::JavaScript, "node"},
      {Language::PHP, "php"}, {Language::Python, "python3"}, {Language::PythonML, "python3"}};
  for (auto [lang, name] : names) EXPECT_EQ(executable_name(lang), name);
  EXPECT_EQ(archive_extension(ArchiveFormat::TarGz), "tar.gz");
  EXPECT_EQ(archive_extension(ArchiveFormat::TarXz), "tar.xz");
  EXPECT_EQ(archive_extension(ArchiveFormat::Zip), "zip");
}

TEST(Catalogue, DefaultSettingsCarryTheDownloaderConstants) {
  const auto s = ToolchainSettings::defaults();
  EXPECT_EQ(s.download_http.user_agent, "OVXSchool-Compiler-Downloader/1.0");
  // In minutes, 25 for the download and, further down, 5 for the pip bootstrap.
  EXPECT_EQ(s.download_http.timeout_ms, 1'500'000);
  EXPECT_EQ(s.download_http.max_redirects, 10);
  EXPECT_TRUE(s.download_http.follow_redirects);
  EXPECT_EQ(s.post_install.bootstrap_timeout_ms, 300'000);
  // Vector comparison fixes the order of the packages as well as their names.
  EXPECT_EQ(s.post_install.packages,
            (std::vector<std::string>{"numpy", "pandas", "matplotlib", "scikit-learn", "seaborn", "scipy"}));
}

// True for exactly size characters, all of them 0-9 or a-f. Upper-case digits fail, so a digest
// pasted in that form is caught here.
bool lower_hex(const std::string& s, std::size_t size) {
  return s.size() == size && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// What the release program installs with: every Linux row has an address it can fetch and
// a way to be accepted, and the pip bootstrap is a fixed script with the digest of exactly
// those bytes.
TEST(Catalogue, ReleaseDefaultsCanInstallEveryLanguage) {
  const auto s = ToolchainSettings::defaults();
  for (Language lang : kAll) {
    // Uses the catalogue and platform held in the settings rather than default_catalogue(), so it
    // tests the values an install would start from.
    auto info = lookup_compiler_info(s.catalogue, s.platform, lang);
    ASSERT_TRUE(info) << debug_name(lang);
    EXPECT_TRUE(info->download_url.starts_with("https://")) << info->download_url;
    EXPECT_GT(info->expected_size, 0u);
    // Pinned rows carry a whole digest; only PHP's moving release tag may go without one
    // (it is then taken on its HTTPS transfer alone).
    if (lang == Language::PHP && info->expected_sha256.empty()) continue;
    EXPECT_TRUE(lower_hex(info->expected_sha256, 64)) << debug_name(lang) << ": " << info->expected_sha256;
  }

  const std::string& url = s.post_install.get_pip_url;
  const std::string& digest = s.post_install.get_pip_sha256;
  EXPECT_TRUE(url.starts_with("https://")) << url;
  EXPECT_TRUE(url.ends_with("/get-pip.py")) << url;
  EXPECT_TRUE(lower_hex(digest, 64)) << digest;
  // A moving address (the bootstrap site's "/get-pip.py") can never keep matching a fixed
  // digest: the address must name a fixed revision, and the pair must be one known to
  // describe the same bytes.
  const std::pair<std::string, std::string> known[] = {
      {"4cfa4081d27285bda1220a62a5ebf5b4bd749cdb/public/get-pip.py",
       "9cc01665956d22b3bf057ae8287b035827bfd895da235bcea200ab3b811790b6"},
  };
  bool consistent = false;
  // Address and digest must match within the same pair; updating just one of them leaves
  // consistent false. A new revision therefore needs its own pair in known.
  for (const auto& [revision_path, sha] : known) consistent = consistent || (url.ends_with("/" + revision_path) && digest == sha);
  EXPECT_TRUE(consistent) << url << " " << digest;
}

}  // namespace
}  // namespace tamsket
