#include "modules/downloads.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "support/crypto.hpp"
#include "support/fs.hpp"
#include "support/subprocess.hpp"
#include "support/text.hpp"

namespace tamsket {
namespace {

// ---- user-dirs.dirs -----------------------------------------------------------------

std::string_view skip_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// One line in the form XDG_DOWNLOAD_DIR="$HOME/dir" or XDG_DOWNLOAD_DIR="/abs/dir", with
// backslash escapes inside the quotes. Other lines, comments included, give nothing.
std::optional<std::filesystem::path> download_entry(std::string_view line,
                                                    const std::optional<std::filesystem::path>& home) {
  constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR";
  line = skip_blanks(line);
  if (!line.starts_with(kKey)) return std::nullopt;
  line = skip_blanks(line.substr(kKey.size()));
  if (line.empty() || line.front() != '=') return std::nullopt;
  line = skip_blanks(line.substr(1));
  if (line.empty() || line.front() != '"') return std::nullopt;
  line.remove_prefix(1);
  bool relative = false;
  if (line.starts_with("$HOME")) {
    relative = true;
    line.remove_prefix(5);
  } else if (line.empty() || line.front() != '/') {
    return std::nullopt;
  }
  std::string value;
  for (std::size_t i = 0; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value += line[i];
  }
  if (!relative) return std::filesystem::path(value);
  if (!home) return std::nullopt;
  while (!value.empty() && value.front() == '/') value.erase(0, 1);
  return value.empty() ? *home : *home / value;
}

std::filesystem::path without_trailing_slash(const std::filesystem::path& p) {
  auto n = p.lexically_normal();
  if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
  return n;
}

std::optional<std::filesystem::path> configured_downloads(const UserDirsEnv& env) {
  std::filesystem::path config;
  if (env.xdg_config_home && env.xdg_config_home->starts_with('/')) {
    config = *env.xdg_config_home;
  } else if (env.home) {
    config = *env.home / ".config";
  } else {
    return std::nullopt;
  }
  // A FIFO or a runaway file there must not hold show_in_folder, which runs on the window's
  // thread: such a file names no folder.
  constexpr std::size_t kMaxUserDirsBytes = 1024 * 1024;
  auto text = read_file(config / "user-dirs.dirs", kMaxUserDirsBytes);
  if (!text) return std::nullopt;
  std::optional<std::filesystem::path> found;
  std::string_view rest = *text;
  while (!rest.empty()) {
    auto nl = rest.find('\n');
    auto line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (auto entry = download_entry(line, env.home)) found = std::move(entry);  // the last one counts
  }
  // An entry naming the home folder itself means the folder is switched off.
  if (found && env.home && without_trailing_slash(*found) == without_trailing_slash(*env.home))
    return std::nullopt;
  return found;
}

// ---- names -------------------------------------------------------------------------

using Chars = std::u32string;

Chars decode(std::string_view s) {
  Chars out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      // Command texts are valid UTF-8; a stray byte is carried through untouched.
      out += static_cast<char32_t>(0x110000 + b);
      ++i;
      continue;
    }
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += c;
    i += len;
  }
  return out;
}

std::string encode(const Chars& chars) {
  std::string out;
  for (char32_t c : chars) {
    if (c >= 0x110000) {
      out += static_cast<char>(c - 0x110000);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_replaced(char32_t c) {
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  return c == U'<' || c == U'>' || c == U':' || c == U'"' || c == U'|' || c == U'?' || c == U'*';
}

void trim(Chars& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && is_white_space(s[a])) ++a;
  while (b > a && is_white_space(s[b - 1])) --b;
  s = s.substr(a, b - a);
}

void strip_leading_dots(Chars& s) {
  std::size_t a = 0;
  while (a < s.size() && s[a] == U'.') ++a;
  s.erase(0, a);
}

void strip_trailing_dots(Chars& s) {
  while (!s.empty() && s.back() == U'.') s.pop_back();
}

// The bytes `c` takes in the name: a stray byte carried through is one.
std::size_t utf8_size(char32_t c) {
  if (c >= 0x110000 || c < 0x80) return 1;
  return c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Drops whole characters from the end until the stem takes at most `max_bytes`.
void cut_to_bytes(Chars& s, std::size_t max_bytes) {
  std::size_t bytes = 0, keep = 0;
  while (keep < s.size() && bytes + utf8_size(s[keep]) <= max_bytes) bytes += utf8_size(s[keep++]);
  s.resize(keep);
}

// ---- files ---------------------------------------------------------------------------

std::optional<std::filesystem::path> real_path(const std::filesystem::path& p) {
  char* real = ::realpath(p.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::filesystem::path out(real);
  std::free(real);
  return out;
}

bool is_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

// The folder the file is in, as the caller wrote it; a relative one is made to start with
// "./" so that the opener never reads it as an option or an address.
std::string folder_argument(std::string_view given) {
  std::string s(given);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  std::string parent;
  auto slash = s.rfind('/');
  if (slash == std::string::npos) {
    parent = s.empty() ? s : ".";
  } else if (slash == 0) {
    parent = s.size() == 1 ? s : "/";
  } else {
    parent = s.substr(0, slash);
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  }
  if (!parent.empty() && parent.front() != '/' && !parent.starts_with("./") && parent != ".")
    parent = "./" + parent;
  return parent;
}

}  // namespace

UserDirsEnv UserDirsEnv::from_process() {
  UserDirsEnv env;
  if (const char* home = std::getenv("HOME"); home && *home) {
    env.home = home;
  } else {
    std::array<char, 4096> buf{};
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
      env.home = found->pw_dir;
  }
  if (const char* config = std::getenv("XDG_CONFIG_HOME")) env.xdg_config_home = config;
  return env;
}

Result<std::filesystem::path> downloads_folder(const UserDirsEnv& env) {
  if (auto configured = configured_downloads(env)) return *configured;
  if (env.home) return *env.home / "Downloads";
  return fail(std::string(kNoDownloadsFolder));
}

Result<std::string> download_file_name(std::string_view wanted) {
  Chars name = decode(wanted);
  if (auto cut = name.find_last_of(U"/\\"); cut != Chars::npos) name.erase(0, cut + 1);
  for (char32_t& c : name)
    if (is_replaced(c)) c = U'-';
  auto dot = name.rfind(U'.');
  if (dot == Chars::npos) return fail(std::string(kKindNotAllowed));

  Chars ext = name.substr(dot + 1);
  trim(ext);
  for (char32_t& c : ext)
    if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
  // Documents and sheets, and what the interface's own tools hand out: a web lab project
  // (ovx), a SQL lab database (db) and a lesson's resources (zip).
  static constexpr std::array<std::u32string_view, 8> kAllowed = {U"pdf", U"csv",  U"png", U"xlsx",
                                                                  U"docx", U"ovx", U"db",  U"zip"};
  if (std::find(kAllowed.begin(), kAllowed.end(), ext) == kAllowed.end())
    return fail(std::string(kKindNotAllowed));

  Chars stem = name.substr(0, dot);
  trim(stem);
  strip_leading_dots(stem);
  strip_trailing_dots(stem);
  if (stem.size() > kDownloadStemLimit) stem.resize(kDownloadStemLimit);
  // Characters of several bytes each can take the stem past the file system's name limit:
  // it keeps as many whole characters as leave room for the dot, the extension and the
  // longest number a taken name gets.
  static const std::size_t kNumberBytes = fmt::format(" ({})", kLastDownloadNumber).size();
  cut_to_bytes(stem, kMaxFileNameBytes - kNumberBytes - 1 - encode(ext).size());
  trim(stem);
  strip_trailing_dots(stem);
  if (stem.empty()) stem = U"download";
  return encode(stem) + "." + encode(ext);
}

Result<std::string> save_to_downloads(const UserDirsEnv& env, std::string_view file_name,
                                      std::string_view base64_data) {
  auto name = download_file_name(file_name);
  if (!name) return std::unexpected(name.error());
  auto content = base64_decode(base64_data);
  if (!content) return fail(std::string(kNotSaved));
  auto folder = downloads_folder(env);
  if (!folder) return std::unexpected(folder.error());
  if (auto made = create_dir_all(*folder); !made)
    return fail(fmt::format("The Downloads folder can't be used: {}", made.error().message));

  const auto dot = name->rfind('.');
  const std::string stem = name->substr(0, dot), ext = name->substr(dot);
  // Exclusive creation is the existence test, so two saves racing for one name both win a file.
  std::filesystem::path path;
  int fd = -1;
  for (int n = 1; n <= kLastDownloadNumber; ++n) {
    path = *folder / (n == 1 ? *name : fmt::format("{} ({}){}", stem, n, ext));
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) break;
    if (errno == EINTR) {
      --n;
      continue;
    }
    if (errno != EEXIST) return fail(fmt::format("The file couldn't be saved: {}", last_os_error().message));
  }
  if (fd < 0) return fail("The file couldn't be saved: too many with that name.");

  auto written = write_all(fd, *content);
  if (::close(fd) != 0 && written && errno != EINTR) written = std::unexpected(last_os_error());
  if (!written) {
    ::unlink(path.c_str());
    return fail(fmt::format("The file couldn't be saved: {}", written.error().message));
  }
  return lossy_utf8(path.string());
}

Result<void> show_in_folder(const UserDirsEnv& env, std::string_view path, const std::string& opener) {
  auto file = real_path(std::filesystem::path(std::string(path)));
  auto folder = downloads_folder(env);
  if (!folder) return std::unexpected(folder.error());
  auto downloads = real_path(*folder);
  if (!file || !downloads || !is_inside(*file, *downloads)) return fail(std::string(kNotInDownloads));

  // Never waited for: the dropped child is collected by the background reaper.
  auto opened = subprocess::spawn({.argv = {opener, folder_argument(path)},
                                   .stdin_mode = subprocess::Stdio::Null,
                                   .stdout_mode = subprocess::Stdio::Inherit,
                                   .stderr_mode = subprocess::Stdio::Inherit,
                                   .users_own = true});
  if (!opened) return fail(fmt::format("The Downloads folder couldn't be opened: {}", opened.error().message));
  return {};
}

}  // namespace tamsket
