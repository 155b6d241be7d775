// Lab file serving fed arbitrary methods and raw paths: a file is served only from the lab the
// path names and only under the path its one percent-decoding gives, and every file that such
// a path names is served. Other labs' files, files beside the labs and names that decode to
// another file's name after a second decoding are never what comes back.
//
// Input: the method, one space, then the raw (still percent-encoded) path. A second part
// after a line break is also checked as text for percent_decode on its own.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "modules/duzivev_labs/lab_fixture.hpp"
#include "modules/duzivev_labs/store.hpp"
#include "support/text.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace tamsket;
using namespace tamsket::duzivev_labs;

// Each file's content names its lab and path, so a wrong file cannot pass for the right one.
const std::map<std::int64_t, std::vector<std::string>> kLabs = {
    {7, {"index.html", "a.js", "a/b.js", "docs/index.html", "css/site main.css", "x%41.txt", "xA.txt",
         "%2e%2e/up.txt", "\xc3\xbc.txt", "data.bin"}},
    {8, {"index.html", "secret.txt"}},
};

std::string content_of(std::int64_t lab, const std::string& path) { return fmt::format("lab {} file {}", lab, path); }

struct World {
  testing::TempDir data;
  DuzivevLabs store{data.path()};
  World() {
    for (const auto& [lab, paths] : kLabs) {
      std::map<std::string, testing::LabFile> files;
      for (const auto& p : paths) files[p] = {content_of(lab, p)};
      auto installed = testing::put_lab(store, lab, files);
      FUZZ_CHECK(installed.has_value(), "lab {} not installed: {}", lab, installed ? "" : installed.error().message);
    }
    // Beside the labs, sealed as if it were a file of lab 7.
    auto blob = store.seal(file_aad(7, "outside.txt"), "outside");
    (void)atomic_write(data.path() / "outside.txt", *blob);
    (void)atomic_write(store.labs_root() / blob_name("outside.txt"), *blob);
  }
};

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(c | 0x20);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string decode_once(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::optional<std::int64_t> lab_number(std::string_view t) {
  if (!t.empty() && t.front() == '+') {
    t.remove_prefix(1);
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) return std::nullopt;
  }
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  if (t.front() == '-' && t.size() == 1) return std::nullopt;
  return v;
}

// Which file the request names, if any: (lab, path inside the lab).
std::optional<std::pair<std::int64_t, std::string>> named_file(std::string_view raw) {
  const std::string decoded = decode_once(raw);
  if (!is_valid_utf8(decoded)) return std::nullopt;
  std::string_view rest = decoded;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  const auto slash = rest.find('/');
  auto lab = lab_number(rest.substr(0, slash));
  if (!lab || *lab <= 0 || !kLabs.contains(*lab)) return std::nullopt;
  std::string file = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash + 1));
  if (file.empty())
    file = "index.html";
  else if (file.back() == '/')
    file += "index.html";
  const auto& paths = kLabs.at(*lab);
  if (std::find(paths.begin(), paths.end(), file) == paths.end()) return std::nullopt;
  return std::pair{*lab, file};
}

void check_decoding(std::string_view text) {
  // Encoding every byte and decoding once gives the bytes back, '%' included.
  std::string encoded;
  for (unsigned char c : text) encoded += c & 1 ? fmt::format("%{:02X}", c) : fmt::format("%{:02x}", c);
  FUZZ_CHECK(percent_decode(encoded) == text, "decoding of {:?} is not its text", encoded);
  FUZZ_CHECK(percent_decode(text) == decode_once(text), "{:?} decoded to {:?}", text, percent_decode(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (auto line = input.find('\n'); line != std::string_view::npos) {
    check_decoding(input.substr(line + 1));
    input = input.substr(0, line);
  }
  const auto space = input.find(' ');
  if (space == std::string_view::npos) return 0;
  const std::string_view method = input.substr(0, space), path = input.substr(space + 1);

  const LabResponse r = world.store.serve(method, path);
  const bool method_ok = method == "GET" || method == "HEAD";
  const auto named = method_ok ? named_file(path) : std::nullopt;
  if (!method_ok) FUZZ_CHECK(r.status == 405, "method {:?} answered {}", method, r.status);
  if (named) {
    FUZZ_CHECK(r.status == 200, "{:?} names lab {} file {:?} but got {}", path, named->first, named->second, r.status);
    const std::string expected = method == "GET" ? content_of(named->first, named->second) : "";
    FUZZ_CHECK(r.body == expected, "{:?} served {:?} in place of lab {} file {:?}", path, r.body, named->first,
               named->second);
  } else {
    FUZZ_CHECK(r.status != 200, "{:?} names no file of a lab but was served {:?}", path, r.body);
    FUZZ_CHECK(r.body.empty(), "a refusal ({}) with a body", r.status);
  }
  return 0;
}
