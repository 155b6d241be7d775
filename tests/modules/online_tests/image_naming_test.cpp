/*
 * Pins how an image address turns into a file name, as plain string work without a server or a
 * folder. The tables cover the stages: the path taken from the address, the split into stem and
 * extension, the replacement of characters unfit for a name, and the check on ids used as folder
 * names. Cached files are found again by these names, so a changed result would leave files
 * already on disk unmatched. The last test compares the URL paths with Node's parser and skips
 * itself where node is not installed.
 */
#include "modules/online_tests/image_naming.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/json.hpp"
#include "support/node_url.hpp"

namespace tamsket::online_tests {
namespace {

TEST(ImageNaming, FileNamesOfAddresses) {
  struct Case {
    const char* address;
    const char* key;
    const char* file_name;
  };
  // Host, query and fragment play no part, so the first two rows share a name. The extension is
  // taken from the key before its slashes are replaced: "x/.hidden" has none and gets ".jpg",
  // whereas "x_.hidden" would seem to have one. For text that is no URL the Base64 padding is
  // replaced too, so "=" ends up as "_".
  const std::vector<Case> cases = {
      {"https://cdn.example/tests/q1/photo%20one.png?x=1#f", "tests/q1/photo%20one.png", "tests_q1_photo_20one.png"},
      {"https://other.example/tests/q1/photo%20one.png", "tests/q1/photo%20one.png", "tests_q1_photo_20one.png"},
      {"https://h.example/\xc3\xadmg/\xc3\xa7.png", "%C3%ADmg/%C3%A7.png", "_C3_ADmg__C3_A7.png"},
      {"https://h.example", "", ".jpg"},
      {"https://h.example?q=1", "", ".jpg"},
      {"https://h.example/img/abc", "img/abc", "img_abc.jpg"},
      {"https://h.example/a.tar.gz", "a.tar.gz", "a.tar.gz"},
      {"https://h.example/a/b.", "a/b.", "a_b."},
      {"https://h.example/dir/", "dir/", "dir.jpg"},
      {"https://h.example/x/.hidden", "x/.hidden", "x_.hidden.jpg"},
      {"https://h.example/a/../b/./c.png", "b/c.png", "b_c.png"},
      {"https://h.example/a/%2e%2E/c.png", "c.png", "c.png"},
      {"https://h.example/a\\b.png", "a/b.png", "a_b.png"},
      {"https://h.example//double//slash.png", "double//slash.png", "double__slash.png"},
      {"HTTPS://H.EXAMPLE/X.PNG", "X.PNG", "X.PNG"},
      {"https://h.example/q%2Fr.png", "q%2Fr.png", "q_2Fr.png"},
      {"https://h.example/a b{c}.png", "a%20b%7Bc%7D.png", "a_20b_7Bc_7D.png"},
      {"  https://h.example/t\tab.png\n ", "tab.png", "tab.png"},
      {"http://user:pw@[::1]:8080/x.png", "x.png", "x.png"},
      {"http://127.0.0.1:9/x.png", "x.png", "x.png"},
      {"mailto:a@b.c", "a@b.c", "a_b.c"},
      {"data:image/png;base64,AAAA", "image/png;base64,AAAA", "image_png_base64_AAAA.jpg"},
      {"file:///home/u/pic.webp", "home/u/pic.webp", "home_u_pic.webp"},
      // Not absolute URLs: named after the Base64 of the text.
      {"not a url", "bm90IGEgdXJs", "bm90IGEgdXJs.jpg"},
      {"/uploads/a.png", "L3VwbG9hZHMvYS5wbmc=", "L3VwbG9hZHMvYS5wbmc_.jpg"},
      {"http://h.example:99999/x.png", "aHR0cDovL2guZXhhbXBsZTo5OTk5OS94LnBuZw==", "aHR0cDovL2guZXhhbXBsZTo5OTk5OS94LnBuZw__.jpg"},
      {"http://1.2.3.999/x", "aHR0cDovLzEuMi4zLjk5OS94", "aHR0cDovLzEuMi4zLjk5OS94.jpg"},
      {"http:///", "aHR0cDovLy8=", "aHR0cDovLy8_.jpg"},
  };
  for (const auto& c : cases) {
    // Names the address in any failure message, since all rows share the same checks.
    SCOPED_TRACE(c.address);
    const auto n = image_name(c.address);
    EXPECT_EQ(n.key, c.key);
    EXPECT_EQ(n.file_name, c.file_name);
    // A slash left in the name would make it point into a subfolder.
    EXPECT_EQ(n.file_name.find('/'), std::string::npos);
  }
  // The logo's default extension.
  EXPECT_EQ(image_name("https://h.example/logo", "png").file_name, "logo.png");
  // The second argument is only a fallback; an extension in the address wins over it.
  EXPECT_EQ(image_name("https://h.example/logo.svg", "png").extension, "svg");
}

// Keeps "no extension" apart from an empty one: "abc." has the empty extension, ".hidden" has
// none.
TEST(ImageNaming, ExtensionAndStemOfPaths) {
  struct Case {
    const char* path;
    std::optional<std::string> extension;
    const char* stem;
  };
  // Trailing slashes and a final "/." are ignored, and only the last dot of the last part splits,
  // so "a.tar.gz" gives "gz" and "a.tar". A leading dot does not split, but in "..png" the second
  // one does, leaving "." as the stem.
  const std::vector<Case> cases = {
      {"a/b.png", "png", "a/b"},     {"a/b.png/", "png", "a/b"},   {"a/b.png//", "png", "a/b"},
      {"a/b.png/.", "png", "a/b"},   {"a.tar.gz", "gz", "a.tar"},  {"abc.", "", "abc"},
      {".hidden", std::nullopt, ".hidden"}, {"..png", "png", "."}, {"img/abc", std::nullopt, "img/abc"},
      {"", std::nullopt, ""},        {"a/..", std::nullopt, "a/.."}, {"dir/", std::nullopt, "dir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(path_extension(c.path), c.extension);
    // The stem keeps the folders before the name: "a/b.png" gives "a/b", not "b".
    EXPECT_EQ(path_stem(c.path), c.stem);
  }
}

TEST(ImageNaming, SafeKeyKeepsLettersAndDigitsOfEveryScript) {
  // é, Arabic-Indic three (Nd), Roman four (Nl), superscript two (No), CJK, Greek.
  EXPECT_EQ(safe_object_key("ab-c_d.\xc3\xa9\xd9\xa3\xe2\x85\xa3\xc2\xb2\xe4\xb8\xad\xce\xa9"),
            "ab-c_d.\xc3\xa9\xd9\xa3\xe2\x85\xa3\xc2\xb2\xe4\xb8\xad\xce\xa9");
  // One '_' per character, whatever its length in bytes.
  EXPECT_EQ(safe_object_key("a/b c%d\xf0\x9f\x98\x80\xe2\x82\xac~"), "a_b_c_d___");
}

TEST(ImageNaming, PlainFolderNames) {
  // Three dots are an ordinary name; only "." and ".." have a meaning of their own in a path.
  // Blanks and letters beyond ASCII are accepted too.
  for (const char* ok : {"u1", "42", "a.b", "...", "user name", "\xc3\xa9"}) EXPECT_TRUE(is_plain_folder_name(ok)) << ok;
  for (std::string bad : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                          std::string("a\\b"), std::string("a\0b", 3), std::string("/")})
    EXPECT_FALSE(is_plain_folder_name(bad)) << bad;
}

// The URL paths against Node's own parser, when node is on the machine.
TEST(ImageNaming, UrlPathsAgreeWithNode) {
  // Skipped, not failed, so the suite also passes on machines without node.
  if (!testing::node_available()) GTEST_SKIP() << "node is not installed";
  // No expected values stand here, as Node supplies them. To cover another form of address it is
  // enough to add it to the list.
  const std::vector<std::string> inputs = {
      "https://cdn.example/tests/q1/photo%20one.png?x=1#f",
      "https://h.example/\xc3\xadmg/\xc3\xa7.png",
      "https://h.example",
      "https://h.example/a/../b/./c.png",
      "https://h.example/a/%2e%2E/c.png",
      "https://h.example/a\\b.png",
      "https://h.example/a b{c}|^`\"<>.png",
      "https://h.example/%zz/100%/x",
      "http://user:pw@[::1]:8080/x.png",
      "http:h.example/x",
      "http:\\\\h.example\\x\\y",
      "https://h.example/x?y#z",
      "https://h.example/..",
      "https://h.example/a/..",
      "https://h.example/a/.",
      "https://h.example/\x7f",
      "mailto:a@b.c",
      "mailto:a b\xc3\xa9",
      "data:image/png;base64,AAAA",
      "foo://host/a/../b",
      "foo://host",
      "foo:/a/./b",
      "foo://ho st/x",
      "file:///home/u/pic.webp",
      "file://localhost/a/b",
      "not a url",
      "/relative/a.png",
      "http://h.example:99999/x.png",
      "http://h.example:12a/x",
      "http://1.2.3.999/x",
      "http://1.2.3.4/x",
      "http://0x7f.1/x",
      "http://foo.1/x",
      "http://foo.bar./x",
      "http://a b/x",
      "http://h%20x/x",
      "http://",
      "http:///",
      "http://@h/x",
      "http://u@/x",
      "https://xn--nxasmq6b.example/\xce\xb1",
      "ws://h.example/a",
      "1http://h/x",
      "h+t-t.p://h/x",
  };
  // One question for the whole list. The answers are matched by index below, with null where Node
  // rejects the address.
  const auto expected = testing::node_url_field(inputs, "pathname");
  ASSERT_TRUE(expected) << "node did not answer";
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(inputs[i]);
    const auto mine = url_path(inputs[i]);
    // Refusals have to agree as well: where Node sees no URL, url_path must give no value.
    if ((*expected)[i].is_null()) {
      EXPECT_FALSE(mine) << *mine;
    } else {
      // An ASSERT, because the next line reads the value and must not run without one.
      ASSERT_TRUE(mine);
      EXPECT_EQ(*mine, (*expected)[i].get<std::string>());
    }
  }
}

}  // namespace
}  // namespace tamsket::online_tests
