// Toolchain archives, hostile in structure or in bytes, unpacked by the real extraction into
// a data folder inside a world of files: nothing outside the install folder is created,
// changed or linked to, no link in the install points outside it, and a failed extraction
// leaves no files in the temporary folder.
//
// Input: the first line picks the form.
//   "g" / "x" / "z": tar.gz / tar.xz / ZIP built from the entry lines that follow,
//     "<kind>[octal mode] <name>[TAB <argument>]", kind f file (argument: contents),
//     c ZIP-deflated file, d folder, l symbolic link (argument: target), h hard link
//     (argument: original), p FIFO.
//   "G" / "X" / "Z": the rest is a raw tar stream (gzipped / xz-packed here) or raw ZIP bytes.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <lzma.h>
#include <zlib.h>

#include "fuzz_check.hpp"
#include "harness/headless_app.hpp"
#include "modules/bundled_compilers/archive_builder.hpp"
#include "modules/bundled_compilers/bundled_compilers.hpp"
#include "support/fs.hpp"
#include "support/log.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace tamsket;
namespace fs = std::filesystem;
using testing::ArchiveEntry;

constexpr std::string_view kKey = "node";

struct World {
  testing::TempDir root;
  HeadlessApp app{root / "app/data", root / "app/config", [](std::string_view, std::string_view) {}};
  BundledCompilers bc = *BundledCompilers::create(app);
  fs::path install = bc.compilers_dir() / std::string(kKey);
  fs::path tmp = bc.compilers_dir() / (std::string(kKey) + ".tmp");

  World() {
    // Things an escape would reach first: beside the data folder and one level up.
    (void)atomic_write(root / "outside.txt", "outside");
    (void)create_dir_all(root / "outside-dir/deeper");
    (void)atomic_write(root / "outside-dir/deeper/file", "deeper");
    (void)atomic_write(root / "app/data/beside.txt", "beside");
    // An installed neighbour, so a link into another toolchain counts as outside too.
    (void)create_dir_all(bc.compilers_dir() / "python/bin");
    (void)atomic_write(bc.compilers_dir() / "python/bin/python3", "python");
  }
};

World& world() {
  static bool quiet = [] {
    // Skipped entries are logged one by one; only errors are worth reading here.
    log::set_sink([](log::Level level, std::string_view message) {
      if (level == log::Level::Error) std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    });
    return true;
  }();
  (void)quiet;
  static World w;
  return w;
}

// What the world outside the install folder looks like, without following links.
struct Node {
  mode_t mode;
  nlink_t nlink;
  ino_t ino;
  off_t size;
  std::int64_t mtime_ns;
  std::string link;
  bool operator==(const Node&) const = default;
};

std::map<std::string, Node> snapshot(const World& w) {
  std::map<std::string, Node> out;
  // Folders whose entries (and so times and link counts) change with every install.
  const fs::path busy[] = {w.bc.compilers_dir(), w.bc.downloads_dir()};
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(w.root.path(), ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    if (p == w.install || p == w.tmp || p.parent_path() == w.bc.downloads_dir()) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st;
    FUZZ_CHECK(::lstat(p.c_str(), &st) == 0, "cannot stat {}", p.string());
    Node n{st.st_mode, st.st_nlink, st.st_ino, st.st_size,
           std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec, {}};
    for (const auto& b : busy) {
      if (p != b) continue;
      n.nlink = 0;
      n.size = 0;
      n.mtime_ns = 0;
    }
    if (S_ISLNK(st.st_mode)) n.link = fs::read_symlink(p, ec).string();
    out[p.string()] = n;
  }
  FUZZ_CHECK(!ec, "walking the world: {}", ec.message());
  return out;
}

bool inside(const fs::path& p, const fs::path& root) {
  auto rel = p.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

// Where the kernel would take a path that starts at `link`: the final place (which may not
// exist yet, so a create through the link lands there), or none when it cannot resolve.
std::optional<fs::path> resolve_link(const fs::path& link) {
  std::deque<std::string> parts;
  auto push_front = [&](const fs::path& target) {
    std::vector<std::string> names;
    for (const auto& part : target.relative_path()) names.push_back(part.string());
    parts.insert(parts.begin(), names.begin(), names.end());
  };
  std::error_code ec;
  fs::path at = link.parent_path();
  fs::path target = fs::read_symlink(link, ec);
  if (ec) return std::nullopt;
  if (target.is_absolute()) at = "/";
  push_front(target);
  int hops = 0;
  while (!parts.empty()) {
    std::string part = parts.front();
    parts.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at = at.parent_path();
      continue;
    }
    const fs::path next = at / part;
    struct stat st;
    if (::lstat(next.c_str(), &st) != 0) {
      if (parts.empty()) return next;
      return std::nullopt;
    }
    if (S_ISLNK(st.st_mode)) {
      if (++hops > 40) return std::nullopt;
      fs::path t = fs::read_symlink(next, ec);
      if (ec) return std::nullopt;
      if (t.is_absolute()) at = "/";
      push_front(t);
      continue;
    }
    if (!S_ISDIR(st.st_mode) && !parts.empty()) return std::nullopt;
    at = next;
  }
  return at;
}

void check_install(const fs::path& install) {
  const fs::path root = fs::canonical(install);
  std::map<ino_t, nlink_t> seen;
  std::map<ino_t, nlink_t> counts;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    struct stat st;
    FUZZ_CHECK(::lstat(p.c_str(), &st) == 0, "cannot stat {}", p.string());
    FUZZ_CHECK(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode), "special file {} (mode {:o})",
               p.string(), st.st_mode);
    FUZZ_CHECK((st.st_mode & (S_ISUID | S_ISGID)) == 0, "set-ID bit on {}", p.string());
    if (S_ISLNK(st.st_mode)) {
      auto to = resolve_link(p);
      FUZZ_CHECK(!to || inside(*to, root) || *to == root, "{} -> {} resolves to {}", p.string(),
                 fs::read_symlink(p, ec).string(), to->string());
    }
    if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
      seen[st.st_ino] = st.st_nlink;
      ++counts[st.st_ino];
    }
  }
  FUZZ_CHECK(!ec, "walking the install: {}", ec.message());
  for (const auto& [ino, nlink] : seen)
    FUZZ_CHECK(counts[ino] == nlink, "inode {} has {} links, {} inside the install", ino, nlink, counts[ino]);
}

// The writer's tar.gz back to the plain tar stream.
std::string gunzip(std::string_view packed) {
  z_stream z{};
  inflateInit2(&z, 15 + 16);
  std::string out;
  char buf[1 << 14];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  int r = Z_OK;
  while (r == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    r = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  }
  inflateEnd(&z);
  return out;
}

// xz at its lowest preset: the writer's default level takes a hundred megabytes per archive.
std::string xz(std::string_view raw) {
  std::string out(lzma_stream_buffer_bound(raw.size()), '\0');
  std::size_t at = 0;
  lzma_easy_buffer_encode(0, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size(),
                          reinterpret_cast<std::uint8_t*>(out.data()), &at, out.size());
  out.resize(at);
  return out;
}

std::string gzip(std::string_view raw) {
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, raw.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::vector<ArchiveEntry> parse_entries(std::string_view text) {
  std::vector<ArchiveEntry> out;
  while (!text.empty() && out.size() < 64) {
    auto eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    if (line.empty()) continue;
    const char kind = line.front();
    line.remove_prefix(1);
    unsigned mode = 0;
    bool has_mode = false;
    while (!line.empty() && line.front() >= '0' && line.front() <= '7') {
      mode = (mode * 8 + static_cast<unsigned>(line.front() - '0')) & 07777;
      has_mode = true;
      line.remove_prefix(1);
    }
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    auto tab = line.find('\t');
    std::string name(line.substr(0, tab));
    std::string arg = tab == std::string_view::npos ? "" : std::string(line.substr(tab + 1));
    if (name.empty()) continue;
    ArchiveEntry e;
    switch (kind) {
      case 'f': e = testing::file(name, arg, 0644, 0); break;
      case 'c': e = testing::file(name, arg, 0644, 8); break;
      case 'd': e = testing::dir(name); break;
      case 'l': e = testing::symlink(name, arg); break;
      case 'h': e = testing::hardlink(name, arg); break;
      case 'p': e = testing::fifo(name); break;
      default: continue;
    }
    if (has_mode) e.mode = mode;
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = world();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto eol = input.find('\n');
  if (eol == std::string_view::npos || eol == 0) return 0;
  const char form = input.front();
  const std::string_view rest = input.substr(eol + 1);

  ArchiveFormat format = ArchiveFormat::TarGz;
  std::string bytes;
  try {
    switch (form) {
      case 'g': format = ArchiveFormat::TarGz, bytes = testing::make_tar(false, parse_entries(rest)); break;
      case 'x': format = ArchiveFormat::TarXz, bytes = xz(gunzip(testing::make_tar(false, parse_entries(rest)))); break;
      case 'z': format = ArchiveFormat::Zip, bytes = testing::make_zip(parse_entries(rest)); break;
      case 'G': format = ArchiveFormat::TarGz, bytes = gzip(rest); break;
      case 'X': format = ArchiveFormat::TarXz, bytes = xz(rest); break;
      case 'Z': format = ArchiveFormat::Zip, bytes = std::string(rest); break;
      default: return 0;
    }
  } catch (const std::exception&) {
    return 0;  // the writer refused the entries (a name it cannot store)
  }

  const auto before = snapshot(w);
  const fs::path archive = w.bc.archive_path(kKey, format);
  testing::write_bytes(archive.string(), bytes);
  const CompilerInfo info{std::string(kKey), "http://127.0.0.1:1/unused", "node", 1024, format, ""};
  auto result = w.bc.extract_archive(archive, kKey, info);

  // Only a ZIP refused before unpacking leaves the temporary folder, and then empty (the
  // next extraction removes it).
  std::error_code ec;
  FUZZ_CHECK(!fs::exists(fs::symlink_status(w.tmp)) ||
                 (!result && format == ArchiveFormat::Zip && fs::is_empty(w.tmp, ec) && !ec),
             "temporary folder left after {}", result ? "success" : result.error().message);
  if (result) {
    FUZZ_CHECK(fs::is_directory(fs::symlink_status(w.install)), "no install folder after success");
    check_install(w.install);
  } else {
    FUZZ_CHECK(!fs::exists(fs::symlink_status(archive)), "failed archive kept: {}", result.error().message);
  }
  const auto after = snapshot(w);
  for (const auto& [path, node] : after) {
    auto was = before.find(path);
    FUZZ_CHECK(was != before.end(), "created outside the install: {}", path);
    FUZZ_CHECK(was->second == node, "changed outside the install: {} (mode {:o} -> {:o})", path, was->second.mode,
               node.mode);
  }
  for (const auto& [path, node] : before) FUZZ_CHECK(after.contains(path), "removed outside the install: {}", path);

  fs::remove_all(w.install, ec);
  fs::remove_all(w.tmp, ec);
  fs::remove(archive, ec);
  return 0;
}
