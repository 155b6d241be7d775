#pragma once
// The record kept (sealed) in each installed lab's "index.bin", and the summary of a lab
// the interface lists.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"
#include "support/json.hpp"

namespace tamsket::duzivev_labs {

struct StoredFile {
  std::string blob;
  std::uint64_t size = 0;
  std::string md5;
  std::optional<std::string> content_type;
  std::optional<std::string> content_encoding;

  bool operator==(const StoredFile&) const = default;
};

struct LabIndex {
  std::int64_t lab_id = 0;
  std::string name;
  std::string entry;
  std::string updated_at;
  std::string downloaded_at;
  std::map<std::string, StoredFile> files;  // ordered by path, byte-wise

  bool operator==(const LabIndex&) const = default;
};

struct DuzivevLabInfo {
  std::int64_t lab_id = 0;
  std::string name;
  std::string entry;
  std::string updated_at;
  std::string downloaded_at;
  std::uint64_t total_size = 0;
  std::uint64_t file_count = 0;

  static DuzivevLabInfo from(const LabIndex& index);
  OrderedJson to_json() const;
  bool operator==(const DuzivevLabInfo&) const = default;
};

// Compact JSON, keys in declared order, files by path, absent optionals as null.
std::string write_index_json(const LabIndex& index);
// Any key order; unknown keys ignored; a key twice in one record, a missing or mistyped
// member, or a blob name that is not the one its path gives is an error.
Result<LabIndex> read_index_json(std::string_view text);

}  // namespace tamsket::duzivev_labs
