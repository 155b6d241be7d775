/*
 * Keeps named JSON values in one file, with no copy in memory between calls. Every getter goes
 * through read, and every change reads the whole object, alters one member and hands it to write,
 * which replaces the file. A failed read ends a change before anything is written, so a file that
 * is too large or not UTF-8 stays as it was. Test data, theme and projects are ordinary members
 * told apart by their key or key prefix.
 */
#include "modules/key_value_store.hpp"

#include <sys/stat.h>

#include "support/fs.hpp"
#include "support/text.hpp"

namespace tamsket {
namespace {

// The store object adds one level above what a command call may carry, so anything a
// call could store must also read back.
constexpr int kStoreDepth = kMaxJsonDepth + 1;

}  // namespace

// The replace handler puts a substitute character where a string holds invalid UTF-8; the
// library's default would throw.
std::string store_text(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

KeyValueStore::KeyValueStore(std::filesystem::path data_dir)
    : dir_(std::move(data_dir)), file_(dir_ / kStoreFileName) {}

Result<Json> KeyValueStore::read() const {
  struct stat st {};
  // A missing file reads as an empty store, so the first set needs no special case.
  if (::stat(file_.c_str(), &st) != 0) return Json::object();
  auto text = read_file(file_, kMaxStoreBytes);
  if (!text) return std::unexpected(text.error());
  if (!is_valid_utf8(*text)) return fail("stream did not contain valid UTF-8");
  auto parsed = parse_json(*text, kStoreDepth);
  // Text that does not parse, or whose top level is an array or a plain value, also reads as an
  // empty store and not as an error.
  if (!parsed || !parsed->is_object()) return Json::object();
  return std::move(*parsed);
}

Result<void> KeyValueStore::write(const Json& store) const {
  // Replaced through a temp file and a rename: a crash mid-write leaves the old contents.
  mode_t mode = 0666;
  struct stat st {};
  // The rename brings in a new file, so the old one's permission bits are carried over; 0666
  // serves only when there is none yet.
  if (::stat(file_.c_str(), &st) == 0) mode = st.st_mode & 07777;
  const std::string text = store_text(store);
  // Measured on the serialized text and before the file is touched, so a refused change leaves the
  // old contents in place.
  if (text.size() > kMaxStoreBytes) return fail(file_too_large_text(kMaxStoreBytes));
  return atomic_write(file_, text, mode);
}

Result<Json> KeyValueStore::get(std::string_view key) const {
  auto store = read();
  if (!store) return std::unexpected(store.error());
  auto it = store->find(key);
  // An absent key and a stored null give the same result.
  if (it == store->end()) return Json(nullptr);
  return std::move(*it);
}

Result<void> KeyValueStore::set(std::string_view key, Json value) const {
  auto store = read();
  if (!store) return std::unexpected(store.error());
  (*store)[std::string(key)] = std::move(value);
  // Made only after the read succeeded, and needed before write because the temp file has to be
  // created in an existing folder.
  if (auto made = create_dir_all(dir_); !made) return made;
  return write(*store);
}

Result<void> KeyValueStore::remove(std::string_view key) const {
  struct stat st {};
  // Returning here keeps write from creating a file just to record a removal. With a file present,
  // removing an unknown key still rewrites it.
  if (::stat(file_.c_str(), &st) != 0) return {};
  auto store = read();
  if (!store) return std::unexpected(store.error());
  store->erase(std::string(key));
  return write(*store);
}

Result<std::vector<std::string>> KeyValueStore::keys() const {
  auto store = read();
  if (!store) return std::unexpected(store.error());
  std::vector<std::string> names;
  names.reserve(store->size());
  for (const auto& [name, _] : store->items()) names.push_back(name);
  return names;
}

Result<Json> KeyValueStore::get_test_data(std::string_view test_id) const {
  return get(std::string(kTestDataPrefix) + std::string(test_id));
}

// A testId of "abc" gives "test_data_abc"; a numeric 7 is refused, not converted.
Result<std::string> test_data_key(const Json& test_data) {
  if (!test_data.is_object()) return fail("Missing testId in test data");
  auto id = test_data.find("testId");
  if (id == test_data.end() || !id->is_string()) return fail("Missing testId in test data");
  return std::string(kTestDataPrefix) + id->get<std::string>();
}

Result<void> KeyValueStore::save_test_data(Json test_data) const {
  // The key is built as its own string before test_data is moved into set.
  auto key = test_data_key(test_data);
  if (!key) return std::unexpected(key.error());
  return set(*key, std::move(test_data));
}

Result<std::string> KeyValueStore::get_theme() const {
  auto value = get(kThemeKey);
  if (!value) return std::unexpected(value.error());
  // A missing theme and one that is not a string both fall back to the default.
  if (value->is_string()) return value->get<std::string>();
  return std::string(kDefaultTheme);
}

Result<void> KeyValueStore::set_theme(std::string_view theme) const {
  return set(kThemeKey, Json(std::string(theme)));
}

Result<Json> KeyValueStore::get_all_projects() const {
  auto store = read();
  if (!store) return std::unexpected(store.error());
  Json projects = Json::array();
  // Keys and project names both come in byte order: the object holds its members so.
  for (const auto& [key, value] : store->items()) {
    if (!key.starts_with(kProjectsPrefix) || !value.is_object()) continue;
    for (const auto& [name, project] : value.items()) {
      if (!project.is_object()) continue;
      // The name is set on a copy, replacing any "name" the project already had; the member name
      // it is stored under wins.
      Json copy = project;
      copy["name"] = name;
      projects.push_back(std::move(copy));
    }
  }
  return projects;
}

}  // namespace tamsket
