// tamsket-pack-assets SITE OUT_DIR: packs a static site into the asset store sources
// (OUT_DIR/assets.blob, assets_blob.cpp, assets_table.cpp). Files are rewritten only when
// their contents change, so an unchanged site does not rebuild the program.
#include <cstdio>

#include "asset_packer/packer.hpp"
#include "support/fs.hpp"

namespace {

bool write_if_changed(const std::filesystem::path& path, const std::string& data) {
  if (auto old = tamsket::read_file(path); old && *old == data) return true;
  auto r = tamsket::atomic_write(path, data);
  if (!r) std::fprintf(stderr, "tamsket-pack-assets: %s\n", r.error().message.c_str());
  return r.has_value();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tamsket-pack-assets SITE OUT_DIR\n");
    return 2;
  }
  std::filesystem::path out_dir = argv[2];
  if (auto r = tamsket::create_dirs(out_dir); !r) {
    std::fprintf(stderr, "tamsket-pack-assets: %s\n", r.error().message.c_str());
    return 1;
  }
  auto packed = tamsket::packer::pack_site(argv[1]);
  if (!packed) {
    std::fprintf(stderr, "tamsket-pack-assets: %s\n", packed.error().message.c_str());
    return 1;
  }
  auto blob_path = std::filesystem::absolute(out_dir / "assets.blob");
  bool ok = write_if_changed(blob_path, packed->blob) &&
            write_if_changed(out_dir / "assets_blob.cpp", tamsket::packer::blob_asm(blob_path)) &&
            write_if_changed(out_dir / "assets_table.cpp", packed->table_cpp);
  if (!ok) return 1;
  std::printf("tamsket-pack-assets: %zu entries, %zu pages, %zu bytes\n", packed->entries, packed->pages,
              packed->blob.size());
  return 0;
}
