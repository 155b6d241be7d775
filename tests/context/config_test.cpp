/*
 * Holds the content security policy, the identity constants and the icons to fixed expectations.
 * The policy is first compared whole with no nonces or hashes, then searched for the places where
 * these are inserted. The compiled-in window icon is compared pixel by pixel with the PNG in the
 * icons folder, which a small reader here unpacks with zlib.
 */
#include "context/config.hpp"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <zlib.h>

#include "modules/updater/updater.hpp"

namespace tamsket {
namespace {

// The pieces join into one string that is compared exactly, so directive order, source order and
// the space ending each piece but the last all matter.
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
  // The searched text runs from the end of the fixed script-src sources into the next directive's
  // name, which proves that the additions come last in script-src, nonces before hashes.
  EXPECT_NE(p.find("http://tamsket.localhost tamsket://localhost 'nonce-11' 'nonce-12' 'sha256-A=' 'sha256-B=';"
                   " script-src-elem"),
            std::string::npos)
      << p;
  EXPECT_NE(p.find("data: blob: 'nonce-21'; style-src-elem"), std::string::npos) << p;
  // The first and last occurrence being the same means the style nonce stands in one directive
  // only, so style-src-elem has none.
  EXPECT_EQ(p.find("'nonce-21'"), p.rfind("'nonce-21'"));
  // Added sources must not bring in or drop a separator: still one semicolon for each directive.
  EXPECT_EQ(std::count(p.begin(), p.end(), ';'), 11);
}

TEST(Identity, ConstantsOfTheProgram) {
  EXPECT_EQ(config::kMainWindow.label, "main");
  EXPECT_EQ(config::kMainWindow.user_agent.size(), 117u);
  EXPECT_EQ(config::kMainWindow.width, 1400);
  EXPECT_EQ(config::kMainWindow.min_height, 768);
  // 32 by 32 pixels at four bytes each make 4096.
  EXPECT_EQ(config::window_icon_rgba().size(), 4096u);
  EXPECT_EQ(config::kVersion, "1.0.10");
  // Ties the three numbers to the version text: 1 * 10000 + 0 * 100 + 10 = 10010.
  EXPECT_EQ(config::kVersionMajor * 10000 + config::kVersionMinor * 100 + config::kVersionPatch, 10010);
}

// Only the packaging step writes a kind into the marker; this test binary was linked as every
// build is, and never packaged.
TEST(Identity, AnUnpackagedBuildReportsNoPackageKind) {
  EXPECT_EQ(config::package_kind_text(), "");
  EXPECT_EQ(config::bundle_type(), "");
  EXPECT_FALSE(updater::package_installer(config::bundle_type()).install) << "no update is offered to it";
}

// The pixels of a PNG as scripts/make-icons writes it (8-bit RGBA, every row unfiltered).
std::vector<unsigned char> png_rgba(const std::filesystem::path& path, unsigned& width, unsigned& height) {
  std::ifstream in(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(data.substr(0, 8), "\x89PNG\r\n\x1a\n") << path;
  // PNG numbers are big-endian. Each byte is made unsigned before widening, since a plain char of
  // 0x80 or more could turn negative and spoil the higher bits.
  auto be32 = [&](std::size_t at) {
    return (unsigned(static_cast<unsigned char>(data[at])) << 24) | (unsigned(static_cast<unsigned char>(data[at + 1])) << 16) |
           (unsigned(static_cast<unsigned char>(data[at + 2])) << 8) | unsigned(static_cast<unsigned char>(data[at + 3]));
  };
  std::string idat;
  // Starts after the 8-byte signature. A chunk is a 4-byte length, a 4-byte kind, the data and a
  // 4-byte checksum, hence the step of 12 + len. The checksum is not verified.
  for (std::size_t at = 8; at + 8 <= data.size();) {
    unsigned len = be32(at);
    std::string kind = data.substr(at + 4, 4);
    if (kind == "IHDR") {
      width = be32(at + 8), height = be32(at + 12);
      EXPECT_EQ(data.substr(at + 16, 2), std::string("\x08\x06", 2)) << "8-bit RGBA";
    }
    // The compressed stream may be split over several IDAT chunks, so they are joined before
    // unpacking.
    if (kind == "IDAT") idat += data.substr(at + 8, len);
    at += 12 + len;
  }
  // Each row has one filter byte ahead of its pixels: a 32 by 32 picture needs 32 * 32 * 4 + 32 =
  // 4128 bytes.
  std::vector<unsigned char> raw(std::size_t(width) * height * 4 + height);
  uLongf raw_len = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &raw_len, reinterpret_cast<const Bytef*>(idat.data()), idat.size()), Z_OK);
  std::vector<unsigned char> px;
  for (unsigned y = 0; y < height; ++y) {
    const unsigned char* row = raw.data() + std::size_t(y) * (width * 4 + 1);
    // Any other filter stores differences from neighbouring bytes, and copying the row would then
    // give wrong pixels.
    EXPECT_EQ(row[0], 0) << "row " << y << " unfiltered";
    px.insert(px.end(), row + 1, row + 1 + width * 4);
  }
  return px;
}

TEST(Identity, TheWindowIconIsTheBundlesPictureAt32Pixels) {
  const std::filesystem::path icons = TAMSKET_ICONS_DIR;
  unsigned w = 0, h = 0;
  auto px = png_rgba(icons / "32x32.png", w, h);
  EXPECT_EQ(w, 32u);
  EXPECT_EQ(h, 32u);
  const auto& icon = config::window_icon_rgba();
  // With both ends given for each range, a difference in length fails too.
  EXPECT_TRUE(std::equal(icon.begin(), icon.end(), px.begin(), px.end()));
  // Only the sizes are compared here, though the reader's own format checks run on these files as
  // well. The "@2x" picture has twice the pixels its name states: 256.
  for (auto [name, size] : {std::pair{"128x128.png", 128u}, std::pair{"128x128@2x.png", 256u}}) {
    png_rgba(icons / name, w, h);
    EXPECT_EQ(w, size) << name;
    EXPECT_EQ(h, size) << name;
  }
  for (const char* name : {"icon.icns", "icon.ico"}) EXPECT_TRUE(std::filesystem::is_regular_file(icons / name)) << name;
}

}  // namespace
}  // namespace tamsket
