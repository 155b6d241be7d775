#pragma once
// The C and C++ back-ends share everything but a few names and arguments.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_handle.hpp"
#include "support/error.hpp"
#include "types/compiler.hpp"

namespace tamsket::languages {

struct CFamily {
  Language language;
  std::string_view statement;      // inserted after the opening brace of main
  std::string_view header;         // what the statement needs declared
  std::string_view std_flag;       // empty for C
  std::string_view not_found;      // no compiler installed
  std::string_view warn_tag;       // "[CLanguage]" or "[CppLanguage]"
};

// The source with its standard output unbuffered, and whether the statement went in.
struct Rewrite {
  std::string text;
  bool inserted = false;
};
Rewrite unbuffer_main(std::string_view source, std::string_view statement);

Result<std::string> compile_c_family(AppHandle& app, const CFamily& family, const std::filesystem::path& source,
                                     const std::filesystem::path& output);
Result<ExecutionResult> run_native(AppHandle& app, const std::filesystem::path& program, const std::optional<std::string>& input);

}  // namespace tamsket::languages
