// What the release program packs (the very library build/tamsket links): the web interface's
// export, page for page, not the fixture pages.
#include <filesystem>

#include <gtest/gtest.h>

#include "asset_packer/packer.hpp"
#include "context/embedded_assets.hpp"
#include "support/fs.hpp"

namespace tamsket {
namespace {

namespace fs = std::filesystem;

TEST(ReleaseProgramAssets, AreTheWebInterfaceExport) {
  const fs::path web_out = TAMSKET_WEB_OUT;
  const fs::path packed_site = TAMSKET_PROGRAM_SITE;
  if (TAMSKET_SITE_CHOSEN && packed_site != web_out)
    GTEST_SKIP() << "this build packs TAMSKET_SITE_DIR=" << packed_site << " by choice";
  ASSERT_EQ(packed_site, web_out);

  AssetStore store(embedded_asset_data());
  auto index = read_file(web_out / "index.html");
  ASSERT_TRUE(index);
  auto packed = store.get("/index.html");
  ASSERT_TRUE(packed);
  // Stored as the packer writes pages: with the nonce placeholders added.
  EXPECT_EQ(*packed, packer::process_page(*index).html);

  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(web_out)) files += e.is_regular_file();
  EXPECT_EQ(store.size(), files) << "every file of web/out, and nothing else";
}

}  // namespace
}  // namespace tamsket
