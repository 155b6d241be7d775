// bench_install_lab DATA_DIR FILE: installs lab 1 into the app data folder DATA_DIR with an
// entry page and FILE sealed as "big.bin", as a lab download would leave them.
#include <cstdio>

#include "modules/duzivev_labs/store.hpp"
#include "support/crypto.hpp"
#include "support/fs.hpp"

using namespace tamsket;
using namespace tamsket::duzivev_labs;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_install_lab DATA_DIR FILE\n");
    return 2;
  }
  DuzivevLabs store(argv[1]);
  auto big = read_file(argv[2]);
  if (!big) return 1;
  const std::string page = "<!doctype html><title>bench lab</title><p>lab</p>\n";
  if (!create_dirs(store.labs_root())) return 1;
  const auto staging = store.labs_root() / "1.staging-bench";
  if (!create_dirs(staging)) return 1;
  LabIndex index{1, "bench", "index.html", "u", "d", {}};
  for (const auto& [name, plain] : {std::pair<std::string, const std::string*>{"index.html", &page},
                                    std::pair<std::string, const std::string*>{"big.bin", &*big}}) {
    auto blob = store.seal(file_aad(1, name), *plain);
    if (!blob || !atomic_write(staging / blob_name(name), *blob)) return 1;
    index.files[name] = StoredFile{blob_name(name), plain->size(), md5_hex(*plain), std::nullopt, std::nullopt};
  }
  if (auto r = store.install(staging, std::move(index)); !r) {
    std::fprintf(stderr, "install failed: %s\n", r.error().message.c_str());
    return 1;
  }
  return 0;
}
