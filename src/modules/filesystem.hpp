#pragma once
// The work folder for program runs: "halvik-compiler-<uid>" under the temp folder,
// private to the user who runs the program.
#include <cstddef>
#include <filesystem>
#include <string_view>

#include "support/error.hpp"

namespace tamsket {

class FileSystem {
 public:
  // Creates the folder (mode 0700) when missing and checks that it is a real directory
  // owned by this user with no group or other access.
  static Result<FileSystem> create();
  // Same, under a given temp folder (tests).
  static Result<FileSystem> create_in(const std::filesystem::path& temp_dir);
  // Where create_in puts the folder; nothing is checked or made.
  static std::filesystem::path work_dir_in(const std::filesystem::path& temp_dir);

  const std::filesystem::path& work_dir() const { return work_dir_; }

  // Writes the text as the whole file and returns its path.
  Result<std::filesystem::path> write_file(std::string_view name, std::string_view contents) const;
  // Removes one file; a name that is already gone is success.
  Result<void> delete_file(std::string_view name) const;
  // Removes base + each run suffix and the bare base; never fails.
  void cleanup(std::string_view base) const;

  // A one-shot run's hold on its files: the marker "{base}.run", locked while the run lasts.
  // Dropping it removes the marker (the run removes its files first); a killed or crashed
  // run's marker stays, unlocked, for the next start to find.
  class RunClaim {
   public:
    RunClaim(RunClaim&& other) noexcept;
    RunClaim& operator=(RunClaim&&) = delete;
    ~RunClaim();

   private:
    friend class FileSystem;
    RunClaim(std::filesystem::path marker, int fd) : marker_(std::move(marker)), fd_(fd) {}
    std::filesystem::path marker_;
    int fd_ = -1;
  };
  Result<RunClaim> claim_run(std::string_view base) const;

  // Removes the files of the one-shot runs that outlived their program: markers nobody holds
  // any more. Runs of other processes still going hold theirs. Returns how many were swept.
  std::size_t sweep_abandoned_runs() const;

 private:
  explicit FileSystem(std::filesystem::path dir) : work_dir_(std::move(dir)) {}
  std::filesystem::path work_dir_;
};

// TMPDIR when set, else /tmp.
std::filesystem::path system_temp_dir();

}  // namespace tamsket
