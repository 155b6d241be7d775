// Image naming from arbitrary addresses: the cache file name is one plain name inside the
// test folder, never holding '/' or NUL and never "", "." or "..", and is the safe key, '.'
// and the extension. The folder-name check lets through only names that stay one level down.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "fuzz_check.hpp"
#include "modules/online_tests/image_naming.hpp"

namespace {

using namespace tamsket::online_tests;

void check_name(std::string_view address, std::string_view default_extension) {
  const ImageName n = image_name(address, default_extension);
  const std::string& f = n.file_name;
  FUZZ_CHECK(!f.empty() && f != "." && f != "..", "{:?} named {:?}", address, f);
  FUZZ_CHECK(f.find('/') == std::string::npos && f.find('\0') == std::string::npos, "{:?} named {:?}", address, f);
  FUZZ_CHECK(f == n.safe_key + "." + n.extension, "{:?}: {:?} is not {:?} '.' {:?}", address, f, n.safe_key,
             n.extension);
  FUZZ_CHECK(safe_object_key(n.safe_key) == n.safe_key, "safe key {:?} is not stable", n.safe_key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  check_name(input, "jpg");
  check_name(input, "png");
  if (is_plain_folder_name(input)) {
    const std::filesystem::path root = "/data/27012022";
    const auto joined = (root / std::filesystem::path(input)).lexically_normal();
    FUZZ_CHECK(joined.parent_path() == root && joined.filename() == std::filesystem::path(input),
               "folder name {:?} leaves its parent", input);
  }
  return 0;
}
