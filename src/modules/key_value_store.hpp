#pragma once
// "store.json" in the data folder: one JSON object of named values for the web interface,
// read afresh at every call and replaced whole at every change.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"
#include "support/json.hpp"

namespace tamsket {

inline constexpr std::string_view kStoreFileName = "store.json";
inline constexpr std::string_view kTestDataPrefix = "test_data_";
inline constexpr std::string_view kThemeKey = "app_theme";
inline constexpr std::string_view kDefaultTheme = "light";
inline constexpr std::string_view kProjectsPrefix = "projects_lang_";
// Every store command reads the whole file on the window's thread; neither a read nor a
// write goes past this, so the store never holds what it could not read back.
inline constexpr std::size_t kMaxStoreBytes = 64 * 1024 * 1024;

// The file's written form: two-space indent, members in byte order at every depth,
// numbers in the kind they were read as, no final line break.
std::string store_text(const Json& value);

// "test_data_{testId}" when the value is an object whose "testId" is a string.
Result<std::string> test_data_key(const Json& test_data);

class KeyValueStore {
 public:
  explicit KeyValueStore(std::filesystem::path data_dir);

  const std::filesystem::path& file() const { return file_; }

  // The whole store: an empty object when the file is absent, unparsable or not an object.
  // Fails only when the file cannot be read (a FIFO, socket or device is not read), is
  // larger than kMaxStoreBytes or is not UTF-8.
  Result<Json> read() const;

  // The value under the key, or null.
  Result<Json> get(std::string_view key) const;
  // Inserts or replaces one member; creates the data folder when needed.
  Result<void> set(std::string_view key, Json value) const;
  // Removes one member; an absent file stays absent.
  Result<void> remove(std::string_view key) const;
  // Member names in byte order.
  Result<std::vector<std::string>> keys() const;

  Result<Json> get_test_data(std::string_view test_id) const;
  // Stores the whole object under "test_data_{testId}"; "testId" must be a string.
  Result<void> save_test_data(Json test_data) const;
  Result<std::string> get_theme() const;
  Result<void> set_theme(std::string_view theme) const;
  // Every project object under the "projects_lang_" keys, each with its "name".
  Result<Json> get_all_projects() const;

 private:
  Result<void> write(const Json& store) const;

  std::filesystem::path dir_;
  std::filesystem::path file_;
};

}  // namespace tamsket
