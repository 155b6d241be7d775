#pragma once
// Archives made by tests: tar.gz / tar.xz through libarchive's writer (hostile names, links,
// FIFOs allowed), ZIP written by hand so every entry can use its own method (stored,
// deflate, bzip2, zstd) and any name.
#include <string>
#include <vector>

#include "modules/bundled_compilers/catalogue.hpp"

namespace tamsket::testing {

struct ArchiveEntry {
  enum Kind { File, Dir, Symlink, Hardlink, Fifo };
  Kind kind = File;
  std::string name;
  std::string data;     // file contents
  unsigned mode = 0644;
  std::string link;     // symlink target or hard link's original
  int zip_method = 8;   // 0 stored, 8 deflate, 12 bzip2, 93 zstd
};

inline ArchiveEntry file(std::string name, std::string data, unsigned mode = 0644, int zip_method = 8) {
  return {ArchiveEntry::File, std::move(name), std::move(data), mode, {}, zip_method};
}
inline ArchiveEntry dir(std::string name, unsigned mode = 0755) {
  return {ArchiveEntry::Dir, std::move(name), {}, mode, {}, 0};
}
inline ArchiveEntry symlink(std::string name, std::string target) {
  return {ArchiveEntry::Symlink, std::move(name), {}, 0777, std::move(target), 0};
}
inline ArchiveEntry hardlink(std::string name, std::string original) {
  return {ArchiveEntry::Hardlink, std::move(name), {}, 0644, std::move(original), 0};
}
inline ArchiveEntry fifo(std::string name) { return {ArchiveEntry::Fifo, std::move(name), {}, 0644, {}, 0}; }

// The archive's bytes in the given kind.
std::string make_archive(ArchiveFormat format, const std::vector<ArchiveEntry>& entries);
std::string make_tar(bool xz, const std::vector<ArchiveEntry>& entries);
std::string make_zip(const std::vector<ArchiveEntry>& entries);

void write_bytes(const std::string& path, const std::string& bytes);

// This machine's `name` found on PATH with its links followed (for archives whose programs
// hand over to it); empty when it is not there.
std::string real_program(const std::string& name);

}  // namespace tamsket::testing
