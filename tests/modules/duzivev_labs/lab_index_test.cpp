/*
 * Checks the JSON form of a lab's index and the summary derived from it. A sample index is
 * written, compared as exact text and read back, then hand-written texts probe what the reader
 * tolerates and what it refuses. Everything happens in memory; no store or folder is involved.
 */
#include "modules/duzivev_labs/lab_index.hpp"

#include <gtest/gtest.h>

#include "modules/duzivev_labs/sealing.hpp"

namespace tamsket::duzivev_labs {
namespace {

LabIndex sample() {
  LabIndex i{7, "Lab", "index.html", "u", "d", {}};
  // Added before a.js, yet written after it: files come out sorted by path, not in insertion
  // order.
  i.files["index.html"] = StoredFile{blob_name("index.html"), 10, "aa", "text/html", std::nullopt};
  i.files["a.js"] = StoredFile{blob_name("a.js"), 5, "bb", std::nullopt, "gzip"};
  return i;
}

TEST(LabIndexJson, WritesCompactInDeclaredOrder) {
  // Absent optional fields are written as null, not left out.
  EXPECT_EQ(write_index_json(sample()),
            R"({"lab_id":7,"name":"Lab","entry":"index.html","updated_at":"u","downloaded_at":"d","files":{)"
            R"("a.js":{"blob":")" + blob_name("a.js") +
                R"(","size":5,"md5":"bb","content_type":null,"content_encoding":"gzip"},)"
                R"("index.html":{"blob":")" +
                blob_name("index.html") +
                R"(","size":10,"md5":"aa","content_type":"text/html","content_encoding":null}}})");
  auto back = read_index_json(write_index_json(sample()));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, sample());
}

TEST(LabIndexJson, ReadsAnyOrderAndIgnoresUnknownKeys) {
  const auto b = blob_name("x");
  // Unknown keys sit at both levels, "x" at the top and "more" inside a file. The optional fields
  // are missing altogether, which reads the same as null.
  auto r = read_index_json(R"({"files":{"x":{"md5":"m","size":0,"blob":")" + b +
                           R"(","more":1}},"downloaded_at":"d","x":[],"updated_at":"u","entry":"x","name":"n","lab_id":3})");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->lab_id, 3);
  EXPECT_FALSE(r->files.at("x").content_type);
  EXPECT_FALSE(r->files.at("x").content_encoding);
}

TEST(LabIndexJson, MalformedIndexes) {
  const auto bx = blob_name("x");
  const std::string file = R"({"blob":")" + bx + R"(","size":1,"md5":"m"})";
  // Builds an otherwise valid index, so each case that uses it has one thing wrong. The head can
  // be swapped to drop, repeat or retype a top field.
  auto with = [](const std::string& files, const std::string& head = R"("lab_id":3,"name":"n","entry":"x",)") {
    return "{" + head + R"("updated_at":"u","downloaded_at":"d","files":)" + files + "}";
  };
  struct Case {
    const char* what;
    std::string text;
  };
  // A blob name must be the one derived from its path. That refuses the blob of "x" filed under
  // "y", and also a name that climbs out of the lab folder.
  const Case cases[] = {
      {"not json", "{"},
      {"not an object", "[]"},
      {"missing name", with("{}", R"("lab_id":3,"entry":"x",)")},
      {"repeated top key", with("{}", R"("lab_id":3,"lab_id":3,"name":"n","entry":"x",)")},
      {"repeated file key", with(R"({"x":{"blob":")" + bx + R"(","size":1,"size":1,"md5":"m"}})")},
      {"missing md5", with(R"({"x":{"blob":")" + bx + R"(","size":1}})")},
      {"negative size", with(R"({"x":{"blob":")" + bx + R"(","size":-1,"md5":"m"}})")},
      {"text id", with("{}", R"("lab_id":"3","name":"n","entry":"x",)")},
      {"files as array", with("[]")},
      {"blob not from its path", with(R"({"y":)" + file + "}")},
      {"blob escaping the lab", with(R"({"x":{"blob":"../../etc/passwd","size":1,"md5":"m"}})")},
      {"content_type number", with(R"({"x":{"blob":")" + bx + R"(","size":1,"md5":"m","content_type":1}})")},
  };
  for (const auto& c : cases) EXPECT_FALSE(read_index_json(c.text)) << c.what;

  // A path listed twice keeps its later value.
  auto twice = read_index_json(with(R"({"x":)" + file + R"(,"x":{"blob":")" + bx + R"(","size":2,"md5":"n"}})"));
  ASSERT_TRUE(twice) << twice.error().message;
  EXPECT_EQ(twice->files.at("x").size, 2u);
}

TEST(DuzivevLabInfo, SummarisesAndWritesInDeclaredOrder) {
  auto info = DuzivevLabInfo::from(sample());
  // 10 + 5 from the two sample files, as plain sizes from the index.
  EXPECT_EQ(info.total_size, 15u);
  EXPECT_EQ(info.file_count, 2u);
  EXPECT_EQ(to_json_text(info.to_json()),
            R"({"lab_id":7,"name":"Lab","entry":"index.html","updated_at":"u","downloaded_at":"d","total_size":15,"file_count":2})");
  // A lab without files sums to zero and is not an error.
  LabIndex empty{1, "", "e", "u", "d", {}};
  EXPECT_EQ(DuzivevLabInfo::from(empty).total_size, 0u);
  EXPECT_EQ(DuzivevLabInfo::from(empty).file_count, 0u);
}

}  // namespace
}  // namespace tamsket::duzivev_labs
