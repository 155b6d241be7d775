#include "context/scheme_response.hpp"

#include <gtest/gtest.h>

namespace tamsket {
namespace {

TEST(RawUriPath, KeepsEncodingAndDropsQuery) {
  struct Case {
    const char* uri;
    const char* path;
  } cases[] = {
      {"ovxlab://localhost/12/index.html?example_id=3", "/12/index.html"},
      {"ovxlab://localhost", "/"},
      {"ovxlab://localhost/", "/"},
      {"ovxlab://localhost?x=1", "/"},
      {"ovxlab://localhost/12/my%20file.html", "/12/my%20file.html"},
      {"tamsket://localhost/app/#top", "/app/"},
  };
  for (const auto& c : cases) EXPECT_EQ(raw_uri_path(c.uri), c.path) << c.uri;
}

TEST(PercentDecode, BytesAsWritten) {
  EXPECT_EQ(percent_decode("a%20b"), "a b");
  EXPECT_EQ(percent_decode("%41%62"), "Ab");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%zz"), "%zz");
  EXPECT_EQ(percent_decode("%ff"), "\xff");
}

TEST(ContentType, ByNameThenContents) {
  EXPECT_EQ(content_type_for("/a/b.JS", ""), "text/javascript");
  EXPECT_EQ(content_type_for("/x.wasm", ""), "application/wasm");
  EXPECT_EQ(content_type_for("/LICENSE", "plain words"), "text/plain");
  EXPECT_EQ(content_type_for("/blob", std::string("\x00\x01\x02", 3)), "application/octet-stream");
  EXPECT_EQ(content_type_for("/dir.d/file", "text"), "text/plain");
}

}  // namespace
}  // namespace tamsket
