#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_handle.hpp"
#include "support/error.hpp"
#include "types/compiler.hpp"

namespace tamsket::languages {

// Standard error without the interpreter's start-up noise about extensions and libraries
// that failed to load, and without blank lines; the lines left are joined by line feeds.
std::string filter_php_warnings(std::string_view stderr_text);

// Runs a source file once with the installed PHP ("-n": no configuration file).
class PhpLanguage {
 public:
  explicit PhpLanguage(AppHandle& app) : app_handle_(app) {}
  Result<ExecutionResult> run(const std::filesystem::path& program, const std::optional<std::string>& input) const;

 private:
  AppHandle& app_handle_;
};

}  // namespace tamsket::languages
