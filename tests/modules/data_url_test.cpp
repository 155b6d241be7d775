/*
 * Checks how a file becomes a data URL: the media type comes from the extension alone, the content
 * is base64 of the whole file, and what isn't a readable regular file gives an error text. The
 * first test calls the type lookup on plain strings; the others create real files, folders and a
 * pipe and go through read_file_as_data_url.
 */
#include "modules/data_url.hpp"

#include <chrono>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/crypto.hpp"
#include "support/fs.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using testing::TempDir;

TEST(DataUrl, MediaTypeByExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  // Only the extension of the last path component counts, in either case, and JPEG is the answer
  // for whatever isn't known. ".png" is a hidden file without an extension, while "..png" has the
  // stem "." and does have one. "dir.png/x" must not pick up the folder's extension, and the byte
  // 0xff, which isn't valid UTF-8, must do no harm.
  const Case cases[] = {
      {"/a/pic.PNG", "image/png"},   {"x.gif", "image/gif"},        {"x.Svg", "image/svg+xml"},
      {"x.bmp", "image/bmp"},        {"x.webp", "image/webp"},      {"x.jpg", "image/jpeg"},
      {"x.JPEG", "image/jpeg"},      {"doc.pdf", "image/jpeg"},     {"noext", "image/jpeg"},
      {".png", "image/jpeg"},        {"a.b.png", "image/png"},      {"..png", "image/png"},
      {"dir.png/x", "image/jpeg"},   {"x.", "image/jpeg"},          {"x.\xff", "image/jpeg"},
      {"x.pngx", "image/jpeg"},      {"/a.gif/b.webp", "image/webp"},
  };
  for (const auto& c : cases) EXPECT_EQ(data_url_media_type(c.path), c.type) << c.path;
}

TEST(DataUrl, ReadsTheWholeFile) {
  TempDir t;
  std::string bytes;
  // Each byte value once, so a read that stops at a zero byte or alters line ends would give a
  // different result.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  ASSERT_TRUE(atomic_write(t / "pic.PNG", bytes));
  ASSERT_TRUE(atomic_write(t / "a.gif", "GIF89a"));
  ASSERT_TRUE(atomic_write(t / "doc.pdf", "%PDF-1.4"));
  ASSERT_TRUE(atomic_write(t / "empty.txt", ""));
  ASSERT_TRUE(atomic_write(t / "My Pic.png", "x"));
  struct Case {
    std::string path, expected;
  };
  const Case cases[] = {
      {"file://" + (t / "pic.PNG").string(), "data:image/png;base64," + base64_encode(bytes)},
      {"file://file://" + (t / "a.gif").string(), "data:image/gif;base64,R0lGODlh"},
      {(t / "doc.pdf").string(), "data:image/jpeg;base64,JVBERi0xLjQ="},
      {(t / "empty.txt").string(), "data:image/jpeg;base64,"},
  };
  for (const auto& c : cases) {
    auto r = read_file_as_data_url(c.path);
    ASSERT_TRUE(r) << c.path << ": " << r.error().message;
    EXPECT_EQ(*r, c.expected) << c.path;
  }
}

TEST(DataUrl, Failures) {
  TempDir t;
  // The file with a real space exists, so the "%20" case below would succeed if percent escapes
  // were decoded.
  ASSERT_TRUE(atomic_write(t / "My Pic.png", "x"));
  ASSERT_TRUE(atomic_write(t / "a.png", "x"));
  struct Case {
    std::string path, error;
  };
  const Case cases[] = {
      {(t / "My%20Pic.png").string(), "File does not exist"},
      {"FILE://" + (t / "a.png").string(), "File does not exist"},
      {"file://localhost" + (t / "a.png").string(), "File does not exist"},
      {(t / "missing").string(), "File does not exist"},
      {(t / "a.png" / "below").string(), "File does not exist"},
      {"", "File does not exist"},
      {t.path().string(), "Is a directory (os error 21)"},
      {"/dev/null", "Not a regular file"},
  };
  for (const auto& c : cases) {
    auto r = read_file_as_data_url(c.path);
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().message, c.error) << c.path;
  }
}

TEST(DataUrl, FifoIsRefusedAtOnce) {
  TempDir t;
  // The name ends in .png, so the refusal has to come from the kind of file. It must also come
  // before a blocking open: opening a pipe for reading waits until a writer opens it.
  ASSERT_EQ(::mkfifo((t / "pipe.png").c_str(), 0600), 0);
  // No writer will ever come: reading it would block for good.
  auto r = read_file_as_data_url((t / "pipe.png").string());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Not a regular file");
}

}  // namespace
}  // namespace tamsket
