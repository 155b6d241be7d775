#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/app_handle.hpp"
#include "support/error.hpp"
#include "types/compiler.hpp"

namespace tamsket::languages {

// The name of the source's first "public class", or "Main".
std::string java_class_name(std::string_view source);

// Java with the installed JDK. compile moves the source to "{Class}.java" and writes the
// class files into the folder of the output path; run starts the class named by the
// program path's stem from the program path's folder.
class JavaLanguage {
 public:
  explicit JavaLanguage(AppHandle& app) : app_handle_(app) {}
  Result<std::string> compile(const std::filesystem::path& source, const std::filesystem::path& output) const;
  Result<ExecutionResult> run(const std::filesystem::path& program, const std::optional<std::string>& input) const;

 private:
  AppHandle& app_handle_;
};

}  // namespace tamsket::languages
