#include "shell/events.hpp"

#include <atomic>
#include <map>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/json.hpp"

namespace tamsket::shell {
namespace {

// One callback call as the page runs it.
struct Call {
  std::string webview;
  std::uint64_t handler;
  Json data;  // {"event", "id", "payload"}
};

// The calls one delivered script makes: a lone runCallback(h, data) or runCallbacks([h, data, ...]).
std::vector<Call> calls_of(const std::string& webview, const std::string& script) {
  std::vector<Call> out;
  auto batch = script.find("runCallbacks(");
  std::string list;
  if (batch != std::string::npos) {
    list = script.substr(batch + 13, script.rfind(");") - batch - 13);
  } else {
    auto single = script.find("runCallback(");
    if (single == std::string::npos) return out;
    list = "[" + script.substr(single + 12, script.rfind(");") - single - 12) + "]";
  }
  auto parsed = parse_json(list);
  if (!parsed || !parsed->is_array()) {
    ADD_FAILURE() << "not a list of calls: " << script;
    return out;
  }
  for (std::size_t i = 0; i + 1 < parsed->size(); i += 2)
    out.push_back({webview, (*parsed)[i].get<std::uint64_t>(), (*parsed)[i + 1]});
  return out;
}

// A main loop stand-in: scheduled work runs when the test pumps it, and a page takes a
// delivered script only when the test says it has run it.
struct Loop {
  std::mutex mutex;
  std::vector<std::function<void()>> queue;
  std::vector<std::pair<std::string, std::string>> delivered;  // (webview, script)
  std::vector<std::function<void()>> unfinished;               // the pages' "done" answers
  bool pages_answer_at_once = true;

  explicit Loop(std::size_t max_queued = EventHub::kMaxQueuedBytes)
      : hub(
            [this](const std::string& v, const std::string& s, std::function<void()> done) {
              delivered.emplace_back(v, s);
              if (pages_answer_at_once) done();
              else unfinished.push_back(std::move(done));
            },
            [this](std::function<void()> fn) {
              std::lock_guard lock(mutex);
              queue.push_back(std::move(fn));
            },
            max_queued) {}

  EventHub hub;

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
  // The pages run what they were given.
  void finish() {
    auto answers = std::move(unfinished);
    unfinished.clear();
    for (auto& done : answers) done();
  }
  std::vector<Call> calls() const {
    std::vector<Call> out;
    for (const auto& [view, script] : delivered)
      for (auto& c : calls_of(view, script)) out.push_back(std::move(c));
    return out;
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
  auto calls = loop.calls();
  ASSERT_EQ(calls.size(), 1000u);
  int last[4] = {-1, -1, -1, -1};
  for (const auto& c : calls) {
    EXPECT_EQ(c.webview, "main");
    EXPECT_EQ(c.handler, 7u);
    int t = c.data["payload"]["t"], i = c.data["payload"]["i"];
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
  EXPECT_EQ(loop.calls().size(), 3u);  // an emit to all reaches every listener of the name

  loop.delivered.clear();
  loop.hub.emit("progress", "2", EventTarget{EventTarget::Kind::AnyLabel, "main"});
  loop.pump();
  auto calls = loop.calls();
  ASSERT_EQ(calls.size(), 2u);  // handlers 1 and 2
  EXPECT_EQ(calls[0].handler, 1u);
  EXPECT_EQ(calls[1].handler, 2u);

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

TEST(EventHub, EventsQueuedTogetherGoOutAsOneScriptPerPage) {
  Loop loop;
  auto out = loop.hub.listen("process-output", {}, "main", 5);
  loop.hub.listen("process-output", {}, "pdf", 6);
  loop.hub.listen("other", {}, "main", 8);
  loop.hub.emit("process-output", "\"a\"");
  loop.hub.emit("other", "\"b\"");
  loop.hub.emit("process-output", "\"c\"");
  loop.pump();
  ASSERT_EQ(loop.delivered.size(), 2u);  // main and pdf, one script each
  std::map<std::string, std::vector<std::string>> seen;
  for (const auto& c : loop.calls())
    seen[c.webview].push_back(fmt::format("{}:{}:{}", c.handler, c.data["event"].get<std::string>(),
                                          c.data["payload"].get<std::string>()));
  EXPECT_EQ(seen["main"], (std::vector<std::string>{"5:process-output:a", "8:other:b", "5:process-output:c"}));
  EXPECT_EQ(seen["pdf"], (std::vector<std::string>{"6:process-output:a", "6:process-output:c"}));
  for (const auto& c : loop.calls()) {
    if (c.handler == 5) {
      EXPECT_EQ(c.data["id"], out);
    }
  }
}

TEST(EventHub, NothingMoreGoesOutUntilThePageRanTheLastScript) {
  Loop loop;
  loop.pages_answer_at_once = false;
  loop.hub.listen("tick", {}, "main", 1);
  loop.hub.emit("tick", "0");
  loop.pump();
  ASSERT_EQ(loop.delivered.size(), 1u);  // the first event goes at once

  for (int i = 1; i <= 50; ++i) loop.hub.emit("tick", std::to_string(i));
  loop.pump();
  EXPECT_EQ(loop.delivered.size(), 1u);  // the page is still busy

  loop.finish();
  loop.pump();
  ASSERT_EQ(loop.delivered.size(), 2u);  // everything that waited, in one script
  auto calls = calls_of(loop.delivered[1].first, loop.delivered[1].second);
  ASSERT_EQ(calls.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(calls[static_cast<std::size_t>(i)].data["payload"], i + 1);

  loop.finish();
  loop.pump();
  EXPECT_EQ(loop.delivered.size(), 2u);  // nothing left, nothing sent
  loop.hub.emit("tick", "51");
  loop.pump();
  EXPECT_EQ(loop.delivered.size(), 3u);
}

// A page that navigates away never finishes what it was given; the next page must not wait.
TEST(EventHub, ANewLoadReleasesWhatTheOldPageHeld) {
  Loop loop;
  loop.pages_answer_at_once = false;
  loop.hub.listen("tick", {}, "main", 1);
  loop.hub.listen("tick", {}, "pdf", 2);
  loop.hub.emit("tick", "1");
  loop.pump();
  ASSERT_EQ(loop.delivered.size(), 2u);
  loop.hub.clear_webview("main");
  loop.hub.listen("tick", {}, "main", 3);
  loop.hub.emit("tick", "2");
  loop.pump();
  EXPECT_EQ(loop.delivered.size(), 2u);  // the pdf page still has its script
  loop.finish();                         // both answer; the old page's late answer changes nothing
  loop.pump();
  auto calls = loop.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[2].handler + calls[3].handler, 5u);  // handlers 2 and 3 get "2"
  EXPECT_EQ(calls[3].data["payload"], 2);
}

TEST(EventHub, EventsWithoutListenersDoNotHoldUpTheQueue) {
  Loop loop;
  loop.pages_answer_at_once = false;
  loop.hub.emit("nobody", "1");
  loop.pump();
  EXPECT_TRUE(loop.delivered.empty());
  loop.hub.listen("tick", {}, "main", 1);
  loop.hub.emit("tick", "2");
  loop.pump();
  ASSERT_EQ(loop.delivered.size(), 1u);
}

// A thread that floods waits while the page is behind; nothing is lost or reordered.
TEST(EventHub, AFloodingEmitterWaitsForThePage) {
  Loop loop(64);
  loop.pages_answer_at_once = false;
  loop.hub.listen("out", {}, "main", 1);
  constexpr int kEvents = 200;
  std::atomic<int> emitted{0};
  std::thread emitter([&] {
    for (int i = 0; i < kEvents; ++i) {
      loop.hub.emit("out", fmt::format("\"{:08}\"", i));  // 10 bytes each
      ++emitted;
    }
  });
  // With the page taking nothing, the emitter can get only so far: one script out, then a
  // queue of at most 64 bytes plus the event that crossed the mark.
  for (int spin = 0; spin < 200 && emitted.load() < 8; ++spin) {
    loop.pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  loop.pump();
  EXPECT_LT(emitted.load(), 20);

  while (emitted.load() < kEvents) {
    loop.finish();
    loop.pump();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  emitter.join();
  for (int i = 0; i < 3; ++i) {
    loop.finish();
    loop.pump();
  }
  auto calls = loop.calls();
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(kEvents));
  for (int i = 0; i < kEvents; ++i)
    EXPECT_EQ(calls[static_cast<std::size_t>(i)].data["payload"], fmt::format("{:08}", i));
  EXPECT_LT(loop.delivered.size(), static_cast<std::size_t>(kEvents));  // several events per script
}

TEST(EventHub, TheLoopThreadNeverWaits) {
  Loop loop(16);
  loop.pages_answer_at_once = false;
  loop.hub.listen("out", {}, "main", 1);
  for (int i = 0; i < 100; ++i) loop.hub.emit("out", "\"0123456789\"");  // would fill the queue many times
  loop.pump();
  loop.finish();
  loop.pump();
  EXPECT_EQ(loop.calls().size(), 100u);
}

TEST(EventHub, ClosingReleasesWaitingEmittersAndDropsLaterEvents) {
  Loop loop(8);
  loop.pages_answer_at_once = false;
  loop.hub.listen("out", {}, "main", 1);
  std::atomic<bool> returned{false};
  std::thread emitter([&] {
    for (int i = 0; i < 10; ++i) loop.hub.emit("out", "\"0123456789\"");
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(returned.load());  // waiting for a page that takes nothing
  loop.hub.close();
  emitter.join();
  EXPECT_TRUE(returned.load());
  loop.pump();
  loop.finish();
  loop.pump();
  loop.hub.emit("out", "1");
  loop.pump();
  EXPECT_TRUE(loop.delivered.empty());
}

// The shell appends its own tail to each script in place; the next script is whole and only
// its own.
TEST(EventHub, WhatADelivererAppendsStaysOutOfTheNextScript) {
  Loop loop;
  std::vector<std::string> seen;
  EventHub hub(
      [&](const std::string& view, std::string& script, std::function<void()> done) {
        script += "\n;/* the deliverer's tail */";
        seen.push_back(script);
        loop.delivered.emplace_back(view, script);
        done();
      },
      [&](std::function<void()> fn) {
        std::lock_guard lock(loop.mutex);
        loop.queue.push_back(std::move(fn));
      });
  auto id = hub.listen("tick", {}, "main", 3);
  hub.emit("tick", "[\"a long first batch\"]");
  hub.emit("tick", "2");
  loop.pump();
  hub.emit("tick", "3");
  loop.pump();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(calls_of("main", seen[0]).size(), 2u);
  EXPECT_EQ(seen[1], EventHub::callback_script(3, "tick", id, "3") + "\n;/* the deliverer's tail */");
}

}  // namespace
}  // namespace tamsket::shell
