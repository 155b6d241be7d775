/*
 * An app handle without a window: folders given at construction win over the defaults, and events
 * go to a replaceable callback.
 */
#include "harness/headless_app.hpp"

namespace tamsket {

HeadlessApp::HeadlessApp(std::optional<std::filesystem::path> data_dir,
                         std::optional<std::filesystem::path> config_dir, EventSink sink)
    : data_dir_(std::move(data_dir)), config_dir_(std::move(config_dir)), sink_(std::move(sink)) {}

// Clears the state while the sink and the runtime, destroyed after this body, still exist.
HeadlessApp::~HeadlessApp() { state().clear(); }

Result<std::filesystem::path> HeadlessApp::app_data_dir() const {
  if (data_dir_) return *data_dir_;
  return default_app_data_dir();
}

Result<std::filesystem::path> HeadlessApp::app_config_dir() const {
  if (config_dir_) return *config_dir_;
  return default_app_config_dir();
}

void HeadlessApp::emit_json(std::string_view event, std::string payload_json) {
  // Held during the callback, so a sink must not call emit_json or set_sink on this app.
  std::lock_guard lock(sink_mutex_);
  if (sink_) sink_(event, payload_json);
}

void HeadlessApp::set_sink(EventSink sink) {
  std::lock_guard lock(sink_mutex_);
  sink_ = std::move(sink);
}

}  // namespace tamsket
