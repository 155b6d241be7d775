/*
 * Keeps shared resources under numeric ids, with one mutex guarding both the map and the id
 * counter.
 */
#include "modules/shell_plugins/resource_table.hpp"

namespace tamsket {

ResourceTable::Rid ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  Rid rid = next_++;
  // After 4294967295 the counter wraps to 0 and is moved on, so 0 is never given out.
  if (next_ == 0) next_ = 1;
  entries_[rid] = std::move(resource);
  return rid;
}

bool ResourceTable::close(Rid rid) {
  std::shared_ptr<Resource> gone;  // destroyed outside the lock
  std::lock_guard lock(mutex_);
  auto it = entries_.find(rid);
  if (it == entries_.end()) return false;
  gone = std::move(it->second);
  entries_.erase(it);
  return true;
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void ResourceTable::clear() {
  // Declared before the lock, so the resources are released after unlocking.
  std::map<Rid, std::shared_ptr<Resource>> gone;
  std::lock_guard lock(mutex_);
  gone.swap(entries_);
}

std::shared_ptr<Resource> ResourceTable::find(Rid rid) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(rid);
  return it == entries_.end() ? nullptr : it->second;
}

}  // namespace tamsket
