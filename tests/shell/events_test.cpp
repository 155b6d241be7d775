#include "shell/events.hpp"

#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/json.hpp"

namespace tamsket::shell {
namespace {

// A main loop stand-in: scheduled work runs when the test pumps it.
struct Loop {
  std::mutex mutex;
  std::vector<std::function<void()>> queue;
  std::vector<std::pair<std::string, std::string>> delivered;  // (webview, script)

  EventHub hub{[this](const std::string& v, const std::string& s) { delivered.emplace_back(v, s); },
               [this](std::function<void()> fn) {
                 std::lock_guard lock(mutex);
                 queue.push_back(std::move(fn));
               }};
  void pump() {
    for (;;) {
      std::vector<std::function<void()>> now;
      {
        std::lock_guard lock(mutex);
        now.swap(queue);
      }
      if (now.empty()) return;
      for (auto& fn : now) fn();
    }
  }
};

TEST(EventHub, KeepsEmitOrderAcrossThreadsPerEmitter) {
  Loop loop;
  loop.hub.listen("tick", {}, "main", 7);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&loop, t] {
      for (int i = 0; i < 250; ++i) loop.hub.emit("tick", fmt::format("{{\"t\":{},\"i\":{}}}", t, i));
    });
  }
  for (auto& th : threads) th.join();
  loop.pump();
  ASSERT_EQ(loop.delivered.size(), 1000u);
  int last[4] = {-1, -1, -1, -1};
  for (const auto& [view, script] : loop.delivered) {
    EXPECT_EQ(view, "main");
    auto open = script.find("\"payload\":");
    auto payload = parse_json(script.substr(open + 10, script.rfind("})") - open - 10));
    ASSERT_TRUE(payload) << script;
    int t = (*payload)["t"], i = (*payload)["i"];
    EXPECT_EQ(i, last[t] + 1);
    last[t] = i;
  }
}

TEST(EventHub, ListenersByNameTargetAndPage) {
  Loop loop;
  auto a = loop.hub.listen("progress", {}, "main", 1);
  loop.hub.listen("progress", {EventTarget::Kind::AnyLabel, "main"}, "main", 2);
  loop.hub.listen("progress", {EventTarget::Kind::AnyLabel, "other"}, "pdf", 3);
  loop.hub.listen("other-event", {}, "main", 4);
  loop.hub.emit("progress", "1");
  loop.pump();
  EXPECT_EQ(loop.delivered.size(), 3u);  // an emit to all reaches every listener of the name

  loop.delivered.clear();
  loop.hub.emit("progress", "2", EventTarget{EventTarget::Kind::AnyLabel, "main"});
  loop.pump();
  EXPECT_EQ(loop.delivered.size(), 2u);  // handlers 1 and 2

  loop.delivered.clear();
  loop.hub.unlisten("progress", a);
  loop.hub.unlisten("progress", 999);
  loop.hub.clear_webview("pdf");
  loop.hub.emit("progress", "3");
  loop.pump();
  ASSERT_EQ(loop.delivered.size(), 1u);
  EXPECT_NE(loop.delivered[0].second.find("runCallback(2, "), std::string::npos);
  EXPECT_EQ(loop.hub.listener_count(), 2u);
}

TEST(EventHub, CallbackScriptCarriesNameIdAndPayload) {
  EXPECT_EQ(EventHub::callback_script(12, "process-output", 3, "{\"data\":\"a\\u2028b\"}"),
            "window.__TAMSKET_INTERNALS__ && window.__TAMSKET_INTERNALS__.runCallback(12, "
            "{\"event\":\"process-output\",\"id\":3,\"payload\":{\"data\":\"a\\u2028b\"}});");
  EXPECT_NE(EventHub::callback_script(1, "a\"b", 1, "null").find("\"event\":\"a\\\"b\""), std::string::npos);
}

}  // namespace
}  // namespace tamsket::shell
