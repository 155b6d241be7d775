// Toolchain archives: a 200 MiB download from a loopback server through the downloader
// (digest check included) against `curl -o` + `sha256sum` of the same file, and extraction
// of a generated 200 MiB tree packed as tar.gz, tar.xz and ZIP against `bsdtar -xf`.
// The downloader fsyncs the archive before hashing it; the second curl reference does the
// same (`sync FILE`) so that the ratio shows the price of that step separately. Subject and
// reference alternate round by round, so that the machine's load falls on both alike; each
// figure is the median of its rounds.
#include <time.h>

#include <functional>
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
// The served file, the size given in the CompilerInfo and the MiB/s figure of the download report
// all come from this constant, so they stay in step when it changes.
constexpr std::size_t kDownloadSize = 200 * MiB;

// A toolchain-like tree of about 200 MiB: 100 incompressible 1 MiB files (binaries, packed
// libraries) and 3,200 text files of 32 KiB that compress about four to one, in nested folders.
void make_tree(const fs::path& root) {
  std::string blob(MiB, '\0');
  for (int i = 0; i < 100; ++i) {
    // The second argument changes with the file, from 7 to 106, so the same noise is not asked for
    // twice.
    fill_noise(blob, 7u + static_cast<std::uint32_t>(i));
    (void)create_dir_all(root / "pkg/lib" / std::to_string(i % 10));
    (void)atomic_write(root / "pkg/lib" / std::to_string(i % 10) / fmt::format("lib{}.so", i), blob);
  }
  static constexpr std::string_view words[] = {"int ", "return ", "static ", "const ", "void ", "struct ",
                                               "if (", ") {\n", "}\n", "x", "y", "count", "value", "; ",
                                               "= ", "+ ", "#include <", ">\n", "template ", "namespace "};
  // The fixed start value gives the same text on every run. It must not be zero, because the
  // shifts and XORs below would then yield zero for ever. The state carries over from one file to
  // the next, so the files do not all begin alike.
  std::uint32_t x = 12345;
  for (int i = 0; i < 3200; ++i) {
    std::string text;
    // The extra 16 bytes cover the overshoot of the last append. It starts at 32,767 characters at
    // the latest and adds at most a 10-character word and 3 digits, which makes 32,780 of the
    // 32,784 reserved.
    text.reserve(32 * 1024 + 16);
    while (text.size() < 32 * 1024) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      text += words[x % std::size(words)];
      if (x % 7 == 0) text += std::to_string(x % 1000);
    }
    // Cuts the overshoot, so that each file is exactly 32 KiB.
    text.resize(32 * 1024);
    // 40 and 7 share no factor, so the files spread over 280 folders of 11 or 12 files. File 285,
    // for example, goes to 5/5.
    const fs::path folder = root / "pkg/include" / std::to_string(i % 40) / std::to_string(i % 7);
    (void)create_dir_all(folder);
    (void)atomic_write(folder / fmt::format("h{}.h", i), text);
  }
  (void)create_dir_all(root / "pkg/bin");
  // The doubled backslash leaves \n for the shell's printf, which turns it into a line break.
  sh(fmt::format("printf '#!/bin/sh\\necho bench\\n' > {0} && chmod 755 {0}", quoted(root / "pkg/bin/node")));
}

// Builds everything the timed steps need before the first clock starts. The members depend on
// their order: dir comes first and is therefore destroyed last, after the server and the app that
// work inside it.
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
    // Taken from the bytes in memory, so the downloader's check compares against what was meant to
    // be served and not against a copy read back.
    download_digest = sha256_hex(bytes);
    (void)atomic_write(www / "toolchain.tar.gz", bytes);
    server = std::make_unique<FileServer>(www);
    app = std::make_unique<HeadlessApp>(dir.path / "data", dir.path / "config");

    const fs::path tree = dir.path / "tree";
    make_tree(tree);
    tar_gz = dir.path / "tree.tar.gz";
    tar_xz = dir.path / "tree.tar.xz";
    zip = dir.path / "tree.zip";
    // With -C the entries are stored as pkg/..., free of the path of the temporary folder.
    sh(fmt::format("bsdtar -czf {} -C {} pkg", quoted(tar_gz), quoted(tree)));
    // The lowest level but one and three threads keep the untimed packing short.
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

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

// The monotonic clock does not jump when the wall clock is set. 2 s and 500,000,000 ns give 2500.
double now_ms() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// One timed step, with its untimed preparation.
struct Step {
  std::string name;
  std::function<void()> prepare, run;
  std::vector<double> ms;
};

// Runs each step once per round, in list order, and appends one time per run. Three steps over 5
// rounds make 15 runs, and a second call on the same steps would add to their samples.
void alternate(std::vector<Step>& steps, int rounds) {
  for (int r = 0; r < rounds; ++r)
    for (auto& s : steps) {
      s.prepare();
      const double t0 = now_ms();
      s.run();
      s.ms.push_back(now_ms() - t0);
    }
}

// Needs at least one sample per step, since the smallest and largest are dereferenced. Zero bytes
// leaves the throughput out; otherwise it follows from the median, so 200 MiB in 500 ms prints as
// 400 MiB/s.
void report(const std::vector<Step>& steps, std::uint64_t bytes) {
  for (const auto& s : steps) {
    const double ms = percentile(s.ms, 0.5);
    fmt::print("  {:<36} median {:7.0f} ms  (min {:5.0f}, max {:5.0f}){}\n", s.name, ms,
               *std::min_element(s.ms.begin(), s.ms.end()), *std::max_element(s.ms.begin(), s.ms.end()),
               bytes ? fmt::format("  {:.0f} MiB/s", static_cast<double>(bytes) / MiB / (ms / 1000.0)) : "");
  }
}

// Above 1 the subject is slower than the reference. The goal is printed and not enforced, so the
// exit status does not depend on it.
void ratio(const std::string& label, const Step& subject, const Step& reference) {
  fmt::print("{}: {:.2f}x (goal <= 1.20x)\n", label, percentile(subject.ms, 0.5) / percentile(reference.ms, 0.5));
}

}  // namespace

int main() {
  Fixture f;
  auto bc = f.bc();

  // ---- download
  const CompilerInfo info{"bench", f.url(), "node", kDownloadSize, ArchiveFormat::TarGz, f.download_digest};
  const fs::path archive = bc.archive_path("bench", ArchiveFormat::TarGz);
  const fs::path curl_out = f.dir.path / "curl-out";
  // The && chain stops at the first command that fails, and -f makes curl fail on an HTTP error
  // instead of saving and hashing the error page.
  auto curl = [&](bool with_sync) {
    return fmt::format("curl -s -f -o {0} {1} && {2}sha256sum {0} > /dev/null", quoted(curl_out), f.url(),
                       with_sync ? fmt::format("sync {} && ", quoted(curl_out)) : "");
  };
  std::vector<Step> download = {
      {"downloader (fsync, SHA-256 check)", [&] { remove_quietly(archive); },
       [&] {
         // A failed download ends the benchmark, because its short time would otherwise pull the
         // median down.
         if (auto r = bc.download_file(info, archive); !r) {
           fmt::print(stderr, "download failed: {}\n", r.error().message);
           std::abort();
         }
       }, {}},
      {"curl -o + sha256sum", [&] { remove_quietly(curl_out); }, [&, cmd = curl(false)] { sh(cmd); }, {}},
      {"curl -o + sync + sha256sum", [&] { remove_quietly(curl_out); }, [&, cmd = curl(true)] { sh(cmd); }, {}},
  };
  alternate(download, 5);
  remove_quietly(archive);
  remove_quietly(curl_out);
  fmt::print("200 MiB download over loopback (5 rounds):\n");
  report(download, kDownloadSize);

  // ---- extraction
  const fs::path installed = bc.compilers_dir() / "bench";
  const fs::path bsdtar_out = f.dir.path / "bsdtar-out";
  std::vector<std::vector<Step>> extraction;
  for (auto [archive_file, format, name] : {std::tuple{f.tar_gz, ArchiveFormat::TarGz, "tar.gz"},
                                            std::tuple{f.tar_xz, ArchiveFormat::TarXz, "tar.xz"},
                                            std::tuple{f.zip, ArchiveFormat::Zip, "zip"}}) {
    const CompilerInfo row{"bench", "", "node", 0, format, ""};
    // The archive path and the row are captured by copy because the steps stay in the outer vector
    // after this iteration's variables are gone.
    extraction.push_back({
        {fmt::format("{} through our extraction", name), [&] { remove_quietly(installed); },
         [&, archive_file, row] {
           if (auto r = bc.extract_archive(archive_file, "bench", row); !r) {
             fmt::print(stderr, "extraction failed: {}\n", r.error().message);
             std::abort();
           }
         }, {}},
        {fmt::format("{} through bsdtar -xf", name),
         [&] {
           remove_quietly(bsdtar_out);
           // bsdtar's -C needs a folder that exists, so it is made here, outside the timed part.
           fs::create_directories(bsdtar_out);
         },
         [&, cmd = fmt::format("bsdtar -xf {} -C {}", quoted(archive_file), quoted(bsdtar_out))] { sh(cmd); }, {}},
    });
    alternate(extraction.back(), 5);
    remove_quietly(installed);
    remove_quietly(bsdtar_out);
  }
  fmt::print("extraction of 200 MiB of files, 3,300 entries (5 rounds):\n");
  for (const auto& steps : extraction) report(steps, 0);

  // The indexes follow the order of the download list: 0 is the downloader, 1 curl without the
  // sync and 2 curl with it.
  ratio("download / curl -o + sha256sum", download[0], download[1]);
  ratio("download / curl -o + sync + sha256sum", download[0], download[2]);
  // The format is the step's name up to its first space, so "tar.gz through our extraction" gives
  // "tar.gz". A format name with a space in it would be cut short.
  for (const auto& steps : extraction)
    ratio(steps[0].name.substr(0, steps[0].name.find(' ')) + " extraction / bsdtar -xf", steps[0], steps[1]);
  return 0;
}
