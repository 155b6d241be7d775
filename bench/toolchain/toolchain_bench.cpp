// Toolchain archives: a 200 MiB download from a loopback server through the downloader
// (digest check included) against `curl -o` + `sha256sum` of the same file, and extraction
// of a generated 200 MiB tree packed as tar.gz, tar.xz and ZIP against `bsdtar -xf`.
// The downloader fsyncs the archive before hashing it; the second curl reference does the
// same (`sync FILE`) so that the ratio shows the price of that step separately.
#include <memory>

#include "common/bench_util.hpp"
#include "harness/headless_app.hpp"
#include "modules/bundled_compilers/bundled_compilers.hpp"
#include "support/crypto.hpp"
#include "support/fs.hpp"

namespace {

using namespace tamsket;
using namespace tamsket::bench;

constexpr std::size_t MiB = 1u << 20;
constexpr std::size_t kDownloadSize = 200 * MiB;

// A toolchain-like tree of about 200 MiB: 100 incompressible 1 MiB files (binaries, packed
// libraries) and 3,200 text files of 32 KiB that compress about four to one, in nested folders.
void make_tree(const fs::path& root) {
  std::string blob(MiB, '\0');
  for (int i = 0; i < 100; ++i) {
    fill_noise(blob, 7u + static_cast<std::uint32_t>(i));
    (void)create_dir_all(root / "pkg/lib" / std::to_string(i % 10));
    (void)atomic_write(root / "pkg/lib" / std::to_string(i % 10) / fmt::format("lib{}.so", i), blob);
  }
  static constexpr std::string_view words[] = {"int ", "return ", "static ", "const ", "void ", "struct ",
                                               "if (", ") {\n", "}\n", "x", "y", "count", "value", "; ",
                                               "= ", "+ ", "#include <", ">\n", "template ", "namespace "};
  std::uint32_t x = 12345;
  for (int i = 0; i < 3200; ++i) {
    std::string text;
    text.reserve(32 * 1024 + 16);
    while (text.size() < 32 * 1024) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      text += words[x % std::size(words)];
      if (x % 7 == 0) text += std::to_string(x % 1000);
    }
    text.resize(32 * 1024);
    const fs::path folder = root / "pkg/include" / std::to_string(i % 40) / std::to_string(i % 7);
    (void)create_dir_all(folder);
    (void)atomic_write(folder / fmt::format("h{}.h", i), text);
  }
  (void)create_dir_all(root / "pkg/bin");
  sh(fmt::format("printf '#!/bin/sh\\necho bench\\n' > {0} && chmod 755 {0}", quoted(root / "pkg/bin/node")));
}

struct Fixture {
  BenchDir dir;
  std::unique_ptr<FileServer> server;
  std::unique_ptr<HeadlessApp> app;
  std::shared_ptr<ToolchainSettings> settings = std::make_shared<ToolchainSettings>(ToolchainSettings::defaults());
  std::string download_digest;
  fs::path tar_gz, tar_xz, zip;

  Fixture() {
    const fs::path www = dir.path / "www";
    (void)create_dir_all(www);
    std::string bytes(kDownloadSize, '\0');
    fill_noise(bytes, 99);
    download_digest = sha256_hex(bytes);
    (void)atomic_write(www / "toolchain.tar.gz", bytes);
    server = std::make_unique<FileServer>(www);
    app = std::make_unique<HeadlessApp>(dir.path / "data", dir.path / "config");

    const fs::path tree = dir.path / "tree";
    make_tree(tree);
    tar_gz = dir.path / "tree.tar.gz";
    tar_xz = dir.path / "tree.tar.xz";
    zip = dir.path / "tree.zip";
    sh(fmt::format("bsdtar -czf {} -C {} pkg", quoted(tar_gz), quoted(tree)));
    sh(fmt::format("bsdtar -cJf {} --options xz:compression-level=1,xz:threads=3 -C {} pkg", quoted(tar_xz),
                   quoted(tree)));
    sh(fmt::format("bsdtar --format zip -cf {} -C {} pkg", quoted(zip), quoted(tree)));
    fs::remove_all(tree);
    fmt::print("archives of 200 MiB of files: tar.gz {} MiB, tar.xz {} MiB, zip {} MiB\n",
               fs::file_size(tar_gz) / MiB, fs::file_size(tar_xz) / MiB, fs::file_size(zip) / MiB);
  }

  BundledCompilers bc() { return *BundledCompilers::create(*app, settings); }
  std::string url() const { return server->base_url() + "/toolchain.tar.gz"; }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

void BM_Download(benchmark::State& state) {
  auto& f = fixture();
  auto bc = f.bc();
  const CompilerInfo info{"bench", f.url(), "node", kDownloadSize, ArchiveFormat::TarGz, f.download_digest};
  const fs::path archive = bc.archive_path("bench", ArchiveFormat::TarGz);
  for (auto _ : state) {
    state.PauseTiming();
    remove_quietly(archive);
    state.ResumeTiming();
    if (auto r = bc.download_file(info, archive); !r) state.SkipWithError(r.error().message.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDownloadSize));
}

void curl_reference(benchmark::State& state, bool with_sync) {
  auto& f = fixture();
  const fs::path out = f.dir.path / "curl-out";
  const std::string cmd = fmt::format("curl -s -f -o {0} {1} && {2}sha256sum {0} > /dev/null", quoted(out), f.url(),
                                      with_sync ? fmt::format("sync {} && ", quoted(out)) : "");
  for (auto _ : state) {
    state.PauseTiming();
    remove_quietly(out);
    state.ResumeTiming();
    sh(cmd);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDownloadSize));
}
void BM_CurlSha256(benchmark::State& s) { curl_reference(s, false); }
void BM_CurlSyncSha256(benchmark::State& s) { curl_reference(s, true); }

void extract(benchmark::State& state, const fs::path& archive, ArchiveFormat format) {
  auto& f = fixture();
  auto bc = f.bc();
  const CompilerInfo info{"bench", "", "node", 0, format, ""};
  for (auto _ : state) {
    state.PauseTiming();
    remove_quietly(bc.compilers_dir() / "bench");
    state.ResumeTiming();
    if (auto r = bc.extract_archive(archive, "bench", info); !r) state.SkipWithError(r.error().message.c_str());
  }
  remove_quietly(bc.compilers_dir() / "bench");  // after the loop: not timed
}

void bsdtar(benchmark::State& state, const fs::path& archive) {
  auto& f = fixture();
  const fs::path out = f.dir.path / "bsdtar-out";
  for (auto _ : state) {
    state.PauseTiming();
    remove_quietly(out);
    fs::create_directories(out);
    state.ResumeTiming();
    sh(fmt::format("bsdtar -xf {} -C {}", quoted(archive), quoted(out)));
  }
  remove_quietly(out);  // after the loop: not timed
}

void BM_ExtractTarGz(benchmark::State& s) { extract(s, fixture().tar_gz, ArchiveFormat::TarGz); }
void BM_BsdtarTarGz(benchmark::State& s) { bsdtar(s, fixture().tar_gz); }
void BM_ExtractTarXz(benchmark::State& s) { extract(s, fixture().tar_xz, ArchiveFormat::TarXz); }
void BM_BsdtarTarXz(benchmark::State& s) { bsdtar(s, fixture().tar_xz); }
void BM_ExtractZip(benchmark::State& s) { extract(s, fixture().zip, ArchiveFormat::Zip); }
void BM_BsdtarZip(benchmark::State& s) { bsdtar(s, fixture().zip); }

BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CurlSha256)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CurlSyncSha256)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ExtractTarGz)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BsdtarTarGz)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExtractTarXz)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BsdtarTarXz)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExtractZip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BsdtarZip)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return run_with_ratios(argc, argv,
                         {{"BM_Download", "BM_CurlSha256", "download / curl -o + sha256sum", 1.2},
                          {"BM_Download", "BM_CurlSyncSha256", "download / curl -o + sync + sha256sum", 1.2},
                          {"BM_ExtractTarGz", "BM_BsdtarTarGz", "tar.gz extraction / bsdtar -xf", 1.2},
                          {"BM_ExtractTarXz", "BM_BsdtarTarXz", "tar.xz extraction / bsdtar -xf", 1.2},
                          {"BM_ExtractZip", "BM_BsdtarZip", "zip extraction / bsdtar -xf", 1.2}});
}
