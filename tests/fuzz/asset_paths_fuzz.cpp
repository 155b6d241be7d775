// Asset serving fed arbitrary paths and ranges.
// - Embedded pages: the file served is the first of path, path + ".html", path + "/index.html"
//   and "index.html" that the store holds, after one percent-decoding; pages keep no nonce
//   placeholder; a range answer is the part of the file its Content-Range names.
// - The asset protocol: only files inside the asset scope are read, whatever ".." or links
//   the path holds.
//
// Input: the Range header value (empty: none), a line break, then the raw path; for the
// asset protocol the path is taken below the data folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "context/asset_server.hpp"
#include "context/memory_store.hpp"
#include "fuzz_check.hpp"
#include "support/fs.hpp"
#include "support/text.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace tamsket;

// The layout of the site fixture.
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"/index.html", "<html><script nonce=\"__TAMSKET_SCRIPT_NONCE__\">1</script></html>"},
    {"/404.html", "<p>404</p>"},
    {"/frame.html", "<style nonce=\"__TAMSKET_STYLE_NONCE__\"></style>"},
    {"/app/index.html", "<p>app</p>"},
    {"/app.css", "p{}"},
    {"/docs/course plan.pdf", "%PDF-1.4 plan"},
    {"/_next/static/chunks/main.js", "console.log(1)"},
    {"/media/\xc3\xbc.png", "\x89PNG"},
};

// Text starting with "inside" marks files that may be served, "outside" those that may not. The
// store is made from memory, so memory must stay declared before it.
struct World {
  testing::MemoryStore memory{kFiles};
  AssetStore store = memory.store();
  testing::TempDir data;
  World() {
    (void)create_dirs(data / "27012022/u/t");
    (void)create_dirs(data / "cache/school-logos/u");
    (void)atomic_write(data / "27012022/u/t/img.jpg", "inside image");
    (void)atomic_write(data / "cache/school-logos/u/school_logo.png", "inside logo");
    (void)atomic_write(data / "secret.txt", "outside");
    (void)atomic_write(data / "27012022/.hidden", "outside");
    // Both links start below 27012022 but lead out of it: link.txt to secret.txt, and up to the
    // data folder, so u/up/secret.txt reaches the same file. The error code lets setup go on where
    // links cannot be made.
    std::error_code ec;
    std::filesystem::create_symlink(data / "secret.txt", data / "27012022/u/link.txt", ec);
    std::filesystem::create_directory_symlink(data.path(), data / "27012022/u/up", ec);
  }
};

// Reads the expected bytes from the fixture table, not from the store, so a wrong lookup in the
// store cannot hide itself.
std::optional<std::string> stored(const World& w, const std::string& key) {
  for (const auto& [k, v] : kFiles)
    if (k == key) return v;
  (void)w;
  return std::nullopt;
}

void check_range(const SchemeResponse& r, const std::string& whole, bool ranged) {
  if (r.status == 206) {
    FUZZ_CHECK(ranged, "206 without a range");
    auto cr = r.header("Content-Range");
    FUZZ_CHECK(cr.has_value(), "206 without Content-Range");
    unsigned long long first = 0, last = 0, total = 0;
    FUZZ_CHECK(std::sscanf(std::string(*cr).c_str(), "bytes %llu-%llu/%llu", &first, &last, &total) == 3,
               "Content-Range {:?}", *cr);
    // These bounds come first because the subtraction and substr below rely on them. The last
    // position is inclusive, hence the + 1: "bytes 0-1/3" of "p{}" gives 1 - 0 + 1 = 2 bytes,
    // "p{".
    FUZZ_CHECK(total == whole.size() && first <= last && last < total, "Content-Range {:?} for {} bytes", *cr,
               whole.size());
    FUZZ_CHECK(r.body == whole.substr(first, last - first + 1), "206 body is not the range {:?}", *cr);
  } else if (r.status == 416) {
    FUZZ_CHECK(ranged && r.body.empty(), "416 with a body or without a range");
  } else {
    // The whole file with a 200 is accepted even when a range was asked for.
    FUZZ_CHECK(r.status == 200 && r.body == whole, "status {} with body {:?}", r.status, r.body);
  }
}

void check_app(const World& w, const std::string& path, const std::optional<std::string>& range) {
  std::string_view p = path;
  // One trailing slash goes before decoding, so a final %2F is not dropped here.
  if (!p.empty() && p.back() == '/') p.remove_suffix(1);
  std::string decoded = lossy_utf8(percent_decode(p));
  if (decoded.empty())
    decoded = "index.html";
  else if (decoded.front() == '/')
    decoded.erase(0, 1);
  std::string expected;
  // The order decides which file wins. "/app/" has become "app" by now; "/app" and "/app.html" are
  // not in the table, so "/app/index.html" is expected.
  for (const std::string& key : {"/" + decoded, "/" + decoded + ".html", "/" + decoded + "/index.html"}) {
    if (stored(w, key)) {
      expected = key;
      break;
    }
  }
  // This fallback also guarantees that the key is in the table, which the dereference of stored()
  // below needs.
  if (expected.empty()) expected = "/index.html";

  AssetLookup found = lookup_asset(w.store, path);
  FUZZ_CHECK(found.index.has_value(), "{:?} found nothing, not even the index page", path);
  FUZZ_CHECK(w.store.key_at(*found.index) == expected, "{:?} served {:?} in place of {:?}", path,
             w.store.key_at(*found.index), expected);

  SchemeRequest request{"GET", "", path, range};
  SchemeResponse r = serve_app_asset(w.store, request, [] { return std::uint64_t{42}; });
  const std::string whole = *stored(w, expected);
  // Pages are rewritten when served, so their bytes are not compared with the fixture, and they
  // must answer 200 even to a range request.
  if (expected.ends_with(".html")) {
    FUZZ_CHECK(r.status == 200, "page {:?} answered {}", expected, r.status);
    FUZZ_CHECK(r.body.find("__TAMSKET_") == std::string::npos, "placeholder left in {:?}", expected);
  } else {
    check_range(r, whole, range.has_value());
  }
}

void check_local(const World& w, std::string_view below, const std::optional<std::string>& range) {
  // The text is appended as it is: no separator is added and ".." is not resolved, so
  // serve_local_asset sees the raw form.
  SchemeRequest request{"GET", "", w.data.path().string() + std::string(below), range};
  SchemeResponse r = serve_local_asset(request, w.data.path());
  if (r.status == 200 || r.status == 206) {
    // A range may return only part of a file, so the body is searched for in both allowed contents
    // joined: bytes 7-11 of img.jpg give "image". An empty body passes too.
    FUZZ_CHECK(r.body.find("outside") == std::string::npos && std::string("inside image inside logo").find(r.body) !=
                                                                    std::string::npos,
               "{:?} served {:?}", below, r.body);
  } else {
    FUZZ_CHECK(r.status == 403 || r.status == 404 || r.status == 416, "{:?} answered {}", below, r.status);
  }
}

}  // namespace

// The fixture is built on the first call and reused. Only the first line break splits the input,
// so later ones stay in the path; "bytes=0-1", a break and "/app.css" asks for two bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto line = input.find('\n');
  if (line == std::string_view::npos) return 0;
  std::optional<std::string> range;
  if (line > 0) range = std::string(input.substr(0, line));
  const std::string path(input.substr(line + 1));
  check_app(world, path, range);
  check_local(world, path, range);
  return 0;
}
