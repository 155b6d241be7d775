#pragma once
// Objects the native side holds for a page, known to the page by a resource id (rid): open
// files, line readers, watchers, pending updates. `plugin:resources|close` drops one.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace tamsket {

class Resource {
 public:
  virtual ~Resource() = default;
};

class ResourceTable {
 public:
  using Rid = std::uint32_t;

  Rid add(std::shared_ptr<Resource> resource);
  // The resource when it exists and is a T, else null.
  template <class T>
  std::shared_ptr<T> get(Rid rid) const {
    return std::dynamic_pointer_cast<T>(find(rid));
  }
  // Drops the resource; false when there was none.
  bool close(Rid rid);
  std::size_t size() const;
  void clear();

 private:
  std::shared_ptr<Resource> find(Rid rid) const;

  mutable std::mutex mutex_;
  std::map<Rid, std::shared_ptr<Resource>> entries_;
  Rid next_ = 1;
};

}  // namespace tamsket
