/*
 * Gives a test its own folder: the constructor makes it under the system's temporary folder, and
 * the destructor deletes it with its contents.
 */
#include "testing/temp_dir.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tamsket::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tamsket-test-XXXXXX").string();
  // mkdtemp writes the unique name over the six X in place, so tmpl is the real path only after
  // this call.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

}  // namespace tamsket::testing
