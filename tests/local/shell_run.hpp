#pragma once
// Runs the real harness (or any command line) in a child shell for the local-services tests.
#include <array>
#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace tamsket::testing {

struct ShellRun {
  int status = -1;
  std::string out;
};

// Single-quoted for /bin/sh.
inline std::string sh_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

inline ShellRun run_shell(const std::string& command) {
  ShellRun r;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (auto n = std::fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

inline std::string harness_path() { return TAMSKET_HARNESS; }

}  // namespace tamsket::testing
