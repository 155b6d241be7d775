#pragma once
// tools/tamsket-harness run once through the shell, for tests of a command's printed answer.
#include <array>
#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace tamsket::testing {

struct HarnessRun {
  int status;
  std::string out;
};

// `harness` is the binary, `args` its arguments as shell words.
inline HarnessRun run_harness(const std::string& harness, const std::string& args) {
  std::string cmd = harness;
  cmd += ' ';
  cmd += args;
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 65536> buf{};
  while (auto n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  const int st = ::pclose(p);
  return {WEXITSTATUS(st), out};
}

}  // namespace tamsket::testing
