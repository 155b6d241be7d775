#pragma once
// Live processes found through /proc, for tests that check what a run left behind.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tamsket::testing {

// Processes whose command line names something under `dir` (the run's files live there);
// zombies are not counted.
inline std::vector<pid_t> processes_using(const std::filesystem::path& dir) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const auto name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // getline, not a stream iterator: a process that ends while it is read fails the read,
    // which the iterator throws and getline turns into a failed stream.
    std::ifstream in(e.path() / "cmdline", std::ios::binary);
    std::string cmdline;
    std::getline(in, cmdline, '\n');
    char state = '?';
    std::ifstream stat(e.path() / "stat");
    std::string line;
    std::getline(stat, line);
    if (auto close = line.rfind(')'); close != std::string::npos && close + 2 < line.size()) state = line[close + 2];
    if (state != 'Z' && cmdline.find(dir.string()) != std::string::npos) found.push_back(std::stoi(name));
  }
  return found;
}

}  // namespace tamsket::testing
