#include "shell/webview_setup.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tamsket::shell
