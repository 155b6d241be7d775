/*
 * Turns a lab's index into JSON text and back, and sums it up as a DuzivevLabInfo. Reading is
 * strict: read_index_json parses the text while DuplicateKeyCheck watches for repeated keys, then
 * takes the fields one by one and stops at the first that is missing or of the wrong type. Each
 * file entry must also carry the blob name that follows from its path. Keys it doesn't know are
 * ignored unless repeated within a record.
 */
#include "modules/duzivev_labs/lab_index.hpp"

#include <set>
#include <vector>

#include <fmt/format.h>

#include "modules/duzivev_labs/sealing.hpp"

namespace tamsket::duzivev_labs {
namespace {

// None is written as null, which optional_text_member reads back as none.
OrderedJson optional_text(const std::optional<std::string>& v) { return v ? OrderedJson(*v) : OrderedJson(); }

// The pointer leads into obj and is valid only as long as obj is. A key whose value is null counts
// as present; the caller's type check then refuses it.
Result<const Json*> member(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end()) return fail(fmt::format("missing field `{}`", key));
  return &*it;
}

Result<std::string> text_member(const Json& obj, const char* key) {
  auto m = member(obj, key);
  if (!m) return std::unexpected(m.error());
  if (!(*m)->is_string()) return fail(invalid_type_text(**m, "a string"));
  return (*m)->get<std::string>();
}

// A missing key and null both mean none, but a value of another type, such as a number, is still
// an error.
Result<std::optional<std::string>> optional_text_member(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return fail(invalid_type_text(*it, "a string"));
  return std::optional<std::string>(it->get<std::string>());
}

Result<StoredFile> read_stored_file(const std::string& path, const Json& v) {
  if (!v.is_object()) return fail(invalid_type_text(v, "struct StoredFile"));
  StoredFile f;
  auto blob = text_member(v, "blob");
  if (!blob) return std::unexpected(blob.error());
  f.blob = std::move(*blob);
  auto size = member(v, "size");
  if (!size) return std::unexpected(size.error());
  // Integers may be held signed or unsigned, so a signed one is accepted if it isn't negative. -1
  // and 1.0 are both refused, which keeps the conversion below from wrapping or rounding.
  if (!(*size)->is_number_integer() || (!(*size)->is_number_unsigned() && (*size)->get<std::int64_t>() < 0))
    return fail(invalid_type_text(**size, "u64"));
  f.size = (*size)->get<std::uint64_t>();
  auto md5 = text_member(v, "md5");
  if (!md5) return std::unexpected(md5.error());
  f.md5 = std::move(*md5);
  auto ct = optional_text_member(v, "content_type");
  if (!ct) return std::unexpected(ct.error());
  f.content_type = std::move(*ct);
  auto ce = optional_text_member(v, "content_encoding");
  if (!ce) return std::unexpected(ce.error());
  f.content_encoding = std::move(*ce);
  // The blob name is derived from the path; anything else could point outside the lab.
  if (f.blob != blob_name(path)) return fail(fmt::format("blob name of {} does not match its path", path));
  return f;
}

// Finds a key repeated inside one record while parsing. The "files" map itself may repeat
// a path (the later one wins); its values and the top-level record may not.
struct DuplicateKeyCheck {
  // One level for each object or array still open; the innermost is at the back of the stack.
  struct Level {
    bool is_object = false;
    bool is_files_map = false;
    std::set<std::string> keys;
    // The key whose value is being parsed; it tells a nested object which field it belongs to.
    std::string last_key;
  };
  std::vector<Level> stack;
  // The first repeated key found; later ones don't replace it.
  std::string duplicate;

  // Called by the parser for each event. It always answers true so that nothing is dropped from
  // the parsed tree; the finding is read from duplicate after the parse.
  bool operator()(int, Json::parse_event_t event, Json& parsed) {
    using E = Json::parse_event_t;
    switch (event) {
      case E::object_start: {
        Level l;
        l.is_object = true;
        // True only for an object that is directly the root's "files" value. In {"files": {"a":
        // {}}} the outer map opens with one level on the stack and matches; the record of "a"
        // opens with two and is checked for repeats.
        l.is_files_map = stack.size() == 1 && stack[0].is_object && stack[0].last_key == "files";
        stack.push_back(std::move(l));
        break;
      }
      case E::array_start:
        // Arrays need a level too, or their end would pop the object around them and the depth
        // test for "files" would go wrong.
        stack.push_back(Level{});
        break;
      case E::object_end:
      case E::array_end:
        if (!stack.empty()) stack.pop_back();
        break;
      case E::key:
        if (!stack.empty()) {
          auto& top = stack.back();
          top.last_key = parsed.get<std::string>();
          // insert reports false for a key already seen at this level. Paths in the files map skip
          // the test and aren't collected.
          if (!top.is_files_map && !top.keys.insert(top.last_key).second && duplicate.empty())
            duplicate = top.last_key;
        }
        break;
      case E::value:
        break;
    }
    return true;
  }
};

}  // namespace

DuzivevLabInfo DuzivevLabInfo::from(const LabIndex& index) {
  DuzivevLabInfo info{index.lab_id, index.name, index.entry, index.updated_at, index.downloaded_at, 0, 0};
  for (const auto& [path, f] : index.files) {
    // The sum stops at UINT64_MAX instead of wrapping: with 5 left to the maximum, a file of 10
    // gives the maximum. The test subtracts because the addition itself could overflow.
    info.total_size = f.size > UINT64_MAX - info.total_size ? UINT64_MAX : info.total_size + f.size;
    ++info.file_count;
  }
  return info;
}

OrderedJson DuzivevLabInfo::to_json() const {
  OrderedJson j = OrderedJson::object();
  j["lab_id"] = lab_id;
  j["name"] = name;
  j["entry"] = entry;
  j["updated_at"] = updated_at;
  j["downloaded_at"] = downloaded_at;
  j["total_size"] = total_size;
  j["file_count"] = file_count;
  return j;
}

// The key names must stay those that read_index_json and read_stored_file ask for, or a written
// index can't be read back.
std::string write_index_json(const LabIndex& index) {
  OrderedJson files = OrderedJson::object();
  for (const auto& [path, f] : index.files) {
    OrderedJson e = OrderedJson::object();
    e["blob"] = f.blob;
    e["size"] = f.size;
    e["md5"] = f.md5;
    e["content_type"] = optional_text(f.content_type);
    e["content_encoding"] = optional_text(f.content_encoding);
    files[path] = std::move(e);
  }
  OrderedJson j = OrderedJson::object();
  j["lab_id"] = index.lab_id;
  j["name"] = index.name;
  j["entry"] = index.entry;
  j["updated_at"] = index.updated_at;
  j["downloaded_at"] = index.downloaded_at;
  j["files"] = std::move(files);
  return to_json_text(j);
}

Result<LabIndex> read_index_json(std::string_view text) {
  DuplicateKeyCheck check;
  Json root;
  try {
    // std::ref is needed because the parser keeps its own copy of the callback; without it, a
    // repeated key would be noted in that copy and check would stay empty.
    root = Json::parse(text.begin(), text.end(), std::ref(check));
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
  // Must come before the fields are read: the parsed tree holds just one value per key and no
  // longer shows that there was another.
  if (!check.duplicate.empty()) return fail(fmt::format("duplicate field `{}`", check.duplicate));
  if (!root.is_object()) return fail(invalid_type_text(root, "struct LabIndex"));
  LabIndex index;
  auto id = member(root, "lab_id");
  if (!id) return std::unexpected(id.error());
  auto n = json_as_i64(**id);
  if (!n) return std::unexpected(n.error());
  index.lab_id = *n;
  // Each key is paired with the field it fills; all four are required and must be strings.
  for (auto [key, target] : {std::pair{"name", &index.name}, std::pair{"entry", &index.entry},
                             std::pair{"updated_at", &index.updated_at}, std::pair{"downloaded_at", &index.downloaded_at}}) {
    auto s = text_member(root, key);
    if (!s) return std::unexpected(s.error());
    *target = std::move(*s);
  }
  auto files = member(root, "files");
  if (!files) return std::unexpected(files.error());
  if (!(*files)->is_object()) return fail(invalid_type_text(**files, "a map"));
  // One bad entry fails the whole index, so callers never get a partial file list. A repeated path
  // has already been reduced to its last value here.
  for (const auto& [path, v] : (*files)->items()) {
    auto f = read_stored_file(path, v);
    if (!f) return std::unexpected(f.error());
    index.files.emplace(path, std::move(*f));
  }
  return index;
}

}  // namespace tamsket::duzivev_labs
