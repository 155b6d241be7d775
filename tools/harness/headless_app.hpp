#pragma once
// An AppHandle without a window: fixed folders, events handed to a callback in order.
#include <functional>
#include <mutex>
#include <optional>

#include "lib/app_handle.hpp"

namespace tamsket {

class HeadlessApp : public AppHandle {
 public:
  using EventSink = std::function<void(std::string_view event, std::string_view payload_json)>;

  // Folders default to the program's own XDG resolution when not given.
  HeadlessApp(std::optional<std::filesystem::path> data_dir = std::nullopt,
              std::optional<std::filesystem::path> config_dir = std::nullopt, EventSink sink = {});
  ~HeadlessApp() override;

  Result<std::filesystem::path> app_data_dir() const override;
  Result<std::filesystem::path> app_config_dir() const override;
  void emit_json(std::string_view event, std::string payload_json) override;
  Runtime& runtime() override { return runtime_; }

  void set_sink(EventSink sink);

 private:
  std::optional<std::filesystem::path> data_dir_, config_dir_;
  std::mutex sink_mutex_;
  EventSink sink_;
  Runtime runtime_;
};

}  // namespace tamsket
