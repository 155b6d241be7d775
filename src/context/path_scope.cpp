/*
 * Decides whether an absolute path lies inside a set of glob patterns. Paths and patterns are
 * split into components and matched one by one, with "**" handled across components and the other
 * wildcards within one name. check_scope ties this together: it refuses unclean paths, matches the
 * path as written, then resolves symlinks and matches the result again.
 */
#include "context/path_scope.hpp"

#include <string>

namespace tamsket {

// Greedy matching that returns only to the latest "*": star is its place in the pattern, mark the
// text position where its run ends. On a mismatch the run grows by one byte and matching resumes
// after the star. "*.js" on "a.b.js" fails at "b", then stretches the run to "a.b" and succeeds.
bool wildcard_matches(std::string_view pat, std::string_view s) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < s.size()) {
    if (p < pat.size() && (pat[p] == '?' || pat[p] == s[n])) {
      ++p, ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

namespace {

std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) out.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// One name against one pattern segment; wildcards never match a leading ".".
bool segment_matches(std::string_view pat, std::string_view name) {
  if (!name.empty() && name[0] == '.' && (pat.empty() || pat[0] != '.')) return false;
  return wildcard_matches(pat, name);
}

bool match_from(const std::vector<std::string_view>& pat, std::size_t pi, const std::vector<std::string_view>& path,
                std::size_t ni) {
  if (pi == pat.size()) return ni == path.size();
  if (pat[pi] == "**") {
    for (std::size_t k = ni;; ++k) {
      if (match_from(pat, pi + 1, path, k)) return true;
      if (k == path.size() || path[k].starts_with('.')) return false;
    }
  }
  if (ni == path.size() || !segment_matches(pat[pi], path[ni])) return false;
  return match_from(pat, pi + 1, path, ni + 1);
}

}  // namespace

bool is_clean_absolute(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  // File calls taking C strings stop at the first NUL, so the name opened would differ from the
  // one checked.
  if (path.find('\0') != std::string_view::npos) return false;
  std::size_t i = 1;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    auto seg = path.substr(i, j - i);
    // An empty last component is accepted, so "/a/" passes while "/a//b" does not.
    if (seg == "." || seg == ".." || (seg.empty() && j != path.size())) return false;
    i = j + 1;
  }
  return true;
}

bool scope_pattern_matches(std::string_view pattern, std::string_view path, std::string_view app_data) {
  std::string expanded(pattern);
  if (expanded.starts_with("$APPDATA")) expanded = std::string(app_data) + expanded.substr(8);
  // The data folder's own components are literal: only what follows it is globbed.
  auto base = split(app_data);
  auto pat = split(expanded);
  auto segs = split(path);
  if (pattern.starts_with("$APPDATA")) {
    if (segs.size() < base.size()) return false;
    for (std::size_t i = 0; i < base.size(); ++i) {
      if (segs[i] != base[i]) return false;
    }
    // Both lists start with the data folder's components: for "/home/u/d" globbing begins at index
    // 3.
    return match_from(pat, base.size(), segs, base.size());
  }
  return match_from(pat, 0, segs, 0);
}

ScopeCheck check_scope(std::string_view path, const std::vector<std::string_view>& patterns,
                       const std::filesystem::path& app_data) {
  ScopeCheck out;
  if (!is_clean_absolute(path)) return out;
  auto in_scope = [&](std::string_view p, std::string_view base) {
    for (auto pat : patterns) {
      if (scope_pattern_matches(pat, p, base)) return true;
    }
    return false;
  };
  std::string base = app_data.lexically_normal().string();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // Checked before the disk is touched, so Missing is reported only for paths whose written form
  // is in scope.
  if (!in_scope(path, base)) return out;

  std::error_code ec;
  // The data folder may itself be reached through a link, so a resolved path must be compared with
  // the resolved base.
  auto real_base = std::filesystem::canonical(app_data, ec);
  if (ec) {
    out.verdict = ScopeVerdict::Missing;
    return out;
  }
  auto real = std::filesystem::canonical(std::filesystem::path(std::string(path)), ec);
  if (ec) {
    out.verdict = ScopeVerdict::Missing;
    return out;
  }
  if (!in_scope(real.string(), real_base.string())) return out;
  out.verdict = ScopeVerdict::Allowed;
  out.resolved = std::move(real);
  return out;
}

}  // namespace tamsket
