/*
 * Builds archives in memory from a list of entries, for tests to write to disk and unpack. Tar
 * output goes through libarchive, whose write callback appends to a string. ZIP output is
 * assembled byte by byte: a local header and the packed data for each entry, with a matching
 * central directory record collected on the side and appended at the end. Library failures that
 * are checked surface as std::runtime_error. Two small helpers store bytes in a file and find a
 * program of this machine.
 */
#include "modules/bundled_compilers/archive_builder.hpp"

#include <fstream>
#include <memory>
#include <stdexcept>

#include <archive.h>
#include <archive_entry.h>
#include <bzlib.h>
#include <sys/stat.h>
#include <zlib.h>
#include <zstd.h>

#include "support/subprocess.hpp"

namespace tamsket::testing {

namespace {

// libarchive passes the string given to archive_write_open as user. Returning n reports the whole
// block as taken; a negative value would mean failure.
la_ssize_t append_cb(archive*, void* user, const void* buf, size_t n) {
  static_cast<std::string*>(user)->append(static_cast<const char*>(buf), n);
  return static_cast<la_ssize_t>(n);
}

// libarchive's codes are zero or negative, with failures below ARCHIVE_WARN, so warnings pass. The
// error string may be null, hence the fallback text.
void check(int r, archive* a) {
  if (r < ARCHIVE_WARN) throw std::runtime_error(archive_error_string(a) ? archive_error_string(a) : "archive");
}

// ZIP numbers are little-endian: 0x5821 becomes the bytes 21 58.
void put16(std::string& s, unsigned v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>((v >> 8) & 0xff));
}
// Low half first, so 0x04034b50 is written as 50 4b 03 04, which starts with "PK". Bits above 32
// are dropped.
void put32(std::string& s, unsigned long v) {
  put16(s, static_cast<unsigned>(v & 0xffff));
  put16(s, static_cast<unsigned>((v >> 16) & 0xffff));
}

std::string compress(int method, const std::string& in) {
  if (method == 0) return in;
  if (method == 8) {
    z_stream z{};
    // Negative window bits give a raw deflate stream without zlib header and checksum, the form
    // ZIP entries hold.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The bound leaves room for the whole result, so the single Z_FINISH call below can complete
    // without a loop.
    std::string out(deflateBound(&z, in.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
  }
  if (method == 12) {
    // bzip2 can grow its input slightly, so the buffer allows for 1% and a fixed margin: 1000
    // bytes get 1710. len carries the capacity in and the packed size out.
    std::string out(in.size() + in.size() / 100 + 700, '\0');
    unsigned len = static_cast<unsigned>(out.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &len, const_cast<char*>(in.data()), static_cast<unsigned>(in.size()), 9,
                                 0, 0) != BZ_OK)
      throw std::runtime_error("bzip2");
    out.resize(len);
    return out;
  }
  if (method == 93) {
    std::string out(ZSTD_compressBound(in.size()), '\0');
    size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3);
    if (ZSTD_isError(n)) throw std::runtime_error("zstd");
    out.resize(n);
    return out;
  }
  throw std::runtime_error("unknown zip method");
}

}  // namespace

std::string make_tar(bool xz, const std::vector<ArchiveEntry>& entries) {
  std::string out;
  // Declared after out, so the writer is freed first; on an exception it may still hand bytes to
  // the callback while being closed.
  std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
  archive_write_set_format_pax_restricted(a.get());
  if (xz) archive_write_add_filter_xz(a.get());
  else archive_write_add_filter_gzip(a.get());
  // Keeps the last block at its real length instead of padding it to the full block size.
  archive_write_set_bytes_in_last_block(a.get(), 1);
  check(archive_write_open(a.get(), &out, nullptr, append_cb, nullptr), a.get());
  for (const auto& en : entries) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(e.get(), en.name.c_str());
    archive_entry_set_perm(e.get(), en.mode);
    archive_entry_set_mtime(e.get(), 1700000000, 0);
    switch (en.kind) {
      case ArchiveEntry::File:
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_size(e.get(), static_cast<la_int64_t>(en.data.size()));
        break;
      case ArchiveEntry::Dir: archive_entry_set_filetype(e.get(), AE_IFDIR); break;
      case ArchiveEntry::Symlink:
        archive_entry_set_filetype(e.get(), AE_IFLNK);
        archive_entry_set_symlink(e.get(), en.link.c_str());
        break;
      // A hard link is a regular entry that names its original and carries no contents of its own.
      case ArchiveEntry::Hardlink:
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_hardlink(e.get(), en.link.c_str());
        break;
      case ArchiveEntry::Fifo: archive_entry_set_filetype(e.get(), AE_IFIFO); break;
    }
    check(archive_write_header(a.get(), e.get()), a.get());
    if (en.kind == ArchiveEntry::File && !en.data.empty())
      archive_write_data(a.get(), en.data.data(), en.data.size());
  }
  // Closing flushes the compressor and the end of the tar into out, so it has to come before the
  // return.
  check(archive_write_close(a.get()), a.get());
  return out;
}

std::string make_zip(const std::vector<ArchiveEntry>& entries) {
  std::string out, central;
  unsigned count = 0;
  for (const auto& en : entries) {
    std::string name = en.name;
    // ZIP has no link field: a symlink's target is stored as the entry's contents, and the mode
    // bits mark it as a link.
    std::string data = en.kind == ArchiveEntry::Symlink ? en.link : en.data;
    int method = en.kind == ArchiveEntry::File ? en.zip_method : 0;
    unsigned long mode = en.mode;
    if (en.kind == ArchiveEntry::Dir) {
      // A trailing slash is how ZIP names mark a directory.
      if (!name.ends_with("/")) name += "/";
      mode |= S_IFDIR;
    } else if (en.kind == ArchiveEntry::Symlink) {
      mode |= S_IFLNK;
    } else {
      mode |= S_IFREG;
    }
    const std::string packed = compress(method, data);
    // The checksum covers the unpacked data, whatever the method.
    const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    // The ZIP version a reader needs for the method: 6.3 for zstd, 4.6 for bzip2, 2.0 otherwise.
    const unsigned version = method == 93 ? 63 : method == 12 ? 46 : 20;
    // Taken before the local header is written, since the central record must point at that
    // header's first byte.
    const unsigned long offset = out.size();
    put32(out, 0x04034b50);
    put16(out, version);
    put16(out, 0);
    put16(out, static_cast<unsigned>(method));
    put16(out, 0);
    put16(out, 0x5821);  // a date in 2024
    put32(out, crc);
    put32(out, packed.size());
    put32(out, data.size());
    put16(out, static_cast<unsigned>(name.size()));
    put16(out, 0);
    out += name;
    out += packed;

    // The central record repeats the local header's method, checksum, sizes and name; readers may
    // compare the two, so change both together.
    put32(central, 0x02014b50);
    put16(central, (3u << 8) | 63u);  // made on Unix
    put16(central, version);
    put16(central, 0);
    put16(central, static_cast<unsigned>(method));
    put16(central, 0);
    put16(central, 0x5821);
    put32(central, crc);
    put32(central, packed.size());
    put32(central, data.size());
    put16(central, static_cast<unsigned>(name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    // Unix mode goes in the upper 16 bits, the DOS directory flag in the lower. A 0644 file gives
    // 0x81A40000, a 0755 directory 0x41ED0010.
    put32(central, (mode << 16) | (en.kind == ArchiveEntry::Dir ? 0x10 : 0));
    put32(central, offset);
    central += name;
    ++count;
  }
  const unsigned long cd_offset = out.size();
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The count appears twice: entries on this disk and entries in total, equal for a single-part
  // archive.
  put16(out, count);
  put16(out, count);
  put32(out, central.size());
  put32(out, cd_offset);
  put16(out, 0);
  return out;
}

std::string make_archive(ArchiveFormat format, const std::vector<ArchiveEntry>& entries) {
  switch (format) {
    case ArchiveFormat::TarGz: return make_tar(false, entries);
    case ArchiveFormat::TarXz: return make_tar(true, entries);
    case ArchiveFormat::Zip: return make_zip(entries);
  }
  return {};
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string real_program(const std::string& name) {
  // The name travels as $0, a separate argument, so the shell never parses it as part of the
  // script.
  auto out = subprocess::run({.argv = {"sh", "-c", "readlink -f \"$(command -v \"$0\")\"", name}});
  std::string path = out ? out->out : "";
  while (!path.empty() && path.back() == '\n') path.pop_back();
  return path;
}

}  // namespace tamsket::testing
