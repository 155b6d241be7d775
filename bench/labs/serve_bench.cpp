// Serving a 10 MiB sealed lab file against decrypting the same blob with OpenSSL directly.
// Prints the ratio of the two means; the goal is at most 1.3.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <openssl/evp.h>

#include "modules/duzivev_labs/store.hpp"
#include "support/crypto.hpp"
#include "support/fs.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tamsket;
using namespace tamsket::duzivev_labs;

constexpr std::size_t kFileSize = 10u << 20;

struct Fixture {
  fs::path dir;
  std::unique_ptr<DuzivevLabs> store;
  std::string key;
  std::string blob;

  Fixture() {
    std::string tmpl = (fs::temp_directory_path() / "tamsket-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    store = std::make_unique<DuzivevLabs>(dir);
    std::string plain = *random_bytes(kFileSize);
    blob = *store->seal(file_aad(1, "big.bin"), plain);
    (void)create_dirs(store->labs_root());
    auto staging = store->labs_root() / "1.staging-bench";
    (void)create_dirs(staging);
    (void)atomic_write(staging / blob_name("big.bin"), blob);
    LabIndex index{1, "bench", "big.bin", "u", "d", {}};
    index.files["big.bin"] = StoredFile{blob_name("big.bin"), kFileSize, md5_hex(plain), std::nullopt, std::nullopt};
    if (!store->install(staging, std::move(index))) std::abort();
    key = *read_file(dir / ".duzivev_labs.key");
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ServeSealedFile(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto r = f.store->serve("GET", "/1/big.bin");
    if (r.status != 200 || r.body.size() != kFileSize) state.SkipWithError("serve failed");
    benchmark::DoNotOptimize(r.body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

// The reference: one EVP AES-256-GCM decryption of the blob already in memory.
void BM_OpenSslDecrypt(benchmark::State& state) {
  auto& f = fixture();
  const auto aad = file_aad(1, "big.bin");
  const auto* in = reinterpret_cast<const unsigned char*>(f.blob.data());
  const std::size_t body = f.blob.size() - 28;
  std::string out(body, '\0');
  for (auto _ : state) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, fin = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(f.key.data()), in);
    EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()), static_cast<int>(aad.size()));
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, in + 12, static_cast<int>(body));
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char*>(in + 12 + body));
    if (EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &fin) != 1)
      state.SkipWithError("decrypt failed");
    EVP_CIPHER_CTX_free(ctx);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_ServeSealedFile)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenSslDecrypt)->Unit(benchmark::kMillisecond)->MinTime(1.0);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto s = times_.find("BM_ServeSealedFile/min_time:1.000");
    auto o = times_.find("BM_OpenSslDecrypt/min_time:1.000");
    if (s != times_.end() && o != times_.end() && o->second > 0)
      fmt::print("serve / openssl decrypt: {:.2f}x (goal <= 1.30x)\n", s->second / o->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
