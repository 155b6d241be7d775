/*
 * Decides whether a path lies in a protected folder of the data directory and answers with the
 * refusal text if so. Path and folders both go through resolved, which follows symbolic links as
 * far as the path exists, and are then compared component by component. On request the path's own
 * entry is judged too, without following a link in its last name.
 */
#include "modules/protected_folders.hpp"

#include <climits>
#include <deque>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "support/text.hpp"

namespace tamsket {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows before ELOOP

// Empty parts vanish, so "//a/b/" gives a, b. With `front` the parts keep their order ahead of
// what is already waiting.
void split_into(std::string_view text, std::deque<std::string>& out, bool front) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= text.size()) {
    auto j = text.find('/', i);
    if (j == std::string_view::npos) j = text.size();
    if (j > i) parts.emplace_back(text.substr(i, j - i));
    i = j + 1;
  }
  if (front) {
    out.insert(out.begin(), parts.begin(), parts.end());
  } else {
    out.insert(out.end(), parts.begin(), parts.end());
  }
}

std::string join(bool absolute, const std::vector<std::string>& parts) {
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  if (out.empty()) out = ".";
  return out;
}

std::string absolute_text(const std::filesystem::path& path) {
  std::string text = path.string();
  if (text.starts_with('/')) return text;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd)) return std::string(cwd) + "/" + text;
  return text;  // no working folder: the relative path alone
}

std::vector<std::string> text_components(const std::filesystem::path& path) {
  std::deque<std::string> parts;
  split_into(lossy_utf8(path.string()), parts, false);
  return {parts.begin(), parts.end()};
}

// Whole names are compared, so /d/keys2 is not below /d/keys, while the folder itself counts as
// inside.
bool at_or_below(const std::vector<std::string>& path, const std::vector<std::string>& folder) {
  if (folder.size() > path.size()) return false;
  for (std::size_t i = 0; i < folder.size(); ++i)
    if (path[i] != folder[i]) return false;
  return true;
}

}  // namespace

// Walks the components as the kernel would, putting a link's target back in the queue. With /a/l
// linking to ../b, /a/l/x queues "..", b, x after a and ends as /b/x.
std::filesystem::path resolved(const std::filesystem::path& path) {
  const std::string start = absolute_text(path);
  const bool absolute = start.starts_with('/');
  std::deque<std::string> todo;
  split_into(start, todo, false);
  std::vector<std::string> parts;
  // parts[0, known) exist and contain no symbolic link; below them only text applies.
  std::size_t known = 0;
  int links = 0;
  while (!todo.empty()) {
    std::string c = std::move(todo.front());
    todo.pop_front();
    if (c == ".") continue;
    if (c == "..") {
      // Above a resolved folder this is its real parent, as the kernel takes it.
      if (!parts.empty()) parts.pop_back();
      if (known > parts.size()) known = parts.size();
      continue;
    }
    parts.push_back(std::move(c));
    // Below a name that could not be looked up, the rest is kept as text; a later ".." can climb
    // back to the known part, and lookups resume.
    if (known + 1 != parts.size()) continue;
    const std::string here = join(absolute, parts);
    struct stat st {};
    if (::lstat(here.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      // Ends link loops: past the limit the link's name stays as plain text.
      if (links >= kMaxLinks) continue;
      ++links;
      std::string target(PATH_MAX, '\0');
      ssize_t n = ::readlink(here.c_str(), target.data(), target.size());
      if (n < 0) continue;
      target.resize(static_cast<std::size_t>(n));
      // The target replaces the link's name: a relative one continues from the link's folder, an
      // absolute one restarts at the root.
      parts.pop_back();
      if (target.starts_with('/')) {
        if (!absolute) continue;  // cannot happen for absolute input; keep the text
        parts.clear();
        known = 0;
      }
      split_into(target, todo, true);
      continue;
    }
    known = parts.size();
  }
  return join(absolute, parts);
}

// Resolves only the parent, so a link is placed where it sits, not where it points. Paths ending
// in "." or ".." have no name of their own and are resolved whole.
std::filesystem::path resolved_entry(const std::filesystem::path& path) {
  const std::string text = path.string();
  std::deque<std::string> parts;
  split_into(text, parts, false);
  if (parts.empty() || parts.back() == "." || parts.back() == "..") return resolved(path);
  const std::string name = parts.back();
  // Only slashes can follow the last name, so the last match is that component: "a/b/" gives
  // parent "a/".
  const auto cut = text.rfind(name);
  std::string parent = text.substr(0, cut);
  if (parent.empty()) parent = ".";
  return resolved(parent) / name;
}

std::optional<std::string> refuse_protected(const Result<std::filesystem::path>& data_dir,
                                            std::string_view path, bool entry_too) {
  if (!data_dir) return std::nullopt;
  const std::filesystem::path p{std::string(path)};
  const auto target = text_components(resolved(p));
  std::vector<std::string> entry;
  if (entry_too) entry = text_components(resolved_entry(p));
  for (auto name : kProtectedFolders) {
    // Resolved as well, so a data folder reached through a link still compares equal.
    const auto folder = text_components(resolved(*data_dir / name));
    if (at_or_below(target, folder) || (entry_too && at_or_below(entry, folder)))
      return std::string(kProtectedRefusal);
  }
  return std::nullopt;
}

}  // namespace tamsket
