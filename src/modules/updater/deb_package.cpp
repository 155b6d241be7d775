/*
 * Reads the control fields of a downloaded Debian package, tests them against the expected name,
 * architecture and versions, and shortens an installer's output to one message. Reading and
 * version comparison are left to dpkg-deb and dpkg, run through run_quietly, whose callers judge
 * the exit status themselves. check_offered_package works on the fields read_deb_fields returns.
 * Nothing is kept between calls.
 */
#include "modules/updater/deb_package.hpp"

#include <fmt/format.h>

#include "support/subprocess.hpp"

namespace tamsket::updater {
namespace {

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return std::string(s);
}

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not replaced again. An empty search text would match at every position, hence the early
// return.
std::string without(std::string text, std::string_view what, std::string_view by) {
  if (what.empty()) return text;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
    text.replace(at, what.size(), by);
  return text;
}

// LC_ALL=C keeps the tools' messages untranslated, which the prefix test in read_deb_fields relies
// on.
Result<subprocess::Output> run_quietly(std::vector<std::string> argv) {
  auto out = subprocess::run({.argv = std::move(argv), .env_set = {{"LC_ALL", "C"}}, .stdin_mode = subprocess::Stdio::Null},
                             {}, {.max_output = 1 << 20, .timeout = std::chrono::minutes(2)});
  if (!out) return std::unexpected(out.error());
  return out;
}

}  // namespace

Result<DebFields> read_deb_fields(const std::filesystem::path& file) {
  // Asked for several fields, dpkg-deb prints "Name: value" lines; for a single one it would print
  // the bare value and the parser below would find no key.
  auto out = run_quietly({"dpkg-deb", "-f", file.string(), "Package", "Version", "Architecture"});
  if (!out) return fail(fmt::format("the downloaded update could not be read: {}", out.error().message));
  if (!out->status.success()) {
    std::string why = trimmed(without(out->err, file.string(), file.filename().string()));
    if (why.starts_with("dpkg-deb: error: ")) why.erase(0, 17);
    return fail(fmt::format("the downloaded update is not a Debian package{}{}", why.empty() ? "" : ": ", why));
  }
  DebFields f;
  std::string_view rest = out->out;
  while (!rest.empty()) {
    auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // Without the npos case, end + 1 would wrap to 0 and a last line lacking its newline would be
    // parsed forever.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // The first colon splits the line, so an epoch stays in the value: "Version: 1:2.0-1" gives
    // 1:2.0-1.
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = line.substr(0, colon);
    std::string value = trimmed(line.substr(colon + 1));
    if (key == "Package") f.package = std::move(value);
    else if (key == "Version") f.version = std::move(value);
    else if (key == "Architecture") f.architecture = std::move(value);
  }
  if (f.package.empty() || f.version.empty() || f.architecture.empty())
    return fail("the downloaded update is not a Debian package: its control file lacks Package, Version or Architecture");
  return f;
}

// dpkg answers by exit status: 0 when the relation holds, 1 when not, anything else an error. It
// orders by Debian's rules, so 1.10 is greater than 1.9, which comparing as text would reverse.
Result<bool> deb_versions(std::string_view a, std::string_view op, std::string_view b) {
  auto out = run_quietly({"dpkg", "--compare-versions", std::string(a), std::string(op), std::string(b)});
  if (!out) return fail(fmt::format("versions could not be compared: {}", out.error().message));
  if (out->status.code == 0) return true;
  if (out->status.code == 1) return false;
  return fail(fmt::format("the versions {} and {} could not be compared: {}", a, b, trimmed(out->err)));
}

Result<std::string> deb_architecture() {
  auto out = run_quietly({"dpkg", "--print-architecture"});
  if (!out) return fail(fmt::format("this machine's package architecture is unknown: {}", out.error().message));
  std::string arch = trimmed(out->out);
  if (!out->status.success() || arch.empty())
    return fail(fmt::format("this machine's package architecture is unknown: {}", trimmed(out->err)));
  return arch;
}

Result<void> check_offered_package(const DebFields& f, std::string_view name, std::string_view architecture,
                                   std::string_view offered_version, std::string_view running_version) {
  if (f.package != name) return fail(fmt::format("the downloaded package is {}, not {}", f.package, name));
  if (f.architecture != architecture)
    return fail(fmt::format("the downloaded package is built for {}, not for this machine ({})", f.architecture,
                            architecture));
  // Compared by dpkg, not as text, since different spellings can be equal: 1.0 and 1.0-0 are the
  // same version.
  auto same = deb_versions(f.version, "eq", offered_version);
  if (!same) return std::unexpected(same.error());
  if (!*same)
    return fail(fmt::format("the downloaded package is version {}, not the offered {}", f.version, offered_version));
  // Strictly greater, so the running version itself is refused as well as an older one.
  auto newer = deb_versions(f.version, "gt", running_version);
  if (!newer) return std::unexpected(newer.error());
  if (!*newer)
    return fail(fmt::format("the downloaded package's version {} is not newer than the running {}", f.version,
                            running_version));
  return {};
}

std::string installer_failure(std::string_view output, const std::filesystem::path& staged) {
  const std::string folder = staged.parent_path().string() + "/";
  std::string picked, last;
  std::string_view rest = output;
  while (!rest.empty()) {
    auto end = rest.find('\n');
    std::string line = trimmed(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty()) continue;
    last = line;
    // apt's errors, and the lines naming what the package needs and cannot have.
    bool wanted = line.starts_with("E: ") || line.find("Depends:") != std::string::npos ||
                  line.find("Conflicts:") != std::string::npos || line.find("Breaks:") != std::string::npos ||
                  line.starts_with("dpkg: error") || line.starts_with("install-update: ");
    if (!wanted) continue;
    // Tested before a line is added, so lines are kept whole and the text can pass 1500 by the
    // last one.
    if (picked.size() > 1500) break;
    if (!picked.empty()) picked += "; ";
    picked += line;
  }
  // With no line recognized, the last non-empty one stands in; blank output gives an empty string.
  if (picked.empty()) picked = last;
  return without(without(picked, staged.string(), staged.filename().string()), folder, "");
}

}  // namespace tamsket::updater
