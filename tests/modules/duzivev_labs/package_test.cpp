/*
 * Checks the path from a JSON download list to an accepted package: read_package turns JSON into a
 * LabPackage, and validate then decides whether that package may be downloaded. The reader cares
 * about shape and number ranges, while paths, limits and https are left to validate, so an empty
 * name or a file of size 0 still reads. The two helpers build input that is good in each respect,
 * and a test spoils one part of it, so a refusal points at that part. The rules for relative paths
 * and for lab ids in text are tested on their own.
 */
#include "modules/duzivev_labs/package.hpp"

#include <gtest/gtest.h>

namespace tamsket::duzivev_labs {
namespace {

// Builds the object form with good values around the given files, so when a test changes one
// field, a refusal comes from that change.
Json package_json(Json files, std::int64_t id = 7) {
  return Json{{"lab_id", id},          {"name", "Lab"},  {"updated_at", "2024-01-01"},
              {"issued_at", "2024-02-02"}, {"entry", "index.html"}, {"files", std::move(files)}};
}

TEST(LabPackageReader, ReadsBothForms) {
  // The keys stand in another order than in package_json and "extra" is unknown; neither may stop
  // the read.
  auto obj = read_package(Json::parse(R"({"files":[{"url":"https://a/i","size":3,"path":"index.html","md5":"AB"}],
      "entry":"index.html","issued_at":"i","updated_at":"u","name":"","lab_id":12,"extra":true})"));
  ASSERT_TRUE(obj) << obj.error().message;
  EXPECT_EQ(obj->lab_id, 12);
  EXPECT_EQ(obj->name, "");
  EXPECT_EQ(obj->updated_at, "u");
  EXPECT_EQ(obj->issued_at, "i");
  ASSERT_EQ(obj->files.size(), 1u);
  EXPECT_EQ(obj->files[0].path, "index.html");
  EXPECT_EQ(obj->files[0].size, 3u);
  EXPECT_EQ(obj->files[0].md5, "AB");
  EXPECT_EQ(obj->files[0].url, "https://a/i");

  // The array form goes by position: name is second, entry fifth and the files last. A file may
  // itself be an array (path, size, md5, url) or an object, and both kinds may share one list. The
  // first size is the largest 64-bit unsigned value.
  auto arr = read_package(Json::parse(
      R"([12,"n","u","i","a.js",[["a.js",18446744073709551615,null,"https://a"],{"path":"b","size":0,"url":"https://b"}]])"));
  ASSERT_TRUE(arr) << arr.error().message;
  EXPECT_EQ(arr->name, "n");
  EXPECT_EQ(arr->entry, "a.js");
  ASSERT_EQ(arr->files.size(), 2u);
  EXPECT_EQ(arr->files[0].size, 18446744073709551615ull);
  // A null md5 and a missing md5 both read as no checksum.
  EXPECT_FALSE(arr->files[0].md5);
  EXPECT_FALSE(arr->files[1].md5);
}

TEST(LabPackageReader, RefusesWhatIsNotAPackage) {
  // Sizes must be unsigned integers as written: 1e2 is refused although it equals 100, and
  // 18446744073709551616 is one more than 64 bits hold. An array file needs exactly four items, so
  // three and five both fail.
  const char* cases[] = {
      R"([{"path":"a","size":-1,"url":"https://a"}])",
      R"([{"path":"a","size":1.5,"url":"https://a"}])",
      R"([{"path":"a","size":1e2,"url":"https://a"}])",
      R"([{"path":"a","size":18446744073709551616,"url":"https://a"}])",
      R"([{"path":"a","size":1}])",
      R"([{"path":null,"size":1,"url":"https://a"}])",
      R"([{"path":"a","size":1,"url":"https://a","md5":5}])",
      R"([["a",1,null]])",
      R"([["a",1,null,"https://a","extra"]])",
      R"(["a.js"])",
      R"([7])",
  };
  for (const char* files : cases) {
    auto p = read_package(package_json(Json::parse(files)));
    EXPECT_FALSE(p) << files;
  }
  // Five items leave out the files, which the array form requires too.
  EXPECT_FALSE(read_package(Json::parse(R"([1,"n","u","i","e"])")));
  EXPECT_FALSE(read_package(Json::parse(R"("package")")));
  auto no_id = package_json(Json::array());
  no_id.erase("lab_id");
  EXPECT_EQ(read_package(no_id).error().message, "missing field `lab_id`");
  auto big_id = package_json(Json::array());
  // One more than the largest signed 64-bit value, so it must be refused, not wrapped to a
  // negative id.
  big_id["lab_id"] = 9223372036854775808ull;
  EXPECT_FALSE(read_package(big_id));
  // A size held as a signed integer (a value built in code, not parsed) still reads.
  auto built = package_json(Json::array({Json{{"path", "a"}, {"size", std::int64_t{5}}, {"url", "https://a"}}}));
  ASSERT_TRUE(read_package(built));
  EXPECT_EQ(read_package(built)->files[0].size, 5u);
  auto null_name = package_json(Json::array());
  // Null is not taken for an empty string, although an empty name is accepted.
  null_name["name"] = nullptr;
  EXPECT_FALSE(read_package(null_name));
}

TEST(LabPackage, SafeRelPath) {
  // The path is judged as written: "%2e%2e" is not decoded to "..", and "..." is an ordinary name.
  for (std::string_view ok : {"a/b.js", "lab.html", "...", "a/.b", "dir/file name.txt", "%2e%2e", "C:x", "\xc3\xa9"})
    EXPECT_TRUE(safe_rel_path(ok)) << ok;
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of each literal, so "a\0b" arrives as three characters; as a
  // plain C string it would end at the NUL and pass as "a".
  for (std::string_view bad : {""sv, "/a"sv, "a//b"sv, "a/"sv, "./a"sv, "a/./b"sv, "a/../b"sv, ".."sv, "."sv,
                               "a\\b"sv, "a\0b"sv})
    EXPECT_FALSE(safe_rel_path(bad)) << bad;
}

TEST(LabPackage, ParseLabId) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> id;
  };
  // One sign and leading zeros are allowed, so "7", "007" and "+7" name the same lab. The whole
  // text must be the number, and both ends of the signed 64-bit range are tried, with one value
  // past the upper end.
  const Case cases[] = {{"7", 7},
                        {"007", 7},
                        {"+7", 7},
                        {"-4", -4},
                        {"0", 0},
                        {"9223372036854775807", INT64_MAX},
                        {"-9223372036854775808", INT64_MIN},
                        {"9223372036854775808", std::nullopt},
                        {"", std::nullopt},
                        {"+", std::nullopt},
                        {"-", std::nullopt},
                        {"++7", std::nullopt},
                        {"+-7", std::nullopt},
                        {"7a", std::nullopt},
                        {" 7", std::nullopt},
                        {"abc", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parse_lab_id(c.text), c.id) << c.text;
}

// Paths run f0, f1 and so on without repeats, and the entry is f0, so any count from 1 has its
// entry file. Each file is one byte, which keeps 3000 files far below the size limit.
LabPackage valid_package(std::size_t files = 1) {
  LabPackage p{7, "Lab", "u", "i", "f0", {}};
  for (std::size_t i = 0; i < files; ++i) p.files.push_back({"f" + std::to_string(i), 1, std::nullopt, "https://h/f"});
  return p;
}

TEST(LabPackage, ValidateRunsItsChecksInOrder) {
  struct Case {
    const char* what;
    std::function<void(LabPackage&)> change;
    const char* error;  // nullptr: valid
  };
  const Case cases[] = {
      {"valid", [](LabPackage&) {}, nullptr},
      {"id zero, no files", [](LabPackage& p) { p.lab_id = 0; p.files.clear(); }, "Invalid lab"},
      {"negative id", [](LabPackage& p) { p.lab_id = -1; }, "Invalid lab"},
      {"no files", [](LabPackage& p) { p.files.clear(); }, "This lab has too many files to download"},
      {"3000 files", [](LabPackage& p) { p = valid_package(3000); }, nullptr},
      {"3001 files", [](LabPackage& p) { p = valid_package(3001); }, "This lab has too many files to download"},
      {"exactly 500 MiB",
       [](LabPackage& p) {
         // With the one-byte file added below, the sum is 524,287,999 + 1 = 524,288,000, which is
         // 500 * 1024 * 1024 and still allowed.
         p.files[0].size = 524'288'000 - 1;
         p.files.push_back({"g", 1, std::nullopt, "https://h/g"});
       },
       nullptr},
      {"one byte over",
       [](LabPackage& p) {
         p.files[0].size = 524'288'000;
         p.files.push_back({"g", 1, std::nullopt, "https://h/g"});
       },
       "This lab is too large to download"},
      {"total wraps",
       [](LabPackage& p) {
         p.files[0].size = UINT64_MAX;
         p.files.push_back({"g", UINT64_MAX, std::nullopt, "https://h/g"});
       },
       "This lab is too large to download"},
      {"empty name", [](LabPackage& p) { p.name.clear(); }, nullptr},
      {"empty updated_at and a bad path",
       [](LabPackage& p) {
         p.updated_at.clear();
         p.files[0].path = "../x";
       },
       "The download list is incomplete"},
      {"empty issued_at", [](LabPackage& p) { p.issued_at.clear(); }, "The download list is incomplete"},
      {"repeated path",
       [](LabPackage& p) { p.files.push_back({"f0", 1, std::nullopt, "https://h/g"}); },
       "The download list has an invalid path: f0"},
      {"paths differ in case",
       [](LabPackage& p) { p.files.push_back({"F0", 1, std::nullopt, "https://h/g"}); },
       nullptr},
      {"bad path before http",
       [](LabPackage& p) { p.files.push_back({"../x", 1, std::nullopt, "http://h/g"}); },
       "The download list has an invalid path: ../x"},
      {"http before a later bad path",
       [](LabPackage& p) {
         // The files are checked one after another, path and address together: the http address of
         // b is reported before the bad path of the file behind it.
         p.files.push_back({"b", 1, std::nullopt, "http://h/g"});
         p.files.push_back({"/c", 1, std::nullopt, "https://h/g"});
       },
       "b is not served over https"},
      {"scheme in capitals", [](LabPackage& p) { p.files[0].url = "HTTPS://h/f"; }, "f0 is not served over https"},
      {"bare https://", [](LabPackage& p) { p.files[0].url = "https://"; }, nullptr},
      {"entry differs in case",
       [](LabPackage& p) {
         // The entry is matched with case, like the paths, so "Index.html" does not find
         // "index.html".
         p.files[0].path = "index.html";
         p.entry = "Index.html";
       },
       "The download list does not include the lab's entry file"},
      {"empty entry", [](LabPackage& p) { p.entry.clear(); }, "The download list does not include the lab's entry file"},
  };
  for (const auto& c : cases) {
    auto p = valid_package();
    c.change(p);
    auto r = validate(p);
    if (!c.error) {
      EXPECT_TRUE(r) << c.what << ": " << r.error().message;
    } else {
      // Ends the test when a bad package passes, since the next line would read an error that is
      // not there.
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error().message, c.error) << c.what;
    }
  }
}

}  // namespace
}  // namespace tamsket::duzivev_labs
