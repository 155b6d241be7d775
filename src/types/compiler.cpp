/*
 * Turns a caller's language name into a Language, and a Language into the strings that later steps
 * need: a debug name, a toolchain key and a source file name. Text is folded and matched once in
 * language_from_str; the other functions switch on the enum value. The result of a run is written
 * out as JSON with a fixed key order.
 */
#include "types/compiler.hpp"

#include <fmt/format.h>

namespace tamsket {

std::optional<Language> language_from_str(std::string_view text) {
  // All accepted names are ASCII and no non-ASCII character lower-cases into one of their
  // letters (the Kelvin sign's "k" appears in none), so ASCII folding is the full mapping here.
  std::string lower(text);
  for (auto& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "c") return Language::C;
  // Folding comes first, so "C++" becomes "c++" and matches here.
  if (lower == "cpp" || lower == "c++") return Language::Cpp;
  if (lower == "java") return Language::Java;
  if (lower == "js" || lower == "javascript") return Language::JavaScript;
  if (lower == "php") return Language::PHP;
  if (lower == "python") return Language::Python;
  if (lower == "pythonml") return Language::PythonML;
  return std::nullopt;
}

std::string_view debug_name(Language lang) {
  switch (lang) {
    case Language::C: return "C";
    case Language::Cpp: return "Cpp";
    case Language::Java: return "Java";
    case Language::JavaScript: return "JavaScript";
    case Language::PHP: return "PHP";
    case Language::Python: return "Python";
    case Language::PythonML: return "PythonML";
  }
  // Reached just for a value outside the enumerators; without a default label, a compiler can warn
  // when a new language lacks a case.
  return "";
}

std::string_view install_key(Language lang) {
  switch (lang) {
    case Language::C:
    case Language::Cpp: return "gcc";
    case Language::Java: return "java";
    case Language::JavaScript: return "node";
    case Language::PHP: return "php";
    case Language::Python:
    case Language::PythonML: return "python";
  }
  return "";
}

std::string source_file_name(Language lang, std::string_view file_id) {
  switch (lang) {
    case Language::C: return fmt::format("{}.c", file_id);
    case Language::Cpp: return fmt::format("{}.cpp", file_id);
    // Ignores file_id, so two Java runs in one directory would get the same source path.
    case Language::Java: return "Main.java";
    case Language::JavaScript: return fmt::format("{}.js", file_id);
    case Language::PHP: return fmt::format("{}.php", file_id);
    case Language::Python:
    case Language::PythonML: return fmt::format("{}.py", file_id);
  }
  return "";
}

OrderedJson ExecutionResult::to_json() const {
  OrderedJson j;
  j["success"] = success;
  // An absent text becomes null while an empty one stays "", so readers can tell the two apart.
  j["output"] = output ? OrderedJson(*output) : OrderedJson(nullptr);
  j["error"] = error ? OrderedJson(*error) : OrderedJson(nullptr);
  j["execution_time"] = execution_time;
  return j;
}

}  // namespace tamsket
