#include "languages/c_family.hpp"

#include "languages/language.hpp"
#include "modules/bundled_compilers/bundled_compilers.hpp"
#include "support/log.hpp"

namespace tamsket::languages {
namespace {

bool ident_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The first "main" that stands as a name and is followed by "(": a longer word such as
// "domain" or "main_loop" is not the entry point, and a brace after it may open a structure.
std::size_t find_main(std::string_view s) {
  for (std::size_t at = s.find("main"); at != std::string_view::npos; at = s.find("main", at + 1)) {
    if (at > 0 && ident_char(s[at - 1])) continue;
    std::size_t k = at + 4;
    if (k < s.size() && ident_char(s[k])) continue;
    while (k < s.size() && (s[k] == ' ' || s[k] == '\t' || s[k] == '\n' || s[k] == '\r')) ++k;
    if (k < s.size() && s[k] == '(') return at;
  }
  return std::string_view::npos;
}

}  // namespace

Rewrite unbuffer_main(std::string_view source, std::string_view statement) {
  const std::size_t at = find_main(source);
  if (at == std::string_view::npos) return {std::string(source), false};
  const std::size_t brace = source.find('{', at);
  if (brace == std::string_view::npos) return {std::string(source), false};
  std::string text;
  text.reserve(source.size() + statement.size() + 6);
  text.append(source.substr(0, brace + 1));
  text.append("\n    ");
  text.append(statement);
  text.append("\n");
  text.append(source.substr(brace + 1));
  return {std::move(text), true};
}

Result<std::string> compile_c_family(AppHandle& app, const CFamily& family, const std::filesystem::path& source,
                                     const std::filesystem::path& output) {
  auto text = read_source(source);
  if (!text) return std::unexpected(text.error());
  Rewrite rewrite = unbuffer_main(*text, family.statement);
  if (!rewrite.inserted) log::warn("{} Could not find main function, skipping buffering fix", family.warn_tag);
  if (auto w = write_source(source, rewrite.text); !w) return std::unexpected(w.error());

  auto compilers = BundledCompilers::create(app);
  if (!compilers) return std::unexpected(compilers.error());
  auto compiler = compilers->get_compiler_path(family.language);
  if (!compiler) return fail(std::string(family.not_found));

  std::vector<std::string> argv{compiler->string()};
  if (!family.std_flag.empty()) argv.emplace_back(family.std_flag);
  // The inserted statement needs its header; a program that never included it must still
  // compile, and a forced include keeps the program's own line numbers.
  if (rewrite.inserted) {
    argv.emplace_back("-include");
    argv.emplace_back(family.header);
  }
  argv.push_back(source.string());
  argv.emplace_back("-o");
  argv.push_back(output.string());
  return run_compiler(app, std::move(argv));
}

Result<ExecutionResult> run_native(AppHandle& app, const std::filesystem::path& program, const std::optional<std::string>& input) {
  const auto start = std::chrono::steady_clock::now();
  auto out = run_to_end(app, {program.string()}, input);
  if (!out) return std::unexpected(out.error());
  return make_result(*out, start);
}

}  // namespace tamsket::languages
