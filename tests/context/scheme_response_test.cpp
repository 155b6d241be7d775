/*
 * Checks that a known extension decides the content type in either letter case, and that contents
 * decide when the name has none.
 */
#include "context/scheme_response.hpp"

#include <gtest/gtest.h>

namespace tamsket {
namespace {

TEST(ContentType, ByNameThenContents) {
  EXPECT_EQ(content_type_for("/a/b.JS", ""), "text/javascript");
  EXPECT_EQ(content_type_for("/x.wasm", ""), "application/wasm");
  EXPECT_EQ(content_type_for("/LICENSE", "plain words"), "text/plain");
  EXPECT_EQ(content_type_for("/blob", std::string("\x00\x01\x02", 3)), "application/octet-stream");
  // The dot belongs to the folder.
  EXPECT_EQ(content_type_for("/dir.d/file", "text"), "text/plain");
}

}  // namespace
}  // namespace tamsket
