// Lab download lists and sealed-index texts from arbitrary input: each is read or refused with
// a text, what is read writes back and reads again to the same value, and a list that passes
// the checks only names files inside the lab's folder.
//
// Input: one selector byte (even: download list JSON, odd: index JSON) then the text.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "fuzz_check.hpp"
#include "modules/duzivev_labs/lab_index.hpp"
#include "modules/duzivev_labs/package.hpp"

namespace {

using namespace tamsket;
using namespace tamsket::duzivev_labs;

Json file_object(const PackageFile& f) {
  return Json{{"path", f.path}, {"size", f.size}, {"md5", f.md5 ? Json(*f.md5) : Json(nullptr)}, {"url", f.url}};
}

Json package_object(const LabPackage& p) {
  Json files = Json::array();
  for (const auto& f : p.files) files.push_back(file_object(f));
  return Json{{"lab_id", p.lab_id}, {"name", p.name},   {"updated_at", p.updated_at},
              {"issued_at", p.issued_at}, {"entry", p.entry}, {"files", files}};
}

Json package_array(const LabPackage& p) {
  Json files = Json::array();
  for (const auto& f : p.files) files.push_back(Json{f.path, f.size, f.md5 ? Json(*f.md5) : Json(nullptr), f.url});
  return Json{p.lab_id, p.name, p.updated_at, p.issued_at, p.entry, files};
}

bool same(const LabPackage& a, const LabPackage& b) {
  if (a.lab_id != b.lab_id || a.name != b.name || a.updated_at != b.updated_at || a.issued_at != b.issued_at ||
      a.entry != b.entry || a.files.size() != b.files.size())
    return false;
  for (std::size_t i = 0; i < a.files.size(); ++i) {
    const auto &x = a.files[i], &y = b.files[i];
    if (x.path != y.path || x.size != y.size || x.md5 != y.md5 || x.url != y.url) return false;
  }
  return true;
}

// Joined to a lab folder and normalised, the path still names something below that folder.
bool stays_inside(std::string_view rel) {
  const std::filesystem::path root = "/labs/7";
  const auto joined = (root / std::filesystem::path(rel)).lexically_normal();
  const auto back = joined.lexically_relative(root);
  return !back.empty() && *back.begin() != ".." && *back.begin() != "." && std::string(back) == rel;
}

void check_package(std::string_view text) {
  auto value = parse_json(text);
  if (!value) return;
  auto read = read_package(*value);
  if (!read) {
    FUZZ_CHECK(!read.error().message.empty(), "refusal without a text");
    return;
  }
  for (const Json& form : {package_object(*read), package_array(*read)}) {
    auto again = read_package(form);
    FUZZ_CHECK(again.has_value(), "written list does not read again: {}: {}", form.dump(),
               again ? "" : again.error().message);
    FUZZ_CHECK(same(*read, *again), "written list reads to another list: {}", form.dump());
  }
  auto checked = validate(*read);
  if (!checked) {
    FUZZ_CHECK(!checked.error().message.empty(), "refusal without a text");
    return;
  }
  FUZZ_CHECK(read->lab_id > 0, "accepted lab id {}", read->lab_id);
  bool entry_listed = false;
  for (const auto& f : read->files) {
    FUZZ_CHECK(stays_inside(f.path), "accepted path leaves the lab: {:?}", f.path);
    FUZZ_CHECK(f.url.starts_with("https://"), "accepted url {:?}", f.url);
    entry_listed = entry_listed || f.path == read->entry;
  }
  FUZZ_CHECK(entry_listed, "accepted a list without its entry {:?}", read->entry);
}

void check_index(std::string_view text) {
  auto read = read_index_json(text);
  if (!read) {
    FUZZ_CHECK(!read.error().message.empty(), "refusal without a text");
    return;
  }
  const std::string written = write_index_json(*read);
  auto again = read_index_json(written);
  FUZZ_CHECK(again.has_value(), "written index does not read again: {}: {}", written,
             again ? "" : again.error().message);
  FUZZ_CHECK(*again == *read, "written index reads to another index: {}", written);
  FUZZ_CHECK(write_index_json(*again) == written, "index text changed on the second pass: {}", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0)
    check_package(text);
  else
    check_index(text);
  // The path rule on its own, with the same text as a path.
  if (safe_rel_path(text)) FUZZ_CHECK(stays_inside(text), "safe path leaves the lab: {:?}", text);
  return 0;
}
