// Archive extraction into a temporary folder, then the replace-install of the toolchain.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "modules/bundled_compilers/bundled_compilers.hpp"
#include "support/log.hpp"
#include "support/text.hpp"

namespace tamsket {

namespace fs = std::filesystem;

namespace {

using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

// The text belongs to the archive handle, so it is copied into a string before the handle can be
// freed. The library may have no message, which would otherwise build a string from null.
std::string archive_error(archive* a) {
  const char* s = archive_error_string(a);
  return s ? s : "unknown archive error";
}

// The entry's place relative to the root, or none when it is absolute or climbs out.
std::optional<fs::path> inside_root(std::string name) {
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
  // Trailing slashes are gone by now, so "bin/" has become "bin" and its parent is the root. A
  // name made only of slashes ends up empty and is refused.
  if (name.empty() || name.front() == '/') return std::nullopt;
  // Normalising before the check catches climbs hidden in the middle: "a/../b" becomes "b" and is
  // kept, while "a/../../b" becomes "../b" and is refused.
  fs::path normal = fs::path(name).lexically_normal();
  if (normal.empty() || normal == ".") return std::nullopt;
  if (*normal.begin() == "..") return std::nullopt;
  return normal;
}

// The target a symlink is made with, or none when it leaves the root. The target is written
// in its normal form ("../" only in front), so it climbs only through the link's own real
// folders: a "self/.." through another link would climb out where the text does not.
std::optional<std::string> inside_link_target(const fs::path& link_rel, std::string_view target) {
  if (target.empty() || target.front() == '/') return std::nullopt;
  const fs::path normal = fs::path(std::string(target)).lexically_normal();
  // Relative targets count from the link's own folder. For a link bin/cc, "../lib/x" resolves to
  // "lib/x" and is accepted; "../../x" resolves to "../x" and is refused. The text returned is the
  // normalised target, not the resolved path, because the link must stay relative to its folder.
  fs::path resolved = (link_rel.parent_path() / normal).lexically_normal();
  if (!resolved.empty() && *resolved.begin() == "..") return std::nullopt;
  return normal.string();
}

// Creates the folders of `rel`'s parent below `root`, refusing to pass through a symlink.
// Answers false when a component is a symlink or not a folder (the entry is then skipped).
Result<bool> safe_parent(const fs::path& root, const fs::path& rel) {
  // Walks down one component at a time: for "a/b/c" it checks or creates a, then a/b, and leaves c
  // alone. The root itself must already exist.
  fs::path at = root;
  for (const auto& part : rel.parent_path()) {
    at /= part;
    struct stat st;
    // lstat looks at the component itself; stat would follow a symlink to a folder and take it for
    // a real one.
    if (::lstat(at.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
      continue;
    }
    if (errno != ENOENT) return std::unexpected(last_os_error());
    if (::mkdir(at.c_str(), 0755) < 0 && errno != EEXIST) return std::unexpected(last_os_error());
  }
  return true;
}

// Makes room for a new entry at `path`: a file or link there is replaced, a folder kept.
Result<void> clear_for(const fs::path& path, bool want_dir) {
  // Callers need the place free, because symlink, link and an exclusive open all fail when the
  // name is taken. Unlinking also removes just this name: other hard links to the old file keep
  // their content, which overwriting in place would change.
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {};
  if (S_ISDIR(st.st_mode)) {
    if (want_dir) return {};
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) return fail(os_error_text(ec.value()));
    return {};
  }
  if (::unlink(path.c_str()) < 0) return std::unexpected(last_os_error());
  return {};
}

Result<void> copy_data(archive* a, int fd) {
  // One 256 KiB buffer per thread, allocated at first use and kept for later entries, so unpacking
  // many small files does not allocate each time.
  static thread_local std::unique_ptr<char[]> buf(new char[1 << 18]);
  for (;;) {
    la_ssize_t n = archive_read_data(a, buf.get(), 1 << 18);
    if (n == 0) return {};
    // Stricter than the header loops: a mere warning while reading data is also negative and fails
    // the copy, since the content could be wrong.
    if (n < 0) return fail(archive_error(a));
    std::string_view rest(buf.get(), static_cast<std::size_t>(n));
    while (!rest.empty()) {
      // A write may take fewer bytes than offered, so the rest is offered again. An interrupted
      // write is repeated, and a write of zero bytes becomes an I/O error instead of an endless
      // loop.
      ssize_t w = ::write(fd, rest.data(), rest.size());
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return std::unexpected(last_os_error());
      if (w == 0) return std::unexpected(os_error(EIO));
      rest.remove_prefix(static_cast<std::size_t>(w));
    }
  }
}

// Sets access and modification time to the entry's modification time. The outcome is not checked,
// so a time that cannot be set does not fail the extraction. For a link, the time goes to the link
// itself and not to its target.
void set_times(const fs::path& path, archive_entry* e, bool is_link) {
  if (!archive_entry_mtime_is_set(e)) return;
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = archive_entry_mtime(e);
  times[0].tv_nsec = times[1].tv_nsec = archive_entry_mtime_nsec(e);
  ::utimensat(AT_FDCWD, path.c_str(), times, is_link ? AT_SYMLINK_NOFOLLOW : 0);
}

// Unpacks entries in archive order below root, which must exist. Entries that would land outside,
// special files and links with unusable targets are logged and skipped; read errors and failed
// file operations end the extraction, leaving the partial tree to the caller.
Result<void> unpack_tar(const BundledCompilers& bc, const fs::path& archive_path, const fs::path& root,
                        std::string_view key, ArchiveFormat format) {
  const bool gz = format == ArchiveFormat::TarGz;
  bc.emit_progress_detailed("extracting", fmt::format("Extracting {} ({})...", key, gz ? "tar.gz" : "tar.xz"), 62,
                            key);
  ArchivePtr in(archive_read_new(), archive_read_free);
  archive_read_support_format_tar(in.get());
  // Enables just the filter for the stated format, so an archive compressed in another way is not
  // unpacked under the wrong label.
  if (gz) archive_read_support_filter_gzip(in.get());
  else archive_read_support_filter_xz(in.get());
  if (archive_read_open_filename(in.get(), archive_path.c_str(), 1 << 20) != ARCHIVE_OK)
    return fail(archive_error(in.get()));
  bc.emit_progress_detailed("extracting", fmt::format("Unpacking {} archive...", key), 70, key);

  // Folder modes and times are applied last, so a read-only folder can still be filled.
  struct DirFix {
    fs::path path;
    mode_t mode;
    time_t mtime;
    long mtime_nsec;
    bool has_time;
  };
  std::vector<DirFix> dirs;
  for (;;) {
    archive_entry* e = nullptr;
    int r = archive_read_next_header(in.get(), &e);
    if (r == ARCHIVE_EOF) break;
    // A warning still yields a usable entry and is let through; results below it are failures.
    // Skipping with continue is fine at any point, because reading the next header passes over
    // data not yet read.
    if (r < ARCHIVE_WARN) return fail(archive_error(in.get()));
    const char* name = archive_entry_pathname(e);
    const std::string shown = name ? lossy_utf8(name) : "(unnamed)";
    auto rel = name ? inside_root(name) : std::nullopt;
    if (!rel) {
      log::warn("[extract] skipping {}: outside the destination", shown);
      continue;
    }
    const char* hardlink = archive_entry_hardlink(e);
    const auto type = archive_entry_filetype(e);
    // Hard links are exempt from the type check because their entry need not state a file type.
    // Devices, pipes and sockets stop here.
    if (!hardlink && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) {
      log::warn("[extract] skipping special file {}", shown);
      continue;
    }
    auto parent_ok = safe_parent(root, *rel);
    if (!parent_ok) return std::unexpected(parent_ok.error());
    if (!*parent_ok) {
      log::warn("[extract] skipping {}: its folder is a symbolic link or a file", shown);
      continue;
    }
    const fs::path target = root / *rel;
    // Keeps the nine permission bits and drops set-user-ID, set-group-ID and sticky: 04755 becomes
    // 0755.
    const mode_t mode = archive_entry_perm(e) & 0777;

    if (hardlink) {
      // The name of a hard link's original counts from the archive root, unlike a symlink target,
      // so it goes through the same check as an entry name. The original must have been unpacked
      // earlier.
      auto original = inside_root(hardlink);
      if (!original) {
        log::warn("[extract] skipping hard link {}: target outside the destination", shown);
        continue;
      }
      // Run on the original as well, so that linking does not reach a file through a symlinked
      // folder.
      auto original_parent_ok = safe_parent(root, *original);
      struct stat st;
      if (!original_parent_ok || !*original_parent_ok || ::lstat((root / *original).c_str(), &st) != 0 ||
          S_ISDIR(st.st_mode)) {
        log::warn("[extract] skipping hard link {}: no such file in the archive", shown);
        continue;
      }
      if (S_ISLNK(st.st_mode)) {
        // A hard link would move the link's relative target to another folder: make the
        // same symlink here instead, checked from here.
        std::error_code ec;
        const fs::path link_target = fs::read_symlink(root / *original, ec);
        auto made = ec ? std::nullopt : inside_link_target(*rel, link_target.string());
        if (!made) {
          log::warn("[extract] skipping hard link {}: target outside the destination", shown);
          continue;
        }
        if (auto c = clear_for(target, false); !c) return c;
        if (::symlink(made->c_str(), target.c_str()) < 0) return std::unexpected(last_os_error());
        continue;
      }
      if (auto c = clear_for(target, false); !c) return c;
      if (::link((root / *original).c_str(), target.c_str()) < 0) return std::unexpected(last_os_error());
      continue;
    }
    if (type == AE_IFDIR) {
      if (auto c = clear_for(target, true); !c) return c;
      if (::mkdir(target.c_str(), 0755) < 0 && errno != EEXIST) return std::unexpected(last_os_error());
      // Created above as 0755 so that it can be filled; the archive's own mode waits in this list
      // until the end.
      dirs.push_back({target, mode, archive_entry_mtime(e), archive_entry_mtime_nsec(e),
                      archive_entry_mtime_is_set(e) != 0});
      continue;
    }
    if (type == AE_IFLNK) {
      const char* link_target = archive_entry_symlink(e);
      auto made = link_target ? inside_link_target(*rel, link_target) : std::nullopt;
      if (!made) {
        log::warn("[extract] skipping symbolic link {}: target outside the destination", shown);
        continue;
      }
      if (auto c = clear_for(target, false); !c) return c;
      // The checked, normalised text is written, not the raw target from the archive.
      if (::symlink(made->c_str(), target.c_str()) < 0) return std::unexpected(last_os_error());
      set_times(target, e, true);
      continue;
    }
    if (auto c = clear_for(target, false); !c) return c;
    // The exclusive flag makes the open fail if something has appeared at the name since it was
    // cleared. The narrow 0600 mode holds until the data is complete.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(last_os_error());
    auto copied = copy_data(in.get(), fd);
    // fchmod is not subject to the umask, so the archive's mode, including execute bits, arrives
    // unchanged. The first error is the one kept, and the descriptor is closed on success and
    // failure alike.
    if (copied && ::fchmod(fd, mode) < 0) copied = std::unexpected(last_os_error());
    if (::close(fd) < 0 && copied) copied = std::unexpected(last_os_error());
    if (!copied) return copied;
    set_times(target, e, false);
  }
  // Goes backwards because archives usually list a folder before its subfolders: a parent that
  // loses its search permission first would make the folders inside unreachable.
  for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) {
    // A later entry may have put a link where the folder was: never follow it.
    struct stat st;
    if (::lstat(it->path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    ::chmod(it->path.c_str(), it->mode);
    if (it->has_time) {
      timespec times[2];
      times[0].tv_sec = times[1].tv_sec = it->mtime;
      times[0].tv_nsec = times[1].tv_nsec = it->mtime_nsec;
      ::utimensat(AT_FDCWD, it->path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
  }
  bc.emit_progress_detailed("extracting", fmt::format("Finalizing {} extraction...", key), 82, key);
  return {};
}

// The seekable reader works from the central directory at the end of the file, so it needs a real
// file rather than a stream. The returned pointer owns the handle and frees it.
Result<ArchivePtr> open_zip(const fs::path& path) {
  ArchivePtr a(archive_read_new(), archive_read_free);
  archive_read_support_format_zip_seekable(a.get());
  if (archive_read_open_filename(a.get(), path.c_str(), 1 << 20) != ARCHIVE_OK) return fail(archive_error(a.get()));
  return a;
}

// Uses up the reader: it stands at the end afterwards and cannot be rewound, so a caller that also
// wants the contents has to open the archive again.
Result<std::uint64_t> count_zip_entries(archive* a) {
  std::uint64_t n = 0;
  for (;;) {
    archive_entry* e = nullptr;
    int r = archive_read_next_header(a, &e);
    if (r == ARCHIVE_EOF) return n;
    if (r < ARCHIVE_WARN) return fail(archive_error(a));
    ++n;
  }
}

// Created with 0666 less the umask; unlike the tar path, the entry's own mode and time are not
// applied. The parent folders must exist already.
Result<void> copy_entry(archive* a, const fs::path& target) {
  if (auto c = clear_for(target, false); !c) return c;
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(last_os_error());
  auto copied = copy_data(a, fd);
  if (::close(fd) < 0 && copied) copied = std::unexpected(last_os_error());
  return copied;
}

Result<void> unpack_zip(const BundledCompilers& bc, const fs::path& archive_path, const fs::path& root) {
  std::string name = archive_path.stem().string();
  // The name goes into progress messages, so text that is not valid UTF-8 is replaced by a neutral
  // word.
  if (!is_valid_utf8(name) || name.empty()) name = "compiler";
  bc.emit_progress_detailed("extracting", fmt::format("Opening {} archive...", name), 62, name);
  std::uint64_t n = 0;
  {
    // A first pass that only counts, since the percentages below need the total. Its reader is
    // closed at the end of this block, before the second one opens.
    auto counting = open_zip(archive_path);
    if (!counting) return std::unexpected(counting.error());
    auto counted = count_zip_entries(counting->get());
    if (!counted) return std::unexpected(counted.error());
    n = *counted;
  }
  auto opened = open_zip(archive_path);
  if (!opened) return std::unexpected(opened.error());
  archive* a = opened->get();
  bc.emit_progress_detailed("extracting", fmt::format("Extracting {} files from {}...", n, name), 65, name);
  std::uint64_t last_p = 0;
  for (std::uint64_t i = 1; i <= n; ++i) {
    archive_entry* e = nullptr;
    int r = archive_read_next_header(a, &e);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return fail(archive_error(a));
    const char* raw = archive_entry_pathname(e);
    const std::string entry = raw ? raw : "";
    auto rel = inside_root(entry);
    // Taken from the raw name, because inside_root() strips the trailing slash that marks a
    // folder.
    const bool is_dir = !entry.empty() && (entry.back() == '/' || entry.back() == '\\');
    const auto type = archive_entry_filetype(e);
    if (!rel) {
      log::warn("[extract] skipping {}: outside the destination", lossy_utf8(entry));
    } else if (is_dir || type == AE_IFDIR) {
      // safe_parent() creates the parents of a path but not its last part. Appending a dummy "x"
      // makes the folder itself a parent, so it is created by the same checked walk.
      auto parent_ok = safe_parent(root, *rel / "x");
      if (!parent_ok) return std::unexpected(parent_ok.error());
    } else if (type != AE_IFREG) {
      log::warn("[extract] skipping {}: not a regular file", lossy_utf8(entry));
    } else {
      auto parent_ok = safe_parent(root, *rel);
      if (!parent_ok) return std::unexpected(parent_ok.error());
      if (*parent_ok) {
        if (auto c = copy_entry(a, root / *rel); !c) return c;
      } else {
        log::warn("[extract] skipping {}: its folder is a file", lossy_utf8(entry));
      }
    }
    // Never divides by zero, as the loop does not run when n is 0. Skipped entries count too, so
    // the percentage can still reach 100.
    const std::uint64_t p = i * 100 / n;
    // Reports the first entry, each new percent and each hundredth entry. With 250 entries, the
    // third is the first to reach 1%. The overall value runs from 65 to 82: at 50% it is 65 + 8 =
    // 73.
    if (i == 1 || p > last_p || i % 100 == 0 || p == 100) {
      bc.emit_progress_detailed("extracting", fmt::format("Extracting {}: {}% ({}/{})", name, p, i, n),
                                65 + p * 17 / 100, name);
      last_p = p;
    }
  }
  bc.emit_progress_detailed("extracting", fmt::format("Finalizing {} extraction...", name), 82, name);
  return {};
}

// True when the file ends with a ZIP end-of-central-directory record that lists no entry
// (libarchive does not recognise such an archive at all).
bool is_empty_zip(const fs::path& path) {
  std::string bytes;
  {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size >= 22) {
      // The record has 22 fixed bytes and may be followed by a comment of up to 65535 bytes, so a
      // tail of 65557 bytes is enough to contain it.
      const off_t want = std::min<off_t>(st.st_size, 22 + 65535);
      bytes.resize(static_cast<std::size_t>(want));
      if (::pread(fd, bytes.data(), bytes.size(), st.st_size - want) != want) bytes.clear();
    }
    ::close(fd);
  }
  // Searches from the back, starting at the last position where 22 bytes still fit. For a file of
  // exactly 22 bytes, i starts at 1 and the decrement in the condition makes 0 the single position
  // tried. Fewer bytes give no round at all. The first signature found decides.
  for (std::size_t i = bytes.size() >= 22 ? bytes.size() - 22 + 1 : 0; i-- > 0;) {
    if (bytes.compare(i, 4, "PK\x05\x06") != 0) continue;
    // ZIP numbers are little-endian, low byte first. The casts to unsigned char keep bytes above
    // 127 from turning negative.
    auto u16 = [&](std::size_t at) {
      return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
             (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8);
    };
    return u16(i + 8) == 0 && u16(i + 10) == 0;
  }
  return false;
}

// For cleanup after a failure: an error here is dropped so that it does not replace the one being
// reported.
void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

}  // namespace

// Walks the entry headers without unpacking any contents, so damage inside a file's data shows up
// only later, during extraction.
Result<void> BundledCompilers::validate_zip_archive(const fs::path& archive_path) {
  // Opened once just to tell a file that cannot be read from one that is not a valid ZIP; the
  // descriptor itself is not used.
  int fd = ::open(archive_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("Failed to open archive file: " + last_os_error().message);
  ::close(fd);
  auto opened = open_zip(archive_path);
  // Comes before the general message, because an archive without entries also fails to open in the
  // library and would otherwise be called corrupted.
  if (!opened && is_empty_zip(archive_path)) return fail("Empty ZIP archive");
  if (!opened) return fail("Invalid or corrupted ZIP archive: Could not read central directory: " + opened.error().message);
  auto n = count_zip_entries(opened->get());
  if (!n) return fail("Invalid or corrupted ZIP archive: Could not read central directory: " + n.error().message);
  if (*n == 0) return fail("Empty ZIP archive");
  log::info("✓ ZIP archive validated: {} files found", *n);
  return {};
}

// Everything is unpacked and checked in a temporary folder first, and the installed one is touched
// only at the end. A failure before that step leaves an earlier installation as it was.
Result<void> BundledCompilers::extract_archive(const fs::path& archive_path, std::string_view key,
                                               const CompilerInfo& info) const {
  // Lies next to the destination, so the final rename normally stays within one file system, which
  // rename requires.
  const fs::path tmp = compilers_dir_ / fmt::format("{}.tmp", key);
  const fs::path dest = compilers_dir_ / std::string(key);
  std::error_code ec;
  // An interrupted run may have left this folder behind, and its files would mix with the new
  // ones. symlink_status also notices a dangling link, which a plain exists() would report as
  // absent.
  if (fs::exists(fs::symlink_status(tmp, ec))) {
    fs::remove_all(tmp, ec);
    if (ec) return fail(os_error_text(ec.value()));
  }
  fs::create_directories(tmp, ec);
  if (ec) return fail(os_error_text(ec.value()));

  if (info.archive_format == ArchiveFormat::Zip) {
    emit_progress_detailed("extracting", fmt::format("Validating {} archive...", key), 60, key);
    if (auto valid = validate_zip_archive(archive_path); !valid) {
      log::error("✗ ZIP validation failed for {}: {}", key, valid.error().message);
      // Deleted so that the next attempt downloads again. download_file() accepts a file whose
      // digest matches, so an archive left here could be reused and fail the same way.
      fs::remove(archive_path, ec);
      emit_progress_detailed("error", fmt::format("✗ Corrupted archive detected for {}. Please retry installation.", key),
                             60, key);
      return fail(fmt::format("Invalid or corrupted ZIP archive for {}. Archive deleted - please retry installation.", key));
    }
  }

  auto unpacked = info.archive_format == ArchiveFormat::Zip
                      ? unpack_zip(*this, archive_path, tmp)
                      : unpack_tar(*this, archive_path, tmp, key, info.archive_format);
  if (!unpacked) {
    remove_quietly(tmp);
    fs::remove(archive_path, ec);
    emit_progress_detailed("error", fmt::format("✗ Extraction failed for {}. Archive deleted - please retry.", key), 60,
                           key);
    // The precise cause goes to the log alone; the caller and the progress display get the general
    // message.
    log::error("✗ Extraction failed for {}: {}", key, unpacked.error().message);
    return fail(fmt::format("Extraction failed for {}. Archive deleted - please retry installation.", key));
  }

  emit_progress_detailed("extracting", fmt::format("Extraction complete for {}", key), 85, key);
  emit_progress_detailed("verifying", fmt::format("Verifying {} binary...", key), 88, key);
  // Runs on the temporary folder, so an archive that unpacks well but lacks the expected program
  // does not replace a working toolchain.
  if (!find_binary_recursive(tmp, info.binary_name, 10)) {
    remove_quietly(tmp);
    fs::remove(archive_path, ec);
    emit_progress_detailed("error", fmt::format("✗ Binary {} not found after extraction for {}", info.binary_name, key),
                           88, key);
    return fail(fmt::format("Binary {} not found after extraction for {}", info.binary_name, key));
  }
  emit_progress_detailed("verifying", fmt::format("Finalizing {} installation...", key), 92, key);

  // Renaming onto a folder that is not empty fails, so the old installation has to go first. By
  // now the new one is complete.
  if (fs::exists(fs::symlink_status(dest, ec))) {
    fs::remove_all(dest, ec);
    if (ec) return fail(os_error_text(ec.value()));
  }
  // Moves the whole tree in one step, so the destination name never shows a partly unpacked
  // toolchain.
  fs::rename(tmp, dest, ec);
  if (ec) return fail(os_error_text(ec.value()));
  emit_progress_detailed("verifying", fmt::format("Setting up {} environment...", key), 95, key);
  return {};
}

}  // namespace tamsket
