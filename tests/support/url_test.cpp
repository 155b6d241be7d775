/*
 * Checks URL parsing and serialisation, host mapping, percent decoding and the path step for
 * scheme URIs, mostly through tables of input and expected output. In the parsing and host tables
 * an empty optional means that the input must be refused. The last test runs one list of inputs
 * through this parser and through Node and compares the href of each, refusals included.
 */
#include "support/url.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/json.hpp"
#include "support/node_url.hpp"

namespace tamsket {
namespace {

// Folds a failed parse into an empty optional, so one EXPECT_EQ covers both accepted and refused
// inputs.
std::optional<std::string> href(std::string_view text) {
  auto url = parse_url(text);
  if (!url) return std::nullopt;
  return url->href();
}

TEST(Url, SerialisesWhatItParsed) {
  struct Case {
    const char* input;
    std::optional<std::string> href;
  };
  const std::vector<Case> cases = {
      // Object keys with blanks: the path and the query are percent-encoded, each with its set.
      {"https://h.example/Screenshot 2024-07-01 at 10.11.12 AM.png",
       "https://h.example/Screenshot%202024-07-01%20at%2010.11.12%20AM.png"},
      {"https://h.example/a b?c d'e#f g", "https://h.example/a%20b?c%20d%27e#f%20g"},
      {"foo://h/a b?c d'e#f`g", "foo://h/a%20b?c%20d'e#f%60g"},
      {"https://h.example/a%20b", "https://h.example/a%20b"},
      {"https://h.example/\xc3\xa7.png", "https://h.example/%C3%A7.png"},
      {"https://h.example/a/../b/./c", "https://h.example/b/c"},
      {"https://h.example", "https://h.example/"},
      {"HTTPS://H.EXAMPLE:443/x", "https://h.example/x"},
      {"http://h.example:0080/x", "http://h.example/x"},
      {"http://h.example:8080", "http://h.example:8080/"},
      {"http:\\\\h.example\\x", "http://h.example/x"},
      {"  http://h.example/t\tab\n  ", "http://h.example/tab"},
      {"http://u:p w@h/", "http://u:p%20w@h/"},
      {"http://a@b@h/", "http://a%40b@h/"},
      {"http://1.2.3/", "http://1.2.0.3/"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://[0:0:0:0:0:0:0:1]:9/", "http://[::1]:9/"},
      {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
      {"http://[::ffff:1.2.3.4]/", "http://[::ffff:102:304]/"},
      {"mailto:a b", "mailto:a b"},
      {"foo:/.//a", "foo:/.//a"},
      {"file:///C|/x", "file:///C:/x"},
      {"file://localhost/a", "file:///a"},
      {"http://h.example:65536/", std::nullopt},
      {"http://4294967296/", std::nullopt},
      {"http://1.2.3.999/", std::nullopt},
      {"http://h:1a/", std::nullopt},
      {"http://[::1/", std::nullopt},
      {"http:///", std::nullopt},
      {"http://u@/", std::nullopt},
      {"/relative", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(href(c.input), c.href) << c.input;
}

TEST(Url, HostsOfSpecialSchemesGoThroughIdna) {
  struct Case {
    const char* host;
    std::optional<std::string> ascii;
  };
  const std::vector<Case> cases = {
      {"xn--nxasmq6b.example", "xn--nxasmq6b.example"},  // valid punycode stays
      {"XN--ZCA.example", "xn--zca.example"},
      {"EXAMPLE.com", "example.com"},  // upper case
      {"\xef\xbd\x85\xef\xbd\x98\xef\xbd\x81\xef\xbd\x8d\xef\xbd\x90\xef\xbd\x8c\xef\xbd\x85.com",
       "example.com"},                                  // full-width letters
      {"fa\xc3\x9f.de", "xn--fa-hia.de"},               // non-transitional: ß stays ß
      {"%C3%A9.example", "xn--9ca.example"},            // percent-decoded first
      {"a\xe3\x80\x82" "b", "a.b"},                     // ideographic full stop
      {"a\xc2\xad" "b", "ab"},                          // soft hyphen is mapped away
      {"a..b", "a..b"},                                 // no DNS length checks
      {"-a-.b", "-a-.b"},                               // no hyphen checks
      {"%31%32%37.0.0.1", "127.0.0.1"},
      {"xn--a", std::nullopt},                          // invalid punycode
      {"xn--", std::nullopt},
      {"xn--ab--cd.x", std::nullopt},
      {"a\xe2\x80\x8d" "b.example", std::nullopt},      // U+200D outside its context
      {"a\xef\xbf\xbd" "b", std::nullopt},              // U+FFFD
      {"a%FFb", std::nullopt},                          // decodes to invalid UTF-8
      {"a%25b", std::nullopt},
      {"a b", std::nullopt},
      {"a%00b", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_special_host(c.host), c.ascii) << c.host;
    // Each host also goes through the whole parser, so the host step and parse_url must agree on
    // what is accepted.
    const auto url = parse_url(std::string("https://") + c.host + "/x.png");
    if (c.ascii) {
      // An ASSERT, because the next line dereferences the optional.
      ASSERT_TRUE(url) << c.host;
      EXPECT_EQ(url->host, c.ascii) << c.host;
    } else {
      EXPECT_FALSE(url) << c.host;
    }
  }
  EXPECT_EQ(parse_special_host(""), std::nullopt);
  // Hosts of other schemes are opaque: no IDNA, only controls and non-ASCII encoded.
  EXPECT_EQ(parse_url("foo://xn--a/")->host, "xn--a");
  // The bytes C3 and A9 are escaped one by one here, while the same character in an https host
  // becomes xn--9ca.
  EXPECT_EQ(parse_url("foo://\xc3\xa9/")->host, "%C3%A9");
}

TEST(Url, PercentDecodingIsBytesAsWritten) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  // Decoding is one pass that does not look at its own output again: %2541 gives %41, not A. A
  // percent sign without two hex digits after it stays, so %%41 keeps the first sign and decodes
  // the rest to %A. The expected value for %00 carries its length, since a view made from the bare
  // literal would stop at the NUL and be empty.
  const Case cases[] = {
      {"a%20b", "a b"},      {"%41%62", "Ab"},           {"a%20b%2Fc%2fd", "a b/c/d"}, {"100%", "100%"},
      {"%4", "%4"},          {"%zz", "%zz"},             {"%zz+%2", "%zz+%2"},         {"%ff", "\xff"},
      {"%FF", "\xff"},       {"%%41", "%A"},             {"%2541", "%41"},             {"", ""},
      {"%00", {"\0", 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

// The one path step of the app's schemes: the query and fragment never reach the handler,
// whatever they hold.
TEST(Url, RequestPathOfSchemeUris) {
  struct Case {
    const char* uri;
    const char* path;
  };
  const Case cases[] = {
      {"ovxlab://localhost/7/index.html", "/7/index.html"},
      {"ovxlab://localhost/12/index.html?example_id=3", "/12/index.html"},
      {"ovxlab://localhost/7/a%20b.css#top", "/7/a%20b.css"},
      {"ovxlab://localhost/12/my%20file.html", "/12/my%20file.html"},
      {"ovxlab://localhost", "/"},
      {"ovxlab://localhost/", "/"},
      {"ovxlab://localhost?x=1", "/"},
      {"ovxlab://localhost?x=/7/a.js", "/"},
      {"ovxlab://localhost#/7/a.js", "/"},
      {"ovxlab://localhost/?x=/7/a.js", "/"},
      {"ovxlab://localhost/7/?a#/8/b.js", "/7/"},
      {"ovxlab://localhost//7/x", "//7/x"},
      {"http://ovxlab.localhost/7/", "/7/"},
      {"tamsket://localhost/app/#top", "/app/"},
      {"ovxlab:/7/a.js", "/7/a.js"},
      {"/7/a.js?x", "/7/a.js"},
      {"", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(raw_uri_path(c.uri), c.path) << c.uri;
}

// Whole serialisations against Node's own parser, when node is on the machine.
TEST(Url, AgreesWithNode) {
  if (!testing::node_available()) GTEST_SKIP() << "node is not installed";
  const std::vector<std::string> inputs = {
      "https://h.example/Screenshot 2024-07-01 at 10.11.12 AM.png?a b'c#d e",
      "https://h.example/a b{c}|^`\"<>.png?x=<y>&z=`#`frag`",
      "http://u:p@h:80/",
      "https://h:0443/",
      "foo://h/a b?c d#e`f",
      "foo://host",
      "foo:/a/./b",
      "mailto:a b\xc3\xa9?x#y",
      "https://xn--nxasmq6b.example/\xce\xb1",
      "https://xn--a/x",
      "https://a\xe2\x80\x8d" "b.example/",
      "https://a\xef\xbf\xbd" "b/",
      "https://EXAMPLE.com/",
      "https://\xef\xbd\x85\xef\xbd\x98\xef\xbd\x81\xef\xbd\x8d\xef\xbd\x90\xef\xbd\x8c\xef\xbd\x85.com/",
      "https://fa\xc3\x9f.de/",
      "https://%C3%A9.example/",
      "https://xn--ab--cd.x/",
      "https://\xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a\xd8\xa9.example/",
      "http://%F0%9F%98%80.example/",
      "http://a%2Eb/",
      "http://0300.0250.1/",
      "http://4294967295/",
      "http://[::1:0:0:1]/",
      "http://[1:0:0:2:0:0:0:3]/",
      "http://[::ffff:1.2.3.4]/",
      "http://a@b@h/",
      "http:h.example/x",
      "file:///C|/x",
      "file://localhost/a/b",
      "http://h.example:99999/x.png",
  };
  // The answers are matched to the inputs by index, with a JSON null where Node refuses the input.
  const auto expected = testing::node_url_field(inputs, "href");
  ASSERT_TRUE(expected) << "node did not answer";
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto mine = href(inputs[i]);
    if ((*expected)[i].is_null()) {
      // The message is built only when the expectation fails, and mine then holds a value, so an
      // empty optional is not dereferenced.
      EXPECT_FALSE(mine) << inputs[i] << " gave " << *mine;
    } else {
      EXPECT_EQ(mine, (*expected)[i].get<std::string>()) << inputs[i];
    }
  }
}

}  // namespace
}  // namespace tamsket
