/*
 * Carries out file-system commands that a page names by string. Path arguments go through an
 * access check that also resolves them, and the system calls then act on the resolved path instead
 * of the text the page sent. Open files, line readers and watches are kept in env.resources; the
 * page gets a number for them and passes it back as "rid", so reading, writing or seeking by
 * handle needs an earlier open or create. Arguments are checked before a file is changed, and
 * failures come back as error text.
 */
#include "modules/shell_plugins/fs_commands.hpp"

#include <cerrno>
#include <fstream>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "context/acl.hpp"
#include "modules/shell_plugins/fs_watch.hpp"
#include "support/fs.hpp"
#include "support/text.hpp"

namespace tamsket {
namespace {

namespace fs = std::filesystem;
using Text = std::expected<std::string, std::string>;
using PathResult = std::expected<fs::path, std::string>;

constexpr std::size_t kMaxRead = 64u << 20;  // one read call at most

// Owns the descriptor, which closes when the last shared pointer goes. A command that is still
// using the file therefore keeps it open even if its table entry is removed meanwhile.
struct OpenFile : Resource {
  explicit OpenFile(int f) : fd(f) {}
  ~OpenFile() override { ::close(fd); }
  int fd;
};

// Keeps the read position between calls, so the page can fetch a file line by line.
struct LineReader : Resource {
  std::ifstream in;
};

std::string os_text(int err) { return os_error_text(err); }

PathResult scoped(const Args& args, std::string_view key, const FsEnv& env, bool follow_last = true) {
  auto given = args.text(key);
  if (!given) return std::unexpected(given.error());
  std::string path = *given;
  if (path.starts_with("file://")) path = path.substr(7);
  auto d = acl::check_fs_path(path, env.app_data, follow_last);
  if (d.access != acl::FsAccess::Allowed) return std::unexpected(acl::forbidden_path_text(*given));
  return d.resolved;
}

// Missing options, a missing key and null give the fallback. A value of another type, such as
// "true" in quotes, is an error, so a mistyped option is not silently ignored.
std::expected<bool, std::string> option(const Args& args, const char* name, bool fallback) {
  auto opts = args.any("options");
  if (!opts || !opts->is_object()) return fallback;
  auto it = opts->find(name);
  if (it == opts->end() || it->is_null()) return fallback;
  if (!it->is_boolean()) return std::unexpected(args.invalid("options", invalid_type_text(*it, "a boolean")));
  return it->get<bool>();
}

// An empty result means that no mode was given and the caller picks its own default.
std::expected<std::optional<std::uint32_t>, std::string> mode_option(const Args& args) {
  auto opts = args.any("options");
  if (!opts || !opts->is_object()) return std::nullopt;
  auto it = opts->find("mode");
  if (it == opts->end() || it->is_null()) return std::nullopt;
  // JSON has no octal numbers, so the page sends 420 for 0644; the upper limit is 4095 in decimal.
  if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 07777) {
    return std::unexpected(args.invalid("options", "mode must be a permission number up to 0o7777"));
  }
  return static_cast<std::uint32_t>(it->get<std::int64_t>());
}

// Refuses negative numbers before the cast, which would turn -1 into a huge length.
std::expected<std::uint64_t, std::string> unsigned_arg(const Args& args, std::string_view key) {
  auto n = args.whole_number(key);
  if (!n) return std::unexpected(n.error());
  if (*n < 0) return std::unexpected(args.invalid(key, fmt::format("invalid value: integer `{}`, expected u64", *n)));
  return static_cast<std::uint64_t>(*n);
}

// Finds the object behind "rid". The returned shared pointer keeps it alive while the command
// runs, whatever happens to the table entry.
template <class T>
std::expected<std::shared_ptr<T>, std::string> resource(const Args& args, FsEnv& env) {
  auto rid = args.whole_number("rid");
  if (!rid) return std::unexpected(rid.error());
  std::shared_ptr<T> r;
  // The range is tested before the cast to the table's narrower type; otherwise a number that is
  // too large could wrap round to the id of another resource.
  if (*rid > 0 && *rid <= std::numeric_limits<ResourceTable::Rid>::max()) {
    r = env.resources.get<T>(static_cast<ResourceTable::Rid>(*rid));
  }
  if (!r) return std::unexpected(fmt::format("resource id {} is invalid", *rid));
  return r;
}

// One bad element refuses the whole array, so callers never write part of the data because of it.
std::expected<std::string, std::string> bytes_arg(const Args& args, std::string_view key) {
  auto v = args.any(key);
  if (!v) return std::unexpected(v.error());
  if (!v->is_array()) return std::unexpected(args.invalid(key, invalid_type_text(*v, "an array of bytes")));
  std::string out;
  out.reserve(v->size());
  for (const auto& b : *v) {
    if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) {
      return std::unexpected(args.invalid(key, "every element must be a byte (0 to 255)"));
    }
    out.push_back(static_cast<char>(b.get<std::int64_t>()));
  }
  return out;
}

Json bytes_json(std::string_view data) {
  Json out = Json::array();
  // Read as unsigned char, so byte 0xFF becomes 255 and not -1, which bytes_arg would refuse on
  // the way back.
  for (unsigned char c : data) out.push_back(c);
  return out;
}

// Keeps the fraction: 1 s and 500,000 ns give 1000.5.
double millis(const struct timespec& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_nsec / 1e6; }

// "isSymlink" can be true for a result of lstat, since stat describes the link's target.
// "readonly" means that no write bit is set for owner, group or others (0444, but not 0644); it
// does not tell whether this process may write. "mode" holds the file type bits as well, so a
// regular file with 0644 reports 33188.
Json file_info(const struct stat& st) {
  return Json{{"isFile", S_ISREG(st.st_mode)},
              {"isDirectory", S_ISDIR(st.st_mode)},
              {"isSymlink", S_ISLNK(st.st_mode)},
              {"size", static_cast<std::uint64_t>(st.st_size)},
              {"mtime", millis(st.st_mtim)},
              {"atime", millis(st.st_atim)},
              {"birthtime", nullptr},
              {"readonly", (st.st_mode & 0222) == 0},
              {"fileAttributes", nullptr},
              {"dev", static_cast<std::uint64_t>(st.st_dev)},
              {"ino", static_cast<std::uint64_t>(st.st_ino)},
              {"mode", static_cast<std::uint32_t>(st.st_mode)},
              {"nlink", static_cast<std::uint64_t>(st.st_nlink)},
              {"uid", static_cast<std::uint32_t>(st.st_uid)},
              {"gid", static_cast<std::uint32_t>(st.st_gid)},
              {"rdev", static_cast<std::uint64_t>(st.st_rdev)},
              {"blksize", static_cast<std::uint64_t>(st.st_blksize)},
              {"blocks", static_cast<std::uint64_t>(st.st_blocks)}};
}

std::expected<std::string, std::string> read_whole(const fs::path& p) {
  // The path was already resolved, so a symbolic link as its last name has appeared since then;
  // O_NOFOLLOW makes the open fail instead of following it.
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::unexpected(fmt::format("failed to open {}: {}", p.string(), os_text(errno)));
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close() may overwrite errno.
      int e = errno;
      ::close(fd);
      return std::unexpected(fmt::format("failed to read {}: {}", p.string(), os_text(e)));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// Adds the path to the error text. The handle command has no path at hand and passes the word
// "file" instead.
std::expected<void, std::string> write_all(int fd, std::string_view data, const fs::path& p) {
  // Qualified, because the plain name would find this three-argument wrapper first and hide the
  // function meant here.
  if (auto w = tamsket::write_all(fd, data); !w)
    return std::unexpected(fmt::format("failed to write {}: {}", p.string(), w.error().message));
  return {};
}

// write_file and write_text_file: create (default) or not, append or truncate, create new.
CommandResult write_to(const Args& args, const FsEnv& env, std::string_view data) {
  auto p = scoped(args, "path", env);
  if (!p) return err_text(p.error());
  auto append = option(args, "append", false);
  auto create = option(args, "create", true);
  auto create_new = option(args, "createNew", false);
  auto mode = mode_option(args);
  // All options are checked before the open, since O_TRUNC empties an existing file at that moment
  // and a bad option must not cost its content.
  for (auto* e : {&append, &create, &create_new}) {
    if (!*e) return err_text(e->error());
  }
  if (!mode) return err_text(mode.error());
  int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (*append ? O_APPEND : O_TRUNC);
  if (*create) flags |= O_CREAT;
  // "createNew" creates the file even when "create" is false, and O_EXCL makes the open fail with
  // EEXIST if the name is already taken.
  if (*create_new) flags |= O_CREAT | O_EXCL;
  // The mode counts just for a file that is created here, and the process umask is taken off it:
  // 0666 under umask 022 gives 0644.
  int fd = ::open(p->c_str(), flags, mode->value_or(0666));
  if (fd < 0) return err_text(fmt::format("failed to open {}: {}", p->string(), os_text(errno)));
  auto w = write_all(fd, data, *p);
  // The descriptor is closed in either case. Some file systems report a failed write as late as
  // close(), so its error counts too, unless an earlier write error is there to be reported. EINTR
  // is not taken as a failed write.
  if (::close(fd) != 0 && w && errno != EINTR) return err_text(fmt::format("failed to write {}: {}", p->string(), os_text(errno)));
  if (!w) return err_text(w.error());
  return ok_null();
}

// Recursive size of the names the scope reaches (no dot-names, links not followed).
std::uint64_t tree_size(const fs::path& p) {
  std::error_code ec;
  // Looks at the entry itself, so a link adds 0 however large its target is, and a link that
  // points back up the tree cannot cause endless recursion.
  auto st = fs::symlink_status(p, ec);
  if (ec) return 0;
  if (fs::is_regular_file(st)) return fs::file_size(p, ec);
  if (!fs::is_directory(st)) return 0;
  std::uint64_t total = 0;
  for (auto it = fs::directory_iterator(p, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    // With a file "a" of 10 bytes, "sub/b" of 5 and ".cache/c" of 500, the result is 15. The
    // starting path's own name is not tested here.
    if (it->path().filename().string().starts_with('.')) continue;
    total += tree_size(it->path());
  }
  return total;
}

// A dot-name anywhere below `p`, which a recursive removal must not touch.
std::optional<fs::path> dot_name_below(const fs::path& p) {
  std::error_code ec;
  // A file or a link has nothing below it to protect: a removal takes the link, not what it points
  // to.
  if (!fs::is_directory(fs::symlink_status(p, ec))) return std::nullopt;
  // Without the option to follow directory links, the walk stays in the tree that the removal
  // would delete. A link is judged by its own name.
  for (auto it = fs::recursive_directory_iterator(p, fs::directory_options::none, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().filename().string().starts_with('.')) return it->path();
  }
  return std::nullopt;
}

// Opens a file and returns its resource number. With `create_only` the options for access are not
// read: the file is opened for reading and writing, created if missing and emptied if present.
CommandResult open_file(const Args& args, FsEnv& env, bool create_only) {
  auto p = scoped(args, "path", env);
  if (!p) return err_text(p.error());
  int flags = O_CLOEXEC | O_NOFOLLOW;
  std::uint32_t mode = 0666;
  if (create_only) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    auto read = option(args, "read", false);
    auto write = option(args, "write", false);
    auto append = option(args, "append", false);
    auto truncate = option(args, "truncate", false);
    auto create = option(args, "create", false);
    auto create_new = option(args, "createNew", false);
    for (auto* e : {&read, &write, &append, &truncate, &create, &create_new}) {
      if (!*e) return err_text(e->error());
    }
    auto m = mode_option(args);
    if (!m) return err_text(m.error());
    mode = m->value_or(0666);
    bool r = *read || (!*write && !*append);  // reading is the default
    bool w = *write || *append;
    // No options give O_RDONLY, "append" alone gives O_WRONLY, and "read" with "write" or "append"
    // gives O_RDWR.
    flags |= r && w ? O_RDWR : w ? O_WRONLY : O_RDONLY;
    if (*append) flags |= O_APPEND;
    if (*truncate) flags |= O_TRUNC;
    if (*create) flags |= O_CREAT;
    if (*create_new) flags |= O_CREAT | O_EXCL;
  }
  int fd = ::open(p->c_str(), flags, mode);
  if (fd < 0) return err_text(fmt::format("failed to open {}: {}", p->string(), os_text(errno)));
  // From here on the OpenFile owns the descriptor, so nothing else may close it.
  return ok_json(Json(env.resources.add(std::make_shared<OpenFile>(fd))));
}

constexpr std::int64_t kMaxDelayMs = 24LL * 60 * 60 * 1000;

// Checks the paths, options and channel first and starts the watch last, so one refused or missing
// path fails the whole call with nothing left running.
CommandResult watch(const Args& args, FsEnv& env) {
  auto paths = args.any("paths");
  if (!paths) return err_text(paths.error());
  if (!paths->is_array()) return err_text(args.invalid("paths", invalid_type_text(*paths, "an array of paths")));
  if (paths->empty()) return err_text(args.invalid("paths", "at least one path is needed"));
  std::vector<fs::path> roots;
  for (const auto& p : *paths) {
    if (!p.is_string()) return err_text(args.invalid("paths", invalid_type_text(p, "a path")));
    std::string given = p.get<std::string>();
    std::string path = given.starts_with("file://") ? given.substr(7) : given;
    auto d = acl::check_fs_path(path, env.app_data, true);
    if (d.access != acl::FsAccess::Allowed) return err_text(acl::forbidden_path_text(given));
    std::error_code ec;
    // Tested here so that the error names the path as the page wrote it.
    if (!fs::exists(fs::symlink_status(d.resolved, ec))) {
      return err_text(fmt::format("failed to watch {}: {}", given, os_text(ENOENT)));
    }
    roots.push_back(d.resolved);
  }
  WatchOptions options;
  auto recursive = option(args, "recursive", false);
  if (!recursive) return err_text(recursive.error());
  options.recursive = *recursive;
  // Read by hand, because option() handles booleans alone. Without a value the delay keeps the
  // default from WatchOptions.
  if (auto opts = args.any("options"); opts && opts->is_object()) {
    auto it = opts->find("delayMs");
    if (it != opts->end() && !it->is_null()) {
      if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > kMaxDelayMs) {
        return err_text(args.invalid("options", "delayMs must be a whole number of milliseconds up to a day"));
      }
      options.delay = std::chrono::milliseconds(it->get<std::int64_t>());
    }
  }
  auto arg = args.any("onEvent");
  if (!arg) return err_text(arg.error());
  // An environment without a channel factory ends in the same error as an argument that is not a
  // channel.
  auto channel = env.channel ? env.channel(*arg) : nullptr;
  if (!channel) return err_text(args.invalid("onEvent", invalid_type_text(*arg, "a channel")));
  auto w = FsWatch::start(
      std::move(roots), options, [channel](const Json& ev) { channel->send(ev); }, [channel] { channel->end(); });
  if (!w) return err_text(w.error());
  return ok_json(Json(env.resources.add(*w)));
}

}  // namespace

// Compares the command name branch by branch; a name that matches none reaches the error at the
// end. The commands on an open handle come first and share one lookup.
CommandResult run_fs_command(const std::string& c, const Args& args, FsEnv& env) {
  if (c == "open") return open_file(args, env, false);
  if (c == "create") return open_file(args, env, true);
  if (c == "read" || c == "write" || c == "seek" || c == "fstat" || c == "ftruncate") {
    // `f` must stay in scope for the whole block: it is what keeps `fd` open.
    auto f = resource<OpenFile>(args, env);
    if (!f) return err_text(f.error());
    int fd = (*f)->fd;
    if (c == "read") {
      auto len = unsigned_arg(args, "len");
      if (!len) return err_text(len.error());
      // A request for 100 MiB is cut to 64 MiB (67,108,864 bytes), so a page that needs more has
      // to call again.
      std::string buf(std::min<std::uint64_t>(*len, kMaxRead), '\0');
      ssize_t n;
      do n = ::read(fd, buf.data(), buf.size());
      while (n < 0 && errno == EINTR);
      if (n < 0) return err_text(fmt::format("failed to read: {}", os_text(errno)));
      // A read may bring fewer bytes than asked for. At the end of the file `n` is 0 and the page
      // gets an empty array, which is its sign to stop.
      buf.resize(static_cast<std::size_t>(n));
      return ok_json(bytes_json(buf));
    }
    if (c == "write") {
      auto data = bytes_arg(args, "data");
      if (!data) return err_text(data.error());
      if (auto w = write_all(fd, *data, "file"); !w) return err_text(w.error());
      // write_all either took all bytes or failed above, so the size of the data is the number
      // written.
      return ok_json(Json(data->size()));
    }
    if (c == "seek") {
      auto offset = args.whole_number("offset");
      if (!offset) return err_text(offset.error());
      auto whence = args.whole_number("whence");
      if (!whence) return err_text(whence.error());
      if (*whence < 0 || *whence > 2) return err_text(args.invalid("whence", "expected 0 (start), 1 (current) or 2 (end)"));
      // The offset may be negative for 1 and 2: -10 from the end of a 100-byte file gives position
      // 90. A position before the start is an error from lseek.
      off_t pos = ::lseek(fd, static_cast<off_t>(*offset), *whence == 0 ? SEEK_SET : *whence == 1 ? SEEK_CUR : SEEK_END);
      if (pos < 0) return err_text(fmt::format("failed to seek: {}", os_text(errno)));
      return ok_json(Json(static_cast<std::uint64_t>(pos)));
    }
    if (c == "fstat") {
      struct stat st;
      if (::fstat(fd, &st) != 0) return err_text(fmt::format("failed to stat: {}", os_text(errno)));
      return ok_json(file_info(st));
    }
    // What remains here is "ftruncate". A new handle command needs its branch above this line, or
    // it would cut the file. Without "len", or with null, the length is 0 and the file is emptied.
    std::uint64_t len = 0;
    if (auto has = args.any("len"); has && !has->is_null()) {
      auto l = unsigned_arg(args, "len");
      if (!l) return err_text(l.error());
      len = *l;
    }
    if (::ftruncate(fd, static_cast<off_t>(len)) != 0) return err_text(fmt::format("failed to truncate: {}", os_text(errno)));
    return ok_null();
  }
  if (c == "stat" || c == "lstat") {
    // The flag has to match the system call below: if the last link were followed here, lstat
    // would describe the target and not the link.
    auto p = scoped(args, "path", env, c == "stat");
    if (!p) return err_text(p.error());
    struct stat st;
    int rc = c == "stat" ? ::stat(p->c_str(), &st) : ::lstat(p->c_str(), &st);
    if (rc != 0) return err_text(fmt::format("failed to stat {}: {}", p->string(), os_text(errno)));
    return ok_json(file_info(st));
  }
  if (c == "exists") {
    auto p = scoped(args, "path", env, false);
    if (!p) return err_text(p.error());
    std::error_code ec;
    // A link whose target is gone still exists by this test. A path outside the scope is an error,
    // not false.
    return ok_json(Json(fs::exists(fs::symlink_status(*p, ec))));
  }
  if (c == "size") {
    auto p = scoped(args, "path", env);
    if (!p) return err_text(p.error());
    std::error_code ec;
    // Needed because tree_size gives 0 for a missing path, which would look like an empty file.
    if (!fs::exists(*p, ec)) return err_text(fmt::format("failed to stat {}: {}", p->string(), os_text(ENOENT)));
    return ok_json(Json(tree_size(*p)));
  }
  if (c == "mkdir") {
    auto p = scoped(args, "path", env);
    if (!p) return err_text(p.error());
    auto recursive = option(args, "recursive", false);
    if (!recursive) return err_text(recursive.error());
    auto mode = mode_option(args);
    if (!mode) return err_text(mode.error());
    // A directory that is already there is fine with "recursive", while the plain mkdir below
    // fails with EEXIST and also needs the parent to exist.
    if (*recursive) {
      std::error_code ec;
      fs::create_directories(*p, ec);
      if (ec) return err_text(fmt::format("failed to create directory {}: {}", p->string(), os_text(ec.value())));
      return ok_null();
    }
    if (::mkdir(p->c_str(), mode->value_or(0777)) != 0) {
      return err_text(fmt::format("failed to create directory {}: {}", p->string(), os_text(errno)));
    }
    return ok_null();
  }
  if (c == "read_dir") {
    auto p = scoped(args, "path", env);
    if (!p) return err_text(p.error());
    std::error_code ec;
    Json out = Json::array();
    fs::directory_iterator it(*p, ec);
    if (ec) return err_text(fmt::format("failed to read directory {}: {}", p->string(), os_text(ec.value())));
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      // The link itself is described: a link to a directory has "isSymlink" true and "isDirectory"
      // false.
      auto st = it->symlink_status(ec);
      out.push_back(Json{{"name", lossy_utf8(it->path().filename().string())},
                         {"isDirectory", fs::is_directory(st)},
                         {"isFile", fs::is_regular_file(st)},
                         {"isSymlink", fs::is_symlink(st)}});
    }
    return ok_json(out);
  }
  if (c == "read_file" || c == "read_text_file") {
    auto p = scoped(args, "path", env);
    if (!p) return err_text(p.error());
    auto data = read_whole(*p);
    if (!data) return err_text(data.error());
    return ok_json(c == "read_file" ? bytes_json(*data) : Json(lossy_utf8(*data)));
  }
  if (c == "read_text_file_lines") {
    auto p = scoped(args, "path", env);
    if (!p) return err_text(p.error());
    auto reader = std::make_shared<LineReader>();
    reader->in.open(*p);
    // The stream tells that it failed but not why, so the reason comes from errno, with ENOENT
    // standing in when that is 0.
    if (!reader->in) return err_text(fmt::format("failed to open {}: {}", p->string(), os_text(errno ? errno : ENOENT)));
    return ok_json(Json(env.resources.add(reader)));
  }
  if (c == "read_text_file_lines_next") {
    auto r = resource<LineReader>(args, env);
    if (!r) return err_text(r.error());
    std::string line;
    // "a\nb" and "a\nb\n" both give "a", "b" and then null: a last line without a line feed
    // counts, and a final line feed adds no empty line.
    if (!std::getline((*r)->in, line)) {
      // The number can be used unchecked, since resource() has already accepted it. Another call
      // with it gets the "is invalid" error.
      env.resources.close(static_cast<ResourceTable::Rid>(*args.whole_number("rid")));
      return ok_null();  // the end: the reader is gone
    }
    // getline took the line feed; this takes the carriage return of a "\r\n" ending.
    if (line.ends_with('\r')) line.pop_back();
    return ok_json(Json(lossy_utf8(line)));
  }
  if (c == "remove") {
    // The last name is not followed, so removing a link leaves its target alone.
    auto p = scoped(args, "path", env, false);
    if (!p) return err_text(p.error());
    auto recursive = option(args, "recursive", false);
    if (!recursive) return err_text(recursive.error());
    std::error_code ec;
    if (*recursive) {
      // The whole tree is searched before anything is deleted, so a refusal leaves it complete.
      if (auto dot = dot_name_below(*p)) return err_text(acl::forbidden_path_text(dot->string()));
      // A path that does not exist is no error for remove_all, while the plain removal below
      // reports ENOENT.
      fs::remove_all(*p, ec);
      if (ec) return err_text(fmt::format("failed to remove {}: {}", p->string(), os_text(ec.value())));
      return ok_null();
    }
    // Takes files, links and empty directories; a directory with content fails.
    if (::remove(p->c_str()) != 0) return err_text(fmt::format("failed to remove {}: {}", p->string(), os_text(errno)));
    return ok_null();
  }
  if (c == "rename") {
    // Neither name is followed, so a link is renamed itself, and a link at the new name is
    // replaced instead of its target.
    auto from = scoped(args, "oldPath", env, false);
    if (!from) return err_text(from.error());
    auto to = scoped(args, "newPath", env, false);
    if (!to) return err_text(to.error());
    if (::rename(from->c_str(), to->c_str()) != 0) {
      return err_text(fmt::format("failed to rename {} to {}: {}", from->string(), to->string(), os_text(errno)));
    }
    return ok_null();
  }
  if (c == "copy_file") {
    // Unlike rename, both paths are followed: the copy reads the content behind a link and
    // overwrites the file that the target path leads to.
    auto from = scoped(args, "fromPath", env);
    if (!from) return err_text(from.error());
    auto to = scoped(args, "toPath", env);
    if (!to) return err_text(to.error());
    std::error_code ec;
    fs::copy_file(*from, *to, fs::copy_options::overwrite_existing, ec);
    if (ec) return err_text(fmt::format("failed to copy {} to {}: {}", from->string(), to->string(), os_text(ec.value())));
    return ok_null();
  }
  if (c == "truncate") {
    auto p = scoped(args, "path", env);
    if (!p) return err_text(p.error());
    // As with "ftruncate", no length means 0. For a 10-byte file, 4 keeps the first four bytes and
    // 20 adds ten zero bytes.
    std::uint64_t len = 0;
    if (auto has = args.any("len"); has && !has->is_null()) {
      auto l = unsigned_arg(args, "len");
      if (!l) return err_text(l.error());
      len = *l;
    }
    if (::truncate(p->c_str(), static_cast<off_t>(len)) != 0) {
      return err_text(fmt::format("failed to truncate {}: {}", p->string(), os_text(errno)));
    }
    return ok_null();
  }
  if (c == "write_file") {
    // Decoded before write_to opens the file, so a bad array leaves the old content in place.
    auto data = bytes_arg(args, "data");
    if (!data) return err_text(data.error());
    return write_to(args, env, *data);
  }
  if (c == "write_text_file") {
    auto data = args.text("data");
    if (!data) return err_text(data.error());
    return write_to(args, env, *data);
  }
  if (c == "watch") return watch(args, env);
  if (c == "unwatch") {
    auto w = resource<FsWatch>(args, env);
    if (!w) return err_text(w.error());
    // Resets the shared pointer inside `w`, not the watch. With this reference gone, the table's
    // own can be the last one, and closing the entry then destroys the watch.
    w->reset();
    env.resources.close(static_cast<ResourceTable::Rid>(*args.whole_number("rid")));
    return ok_null();
  }
  return err_text(fmt::format("unknown command plugin:fs|{}", c));
}

}  // namespace tamsket
