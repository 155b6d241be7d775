#pragma once
// The vocabulary shared by code execution and toolchain provisioning.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.hpp"

namespace tamsket {

enum class Language { C, Cpp, Java, JavaScript, PHP, Python, PythonML };

// Case-insensitive, exact otherwise: no trimming, no aliases beyond the accepted names.
std::optional<Language> language_from_str(std::string_view text);
std::string_view debug_name(Language lang);
// Names the toolchain: "gcc" (C, C++), "java", "node", "php", "python" (Python, PythonML).
std::string_view install_key(Language lang);
// The run's source file name for a file id (a UUID), e.g. "{id}.c"; Java is always "Main.java".
std::string source_file_name(Language lang, std::string_view file_id);

struct ExecutionResult {
  bool success = false;
  std::optional<std::string> output;
  std::optional<std::string> error;
  std::uint64_t execution_time = 0;  // whole milliseconds

  OrderedJson to_json() const;
};

struct PlatformInfo {
  std::string os;
  std::string arch;
  std::string platform_key;
};

}  // namespace tamsket
