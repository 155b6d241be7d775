/*
 * Checks two decisions about a web view: which pages may use the camera and microphone, and
 * whether painting is done on the CPU. Both functions take what they need as arguments, so tables
 * of inputs cover them without opening a window.
 */
#include "shell/webview_setup.hpp"

#include <gtest/gtest.h>

#include "support/fs.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket::shell {
namespace {

TEST(PermissionHandler, GrantsUserMediaToApplicationPagesOnly) {
  struct Case {
    bool user_media;
    const char* uri;
    bool granted;
  } cases[] = {
      {true, "tamsket://localhost/ai_interview/index.html", true},
      {true, "tamsket://localhost", true},
      {true, "tamsket://localhost.evil.example/", false},
      {true, "tamsket://localhostx/", false},
      {true, "https://platform.tamsket.com/", false},
      {true, "ovxlab://localhost/12/index.html", false},
      {true, nullptr, false},
      {false, "tamsket://localhost/index.html", false},
  };
  for (const auto& c : cases) EXPECT_EQ(grants_user_media(c.user_media, c.uri), c.granted) << (c.uri ? c.uri : "null");
}

TEST(Painter, OnTheCpuOnlyWithoutAGpuDeviceAndWithoutTheUsersOwnChoice) {
  testing::TempDir root;
  auto none = root.path() / "none";
  auto empty = root.path() / "empty";
  auto render = root.path() / "render";
  auto card = root.path() / "card";
  auto other = root.path() / "other";
  // The path none is not created, so a missing device folder is tested beside an empty one.
  for (const auto& d : {empty, render, card, other}) std::filesystem::create_directories(d);
  ASSERT_TRUE(atomic_write(render / "renderD128", ""));
  ASSERT_TRUE(atomic_write(card / "card0", ""));
  ASSERT_TRUE(atomic_write(other / "by-path", ""));
  // Either a render node or a card is enough to keep painting off the CPU. A user choice of 0 or 1
  // gives the same false: its presence decides, not its value.
  struct Case {
    std::filesystem::path dir;
    const char* user_choice;
    bool cpu;
  } cases[] = {
      {none, nullptr, true},   {empty, nullptr, true},   {other, nullptr, true},
      {render, nullptr, false}, {card, nullptr, false},   {empty, "0", false},
      {empty, "1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paints_on_cpu(c.dir, c.user_choice), c.cpu)
        << c.dir.filename() << " " << (c.user_choice ? c.user_choice : "unset");
  }
}

}  // namespace
}  // namespace tamsket::shell
