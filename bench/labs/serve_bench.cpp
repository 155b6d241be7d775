// Serving sealed lab files of 1 KiB, 64 KiB and 10 MiB against decrypting the same blobs with
// OpenSSL directly (goal: at most 1.3), and against reading each blob from its file before that
// decryption, the floor of serving from disk. The sides take turns in short rounds; prints the
// medians of the rounds' mean times and the ratios per size.
#include <chrono>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/bench_util.hpp"
#include "modules/duzivev_labs/store.hpp"
#include "support/crypto.hpp"
#include "support/fs.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tamsket;
using namespace tamsket::duzivev_labs;

// One file size to measure. Small files get more calls per round, so that a round is long enough
// to time: 2000 calls move about 2 MB, 300 calls about 20 MB and 3 calls about 31 MB.
struct Size {
  const char* label;
  std::string name;
  std::size_t bytes;
  int per_round;  // calls per side and round
};
const Size kSizes[] = {
    {"1 KiB", "small.bin", 1u << 10, 2000},
    {"64 KiB", "medium.bin", 64u << 10, 300},
    {"10 MiB", "big.bin", 10u << 20, 3},
};
constexpr int kRounds = 15;

// Builds lab 1 as the store expects it, with sealed files in a staging folder that is then
// installed. It also keeps the sealed blobs and the key in memory, so the reference decrypts
// exactly the bytes the store serves.
struct Fixture {
  fs::path dir;
  std::unique_ptr<DuzivevLabs> store;
  std::string key;
  std::map<std::string, std::string> blobs;

  Fixture() {
    std::string tmpl = (fs::temp_directory_path() / "tamsket-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    store = std::make_unique<DuzivevLabs>(dir);
    (void)create_dirs(store->labs_root());
    auto staging = store->labs_root() / "1.staging-bench";
    (void)create_dirs(staging);
    LabIndex index{1, "bench", "big.bin", "u", "d", {}};
    for (const auto& size : kSizes) {
      std::string plain = *random_bytes(size.bytes);
      // The lab number and the file name go in as additional authenticated data; decrypt() must
      // pass the same pair or the tag check fails.
      std::string blob = *store->seal(file_aad(1, size.name), plain);
      (void)atomic_write(staging / blob_name(size.name), blob);
      index.files[size.name] =
          StoredFile{blob_name(size.name), size.bytes, md5_hex(plain), std::nullopt, std::nullopt};
      // Moved only after the file has been written, since blob is empty or unspecified from here
      // on.
      blobs[size.name] = std::move(blob);
    }
    if (!store->install(staging, std::move(index))) std::abort();
    // Goes to OpenSSL as raw bytes, so the file has to hold the 32 bytes of an AES-256 key.
    key = *read_file(dir / ".duzivev_labs.key");
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Only the whole batch is timed, so reading the clock adds next to nothing to a call. The indirect
// call through std::function costs the same on every side.
double mean_ms(int calls, const std::function<void()>& fn) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / calls;
}

void serve(Fixture& f, const Size& size) {
  auto r = f.store->serve("GET", "/1/" + size.name);
  // A failed or short answer ends the program, so that a quick error cannot pass for a fast serve.
  if (r.status != 200 || r.body.size() != size.bytes) {
    fmt::print(stderr, "serving {} failed: {}\n", size.name, r.status);
    std::exit(1);
  }
}

// The reference: one EVP AES-256-GCM decryption of the blob already in memory.
void decrypt(Fixture& f, const Size& size, std::string& out, const std::string& blob) {
  const auto aad = file_aad(1, size.name);
  const auto* in = reinterpret_cast<const unsigned char*>(blob.data());
  // A blob is a 12-byte nonce, the ciphertext and a 16-byte tag, 28 bytes more than the plain
  // file: 1 KiB is stored as 1052 bytes.
  const std::size_t body = blob.size() - 28;
  // The caller's buffer is reused, so after the first call of a size this allocates nothing.
  out.resize(body);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, fin = 0;
  // No nonce length is set because 12 bytes is the default for GCM.
  EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(f.key.data()), in);
  // A null output marks this input as additional data, which has to go in before any ciphertext.
  EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()), static_cast<int>(aad.size()));
  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, in + 12, static_cast<int>(body));
  // The expected tag must be set before the final call, which returns 1 only when it matches the
  // data, the additional data and the key.
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char*>(in + 12 + body));
  if (EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &fin) != 1) {
    fmt::print(stderr, "decrypting {} failed\n", size.name);
    std::exit(1);
  }
  EVP_CIPHER_CTX_free(ctx);
}

// The blob read whole from its file by the fewest calls (open, fstat, read, close), then decrypted.
void read_and_decrypt(Fixture& f, const Size& size, const fs::path& path, std::string& blob, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    fmt::print(stderr, "opening {} failed: {}\n", path.string(), std::strerror(errno));
    std::exit(1);
  }
  blob.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  // A read may return less than asked, so it repeats until the blob is full; an early end or an
  // error is caught by the size check after closing.
  while (got < blob.size()) {
    const ssize_t n = ::read(fd, blob.data() + got, blob.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != blob.size()) {
    fmt::print(stderr, "reading {} failed\n", path.string());
    std::exit(1);
  }
  decrypt(f, size, out, blob);
}

}  // namespace

int main() {
  Fixture f;
  // Shared by all rounds, so the buffers keep their memory and the references do not pay for
  // allocation each time.
  std::string out, blob;
  for (const auto& size : kSizes) {
    std::vector<double> served, decrypted, read;
    const auto path = f.store->lab_dir(1) / blob_name(size.name);
    // Runs 16 rounds and throws away round 0, which leaves 15 per side.
    for (int round = 0; round <= kRounds; ++round) {
      double s = mean_ms(size.per_round, [&] { serve(f, size); });
      double d = mean_ms(size.per_round, [&] { decrypt(f, size, out, f.blobs[size.name]); });
      double r = mean_ms(size.per_round, [&] { read_and_decrypt(f, size, path, blob, out); });
      if (round == 0) continue;  // warm-up
      served.push_back(s);
      decrypted.push_back(d);
      read.push_back(r);
    }
    // With 15 rounds the median is the eighth smallest mean, so a few disturbed rounds do not move
    // it much.
    const double sm = bench::percentile(served, 0.5), dm = bench::percentile(decrypted, 0.5),
                 rm = bench::percentile(read, 0.5);
    // Both ratios divide the serving time by a reference: 0.0013 ms against 0.0010 ms prints as
    // 1.30x, just within the goal. The second ratio has no goal.
    fmt::print("lab file of {}: served {:.4f} ms, OpenSSL decryption {:.4f} ms, ratio {:.2f}x (goal <= 1.30x; "
               "medians of {} rounds); read from its file and decrypted {:.4f} ms, ratio {:.2f}x\n",
               size.label, sm, dm, sm / dm, kRounds, rm, sm / rm);
  }
  return 0;
}
