/*
 * Compiles and runs Java programs with the tools BundledCompilers finds. The class name links the
 * two steps: compile names the source file after the public class, and run takes the class to
 * start from the stem of the program path. That path must therefore lie in the class output folder
 * and carry the class name.
 */
#include "languages/java.hpp"

#include <regex>

#include "languages/language.hpp"
#include "modules/bundled_compilers/bundled_compilers.hpp"
#include "support/log.hpp"
#include "support/text.hpp"

namespace tamsket::languages {

std::string java_class_name(std::string_view source) {
  static const std::regex pattern(R"(public\s+class\s+([A-Za-z0-9_]+))");
  std::match_results<std::string_view::const_iterator> m;
  if (std::regex_search(source.begin(), source.end(), m, pattern)) return m[1].str();
  log::warn("[JavaLanguage] Could not extract class name, using fallback: Main");
  return "Main";
}

Result<std::string> JavaLanguage::compile(const std::filesystem::path& source,
                                          const std::filesystem::path& output) const {
  auto text = read_source(source);
  if (!text) return std::unexpected(text.error());
  // javac requires a public class to stand in a file of the same name. After a successful rename
  // the caller's source path no longer exists.
  const auto target = source.parent_path() / (java_class_name(*text) + ".java");
  if (target != source) {
    std::error_code ec;
    std::filesystem::rename(source, target, ec);
    if (ec) return fail(os_error_text(ec.value()));
  }
  auto compilers = BundledCompilers::create(app_handle_);
  if (!compilers) return std::unexpected(compilers.error());
  auto javac = compilers->get_javac_path();
  if (!javac) return fail("javac not found");
  // Only the folder of output is used; javac names the class files itself.
  const auto out_dir = output.parent_path();
  if (out_dir.empty()) return fail("Invalid output path");
  return run_compiler(app_handle_, {javac->string(), "-d", out_dir.string(), target.string()});
}

Result<ExecutionResult> JavaLanguage::run(const std::filesystem::path& program,
                                          const std::optional<std::string>& input) const {
  // Taken before the tool lookup, so time measured from here includes that and the start of the
  // Java machine.
  const auto start = std::chrono::steady_clock::now();
  auto compilers = BundledCompilers::create(app_handle_);
  if (!compilers) return std::unexpected(compilers.error());
  auto java = compilers->get_compiler_path(Language::Java);
  if (!java) return fail("java not found");
  if (!program.has_filename() || program.filename() == "..") return fail("Invalid executable path");
  // "/tmp/x/Foo.class" starts class "Foo" with "/tmp/x" as class path.
  const std::string class_name = lossy_utf8(program.stem().native());
  auto out = run_to_end(app_handle_, {java->string(), "-cp", program.parent_path().string(), class_name}, input);
  if (!out) return std::unexpected(out.error());
  return make_result(*out, start);
}

}  // namespace tamsket::languages
