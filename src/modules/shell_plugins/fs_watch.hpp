#pragma once
// Watching files and folders for `plugin:fs|watch`: inotify read on a thread of the watch's
// own, so neither the window loop nor the worker pools wait on it.
//
// Each change reaches `on_event` as {"kind", "paths"}: kind "create", "modify", "remove",
// "rename" (paths [from, to], both inside the watch) or "other" (events were lost; paths are
// the watched roots). A name moved out of the watch is a "remove", one moved in a "create".
// Names beginning with "." are never reported nor descended into (the fs scope does not reach
// them) and links are not followed. With a delay, changes are held until `delay` passes
// without a new one and then sent in the order first seen, one event per kind with the paths
// merged (renames stay pairs). When a watched root is removed or moved away its "remove" is
// the last event of that root.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "modules/shell_plugins/resource_table.hpp"
#include "support/json.hpp"

namespace tamsket {

struct WatchOptions {
  bool recursive = false;
  std::chrono::milliseconds delay{0};
};

class FsWatch : public Resource {
 public:
  using Sink = std::function<void(const Json& event)>;

  // `roots` are resolved paths that exist. `on_end` runs once, after the last event.
  static std::expected<std::shared_ptr<FsWatch>, std::string> start(std::vector<std::filesystem::path> roots,
                                                                      WatchOptions options, Sink on_event,
                                                                      std::function<void()> on_end = {});
  // Stops the thread; no event is sent once this returns.
  ~FsWatch() override;

  FsWatch(const FsWatch&) = delete;
  FsWatch& operator=(const FsWatch&) = delete;

  struct State;

 private:
  explicit FsWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
  std::thread thread_;
};

}  // namespace tamsket
