#include "context/config.hpp"

#include <gtest/gtest.h>

namespace tamsket {
namespace {

const char* kBasePolicy =
    "default-src 'self' 'unsafe-inline' 'unsafe-eval' https: http: tamsket: tamsket://localhost "
    "http://tamsket.localhost data: blob: ws: wss: asset: http://asset.localhost; "
    "script-src 'self' 'unsafe-inline' 'unsafe-eval' https://cdn.tamsket.com https://video.tamsket.com "
    "https://static.video.tamsket.com https://checkout.tamsket.com http://tamsket.localhost tamsket://localhost; "
    "script-src-elem 'self' 'unsafe-inline' blob: https://cdn.tamsket.com https://platform.tamsket.com "
    "https://video.tamsket.com https://static.video.tamsket.com https://checkout.tamsket.com http://tamsket.localhost "
    "tamsket://localhost; "
    "style-src 'self' 'unsafe-inline' https: http: http://tamsket.localhost tamsket://localhost data: blob:; "
    "style-src-elem 'self' 'unsafe-inline' https: http: http://tamsket.localhost tamsket://localhost data: blob:; "
    "worker-src 'self' blob: https://cdn.tamsket.com; "
    "img-src 'self' https: http: tamsket: tamsket://localhost http://tamsket.localhost data: blob: asset: "
    "http://asset.localhost https://thumbs.video.tamsket.com; "
    "media-src 'self' https: http: tamsket: tamsket://localhost http://tamsket.localhost data: blob: asset: "
    "http://asset.localhost; "
    "font-src 'self' data: http://tamsket.localhost tamsket://localhost https: http:; "
    "frame-src 'self' tamsket: tamsket://localhost http://tamsket.localhost ovxlab: http://ovxlab.localhost "
    "https://platform.tamsket.com https://video.tamsket.com https://embed.video.tamsket.com https://tamsket-video.com; "
    "connect-src 'self' blob: https: http: ws: wss:;";

TEST(Policy, ElevenDirectivesEachEndingWithASemicolon) {
  EXPECT_EQ(config::content_security_policy().size(), 11u);
  EXPECT_EQ(config::build_policy({}, {}, {}), kBasePolicy);
}

TEST(Policy, NoncesAndHashesGoWhereTheyBelong) {
  std::string p = config::build_policy({"11", "12"}, {"21"}, {"'sha256-A='", "'sha256-B='"});
  EXPECT_NE(p.find("http://tamsket.localhost tamsket://localhost 'nonce-11' 'nonce-12' 'sha256-A=' 'sha256-B=';"
                   " script-src-elem"),
            std::string::npos)
      << p;
  EXPECT_NE(p.find("data: blob: 'nonce-21'; style-src-elem"), std::string::npos) << p;
  EXPECT_EQ(p.find("'nonce-21'"), p.rfind("'nonce-21'"));
  EXPECT_EQ(std::count(p.begin(), p.end(), ';'), 11);
}

TEST(Identity, ConstantsOfTheProgram) {
  EXPECT_EQ(config::kMainWindow.label, "main");
  EXPECT_EQ(config::kMainWindow.user_agent.size(), 117u);
  EXPECT_EQ(config::kMainWindow.width, 1400);
  EXPECT_EQ(config::kMainWindow.min_height, 768);
  EXPECT_EQ(config::window_icon_rgba().size(), 4096u);
  EXPECT_EQ(config::bundle_type(), "deb");
  EXPECT_EQ(config::package_kind_text(), "DEB");
  EXPECT_EQ(config::kVersion, "1.0.10");
}

}  // namespace
}  // namespace tamsket
