/*
 * Exercises the file commands against the real file system, each test in a temporary folder of its
 * own. System failures are compared by their whole text, which joins a fixed prefix, the system's
 * wording and the errno as "(os error N)", so the wording and the number are both part of what
 * callers get.
 */
#include "modules/user_files.hpp"

#include <algorithm>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/fs.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

TEST(UserFiles, ListDirectory) {
  TempDir t;
  fs::create_directories(t / "empty");
  EXPECT_TRUE(list_directory((t / "empty").string())->empty());
  fs::create_directories(t / "full");
  ASSERT_TRUE(atomic_write(t / "full" / ".hidden", ""));
  // The byte 0xFF never occurs in UTF-8, so the listing must return the name with U+FFFD in its
  // place, the bytes EF BF BD, and not drop the entry or fail.
  ASSERT_TRUE(atomic_write(t / "full" / "b\xff.txt", ""));
  fs::create_directories(t / "full" / "sub");
  auto names = *list_directory((t / "full").string());
  // Directory order is unspecified, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "b\xEF\xBF\xBD.txt", "sub"}));
  EXPECT_EQ(list_directory((t / "full" / ".hidden").string()).error().message,
            "Failed to read directory: Not a directory (os error 20)");
  EXPECT_EQ(list_directory((t / "missing").string()).error().message,
            "Failed to read directory: No such file or directory (os error 2)");
}

TEST(UserFiles, CreateDirectory) {
  TempDir t;
  const auto deep = t / "a" / "b" / "c";
  ASSERT_TRUE(create_directory(deep.string()));
  EXPECT_TRUE(fs::is_directory(deep));
  // A directory that is already there counts as success, so the call can be repeated.
  EXPECT_TRUE(create_directory(deep.string()));
  EXPECT_TRUE(create_directory((t / "x" / "y" / "").string()));
  ASSERT_TRUE(atomic_write(t / "file", ""));
  EXPECT_EQ(create_directory((t / "file").string()).error().message,
            "Failed to create directory: File exists (os error 17)");
  EXPECT_EQ(create_directory((t / "file" / "sub").string()).error().message,
            "Failed to create directory: Not a directory (os error 20)");
  // The mode of a new directory depends on the process-wide umask, so it is set to a known value:
  // 0777 with the bits 022 cleared leaves 0755.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(create_directory((t / "perm").string()));
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat((t / "perm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST(UserFiles, FileExists) {
  TempDir t;
  ASSERT_TRUE(atomic_write(t / "f", ""));
  fs::create_symlink(t / "gone", t / "dangling");
  fs::create_symlink(t / "f", t / "link");
  EXPECT_TRUE(file_exists((t / "f").string()));
  EXPECT_TRUE(file_exists(t.path().string()));
  EXPECT_TRUE(file_exists((t / "link").string()));
  // Existence is judged at the link's target, so a link to nothing counts as missing.
  EXPECT_FALSE(file_exists((t / "dangling").string()));
  EXPECT_FALSE(file_exists((t / "f" / "x").string()));
  EXPECT_FALSE(file_exists(""));
}

TEST(UserFiles, DeleteFile) {
  TempDir t;
  ASSERT_TRUE(atomic_write(t / "f", "x"));
  fs::create_symlink(t / "f", t / "link");
  ASSERT_TRUE(delete_file((t / "link").string()));
  // symlink_status looks at the link itself; exists on the plain path would follow it to f, which
  // is still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(t / "link")));
  EXPECT_TRUE(fs::exists(t / "f"));
  ASSERT_TRUE(delete_file((t / "f").string()));
  EXPECT_FALSE(fs::exists(t / "f"));
  EXPECT_EQ(delete_file((t / "f").string()).error().message,
            "Failed to delete file: No such file or directory (os error 2)");
  fs::create_directories(t / "dir");
  EXPECT_EQ(delete_file((t / "dir").string()).error().message, "Failed to delete file: Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(t / "dir"));
}

TEST(UserFiles, WriteAndReadText) {
  TempDir t;
  const auto p = (t / "note.txt").string();
  ASSERT_TRUE(write_text_file(p, "long first version\n"));
  // Shorter than the first text, 4 bytes after 19, so leftovers would show if the old content were
  // not replaced whole.
  ASSERT_TRUE(write_text_file(p, "é\r\n"));
  EXPECT_EQ(*read_file(p), "é\r\n");
  EXPECT_EQ(*read_text_file(p), "é\r\n");
  ASSERT_TRUE(write_text_file(p, ""));
  EXPECT_EQ(*read_text_file(p), "");
  EXPECT_EQ(write_text_file((t / "no" / "parent.txt").string(), "x").error().message,
            "Failed to write file: No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(t / "no"));
  EXPECT_EQ(write_text_file(t.path().string(), "x").error().message,
            "Failed to write file: Is a directory (os error 21)");
  // 0xC3 opens a two-byte sequence that the end of the file cuts off, so the text is not valid
  // UTF-8.
  ASSERT_TRUE(atomic_write(t / "bad.txt", "ok\xc3"));
  EXPECT_EQ(read_text_file((t / "bad.txt").string()).error().message,
            "Failed to read file: stream did not contain valid UTF-8");
  EXPECT_EQ(read_text_file((t / "missing").string()).error().message,
            "Failed to read file: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tamsket
