/*
 * Runs the fake toolchain program as a child process on a data folder and turns a failed run into
 * an error.
 */
#include "modules/bundled_compilers/fake_toolchains.hpp"

#include "support/subprocess.hpp"

namespace tamsket::testing {

std::filesystem::path fake_toolchains_tool() { return TAMSKET_FAKE_TOOLCHAINS_TOOL; }

Result<void> make_fake_toolchains(const std::filesystem::path& data_dir, const std::string& only, bool markers) {
  subprocess::Options o{.argv = {fake_toolchains_tool().string(), "--data", data_dir.string()}};
  if (!only.empty()) {
    o.argv.push_back("--only");
    o.argv.push_back(only);
  }
  if (!markers) o.argv.push_back("--no-markers");
  o.stdin_mode = subprocess::Stdio::Null;
  auto out = subprocess::run(o);
  // No result means the run itself failed; a program that ran but ended unsuccessfully is handled
  // next, with its error output added.
  if (!out) return std::unexpected(out.error());
  if (!out->status.success()) return fail("make-fake-toolchains: " + subprocess::describe(out->status) + ": " + out->err);
  return {};
}

}  // namespace tamsket::testing
