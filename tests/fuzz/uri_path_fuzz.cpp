// The request-path step of the app's schemes fed arbitrary URIs: the path never reaches into
// the query or the fragment, it is exactly what follows the authority, and for every address
// the URL parser accepts it is the parser's own path. The parser's serialisation reads back
// to itself and holds no control or non-ASCII byte.
//
// Input: the bytes after "ovxlab://localhost" (the form the web view sends); the same bytes are
// also taken whole, as a URI of any scheme.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "support/url.hpp"

namespace {

using namespace tamsket;

// What the step must give for "ovxlab://localhost" + tail: the authority runs on to the first
// '/', '?' or '#', the path from there to the first '?' or '#'.
std::string expected_lab_path(std::string_view tail) {
  auto start = tail.find_first_of("/?#");
  if (start == std::string_view::npos) return "/";
  auto path = tail.substr(start);
  path = path.substr(0, path.find_first_of("?#"));
  return path.empty() ? "/" : std::string(path);
}

void check_step(std::string_view uri) {
  const std::string path = raw_uri_path(uri);
  FUZZ_CHECK(!path.empty(), "empty path for {:?}", uri);
  FUZZ_CHECK(path.find_first_of("?#") == std::string::npos, "{:?} gave {:?}, past the query or fragment", uri, path);
  const auto cut = uri.substr(0, uri.find_first_of("?#"));
  FUZZ_CHECK(path == "/" || cut.find(path) != std::string_view::npos, "{:?} gave {:?}, which it does not hold", uri, path);
}

void check_parser(std::string_view input) {
  const auto url = parse_url(input);
  if (!url) return;
  const std::string href = url->href();
  for (unsigned char c : href)
    FUZZ_CHECK(c >= 0x20 && c < 0x7F, "{:?} serialised with byte {:#04x}: {:?}", input, c, href);
  const auto again = parse_url(href);
  FUZZ_CHECK(again.has_value(), "{:?} serialised to {:?}, which does not parse", input, href);
  FUZZ_CHECK(again->href() == href, "{:?}: {:?} then {:?}", input, href, again->href());
  if (url->host || url->opaque_path) {
    const std::string pathname = url->pathname();
    FUZZ_CHECK(raw_uri_path(href) == (pathname.empty() ? "/" : pathname), "{:?}: step {:?}, parser {:?}", href,
               raw_uri_path(href), pathname);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view tail(reinterpret_cast<const char*>(data), size);
  const std::string uri = "ovxlab://localhost" + std::string(tail);
  check_step(uri);
  const std::string path = raw_uri_path(uri);
  FUZZ_CHECK(path == expected_lab_path(tail), "{:?} gave {:?}, not {:?}", uri, path, expected_lab_path(tail));
  check_step(tail);
  check_parser(uri);
  check_parser(tail);
  return 0;
}
