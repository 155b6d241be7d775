#pragma once
// What may stand where a program expects a regular file: made by the test at a path.
#include <cstring>
#include <filesystem>
#include <string_view>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tamsket::testing {

enum class SpecialKind { Fifo, Socket, Device, Folder };

inline constexpr SpecialKind kSpecialKinds[] = {SpecialKind::Fifo, SpecialKind::Socket, SpecialKind::Device,
                                                SpecialKind::Folder};

inline std::string_view special_kind_name(SpecialKind kind) {
  switch (kind) {
    case SpecialKind::Fifo: return "FIFO";
    case SpecialKind::Socket: return "socket";
    case SpecialKind::Device: return "/dev/zero";
    case SpecialKind::Folder: return "folder";
  }
  return "?";
}

// A device is a symbolic link to /dev/zero (endless to read, swallows every write).
inline void make_special(const std::filesystem::path& p, SpecialKind kind) {
  switch (kind) {
    case SpecialKind::Fifo:
      ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
      break;
    case SpecialKind::Socket: {
      int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(s, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      ASSERT_LT(p.string().size(), sizeof addr.sun_path) << p;
      std::strcpy(addr.sun_path, p.c_str());
      ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << p;
      ::close(s);  // the name stays
      break;
    }
    case SpecialKind::Device:
      std::filesystem::create_symlink("/dev/zero", p);
      break;
    case SpecialKind::Folder:
      std::filesystem::create_directory(p);
      break;
  }
}

// Still what make_special made, with nothing in it.
inline bool special_unchanged(const std::filesystem::path& p, SpecialKind kind) {
  namespace fs = std::filesystem;
  std::error_code ec;
  switch (kind) {
    case SpecialKind::Fifo: return fs::symlink_status(p, ec).type() == fs::file_type::fifo;
    case SpecialKind::Socket: return fs::symlink_status(p, ec).type() == fs::file_type::socket;
    case SpecialKind::Device: return fs::is_symlink(p, ec) && fs::read_symlink(p, ec) == "/dev/zero";
    case SpecialKind::Folder: return fs::is_directory(p, ec) && fs::is_empty(p, ec);
  }
  return false;
}

}  // namespace tamsket::testing
