// Opening sealed blobs: a blob opens only as it was sealed, under the associated data it was
// sealed with; any other bytes or associated data give an error, never plaintext.
//
// Input: one mode byte, then
//   even: changes to a fixed sealed file and index: bytes XORed over the blob from its start,
//         any beyond its end appended, and with bit 1 of the mode byte the result cut to the
//         length of the changes; the changed blob is opened;
//   odd:  a plaintext, sealed, opened, then opened again with one byte changed (position and
//         bits from the input) in the blob or the associated data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "modules/duzivev_labs/sealing.hpp"

namespace {

using namespace tamsket::duzivev_labs;

const LabCipher& cipher() {
  static const LabCipher c(std::string("0123456789abcdef0123456789abcdef"));
  return c;
}

struct Sealed {
  std::string aad, plain, blob;
};

const Sealed& fixed_file() {
  static const Sealed s = [] {
    Sealed x{file_aad(7, "index.html"), "<h1>entry</h1>", {}};
    x.blob = *cipher().seal(x.aad, x.plain);
    return x;
  }();
  return s;
}

const Sealed& fixed_index() {
  static const Sealed s = [] {
    Sealed x{index_aad(7), R"({"lab_id":7})", {}};
    x.blob = *cipher().seal(x.aad, x.plain);
    return x;
  }();
  return s;
}

void open_changed(std::string_view changes, bool cut) {
  for (const Sealed* s : {&fixed_file(), &fixed_index()}) {
    std::string blob = s->blob;
    for (std::size_t i = 0; i < changes.size(); ++i) {
      if (i < blob.size())
        blob[i] ^= changes[i];
      else
        blob.push_back(changes[i]);
    }
    if (cut) blob.resize(changes.size());
    auto opened = cipher().open(s->aad, blob);
    if (!opened) {
      FUZZ_CHECK(!opened.error().message.empty(), "refusal without a text");
      continue;
    }
    FUZZ_CHECK(blob == s->blob, "a modified blob opened ({} bytes)", blob.size());
    FUZZ_CHECK(*opened == s->plain, "the sealed blob opened to other plaintext");
    // The same bytes never open for another lab or path.
    FUZZ_CHECK(!cipher().open(file_aad(8, "index.html"), blob), "opened under another lab");
    FUZZ_CHECK(!cipher().open(file_aad(7, "index.htm"), blob), "opened under another path");
  }
}

void seal_and_tamper(std::string_view input) {
  // The last two bytes choose what to change; the rest is the plaintext.
  std::uint8_t where = 0, bits = 1;
  if (input.size() >= 2) {
    where = static_cast<std::uint8_t>(input[input.size() - 2]);
    bits = static_cast<std::uint8_t>(input[input.size() - 1]);
    input.remove_suffix(2);
  }
  if (bits == 0) bits = 0x80;
  const std::string aad = file_aad(7, input.substr(0, 16));
  auto blob = cipher().seal(aad, input);
  FUZZ_CHECK(blob.has_value(), "sealing failed: {}", blob ? "" : blob.error().message);
  FUZZ_CHECK(blob->size() == input.size() + kSealOverhead, "sealed size {} for {} bytes", blob->size(), input.size());
  auto opened = cipher().open(aad, *blob);
  FUZZ_CHECK(opened && *opened == input, "a sealed blob does not open to its plaintext");

  std::string changed_blob = *blob;
  changed_blob[where % changed_blob.size()] ^= static_cast<char>(bits);
  FUZZ_CHECK(!cipher().open(aad, changed_blob), "blob with byte {} changed opened", where % changed_blob.size());

  std::string changed_aad = aad;
  changed_aad[where % changed_aad.size()] ^= static_cast<char>(bits);
  FUZZ_CHECK(!cipher().open(changed_aad, *blob), "blob opened under changed associated data");

  // Cut short or lengthened, it never opens either.
  FUZZ_CHECK(!cipher().open(aad, std::string_view(*blob).substr(0, blob->size() - 1 - where % blob->size())),
             "truncated blob opened");
  FUZZ_CHECK(!cipher().open(aad, *blob + static_cast<char>(bits)), "lengthened blob opened");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0)
    open_changed(rest, data[0] & 2);
  else
    seal_and_tamper(rest);
  return 0;
}
