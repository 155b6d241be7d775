/*
 * Exercises folder and file watches from the command that starts them to the messages a page would
 * get. Watching owns a temporary tree and starts watches through run_fs_command; events then
 * travel over a Channel into Page, which decodes each script and stores the message under its
 * mutex. The test thread changes files and blocks in wait_for until an expected event is there. To
 * show that something is not reported, a test makes a last, reportable change and checks the
 * messages that came before it, or waits a short while and compares counts. A watch ends through
 * unwatch or through closing its id in the resource table.
 */
#include "modules/shell_plugins/fs_watch.hpp"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "modules/shell_plugins/fs_commands.hpp"
#include "testing/command_runner.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = 30s;  // generous: the machine may be busy

// What the page's channel callback receives: frames decoded from the scripts the channel runs.
class Page {
 public:
  // The callback keeps a plain pointer to this Page, so the Page must exist for as long as the
  // channel may deliver. A null result means the argument names no channel.
  std::shared_ptr<Channel> channel(const Json& arg) {
    auto id = Channel::parse(arg);
    if (!id) return nullptr;
    return std::make_shared<Channel>(*id, [this](std::string script) { receive(script); });
  }

  // Waits until some message satisfies `pred`; the messages up to and including it.
  std::vector<Json> wait_for(const std::function<bool(const Json&)>& pred) {
    // Each call searches from the first message ever received, so an event that came before the
    // call also satisfies it. A test that repeats the same kind on the same path would match the
    // old event; use a fresh name for each step.
    std::unique_lock lock(mutex_);
    // Kept across wake-ups so that each message is tested once. A match returns before the
    // increment: for a match at index 2, seen stays 2 and the first 3 messages are returned. After
    // a timeout seen equals the size, and the min below keeps the range within bounds.
    std::size_t seen = 0;
    bool found = cv_.wait_for(lock, kPatience, [&] {
      for (; seen < messages_.size(); ++seen) {
        if (pred(messages_[seen])) return true;
      }
      return false;
    });
    EXPECT_TRUE(found) << "messages so far: " << Json(messages_).dump();
    return std::vector<Json>(messages_.begin(), messages_.begin() + std::min(seen + 1, messages_.size()));
  }
  std::vector<Json> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  bool ended() {
    std::lock_guard lock(mutex_);
    return ended_;
  }
  std::vector<Clock::time_point> arrivals() {
    std::lock_guard lock(mutex_);
    return arrivals_;
  }

 private:
  void receive(const std::string& script) {
    // "...runCallback(ID, FRAME);"
    auto start = script.find("runCallback(");
    auto comma = script.find(", ", start);
    // Skips the comma and the blank, and drops the closing ");". For "runCallback(7, {});" the
    // comma is at 13 and the size is 19, so 19 - 13 - 4 = 2 characters remain: "{}".
    Json frame = Json::parse(script.substr(comma + 2, script.size() - comma - 4));
    std::lock_guard lock(mutex_);
    // The closing frame carries no message, so it only sets the flag and does not count towards
    // the index.
    if (frame.contains("end")) {
      ended_ = true;
    } else {
      // Frames are numbered from 0 without gaps, so the next index equals the number of messages
      // stored so far; a lost or reordered frame shows up here.
      EXPECT_EQ(frame["index"], messages_.size());
      messages_.push_back(frame["message"]);
      arrivals_.push_back(Clock::now());
    }
    cv_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Json> messages_;
  std::vector<Clock::time_point> arrivals_;
  bool ended_ = false;
};

struct Watching {
  testing::TempDir tmp;
  fs::path data = tmp / "data";
  testing::CommandRunner runner{tmp / "appdata", {}, false};
  ResourceTable resources;
  Page page;
  // The watch command calls this with its onEvent argument; the channel it returns reports into
  // page.
  FsEnv env{data, resources, [this](const Json& arg) { return page.channel(arg); }};

  Watching() {
    fs::create_directories(data / "w");
    fs::create_directories(tmp / "outside");
  }
  CommandResult call(const std::string& cmd, Json args) {
    std::optional<Json> raw(std::move(args));
    Args a(cmd, &raw, runner.app());
    return run_fs_command(cmd, a, env);
  }
  Json watch(Json paths, Json options = Json::object()) {
    // The channel number can be the same for every watch, because Page does not look at it when it
    // decodes a script.
    auto r = call("watch", {{"paths", paths}, {"options", options}, {"onEvent", "__CHANNEL__:7"}});
    EXPECT_TRUE(r) << r.error();
    return r ? Json::parse(*r) : Json();
  }
  std::string d(const std::string& rel) const { return (data / rel).string(); }
  static void put(const fs::path& p, const std::string& s, bool append = false) {
    // Writing to a new name yields a create and then a modify; to an existing one, appending keeps
    // the old content.
    std::ofstream(p, append ? std::ios::app : std::ios::trunc) << s;
  }
  // Waits for an event of `kind` naming exactly `paths`.
  std::vector<Json> wait_event(const std::string& kind, const std::vector<std::string>& paths) {
    // The paths are compared as a list, so their order counts: a rename names the old path first
    // and the new one second.
    return page.wait_for([&](const Json& m) { return m["kind"] == kind && m["paths"] == Json(paths); });
  }
};

// Searches the whole path, temporary folder included, so the text must be something that cannot
// occur in that prefix.
bool mentions(const std::vector<Json>& events, const std::string& text) {
  for (const auto& e : events) {
    for (const auto& p : e["paths"]) {
      if (p.get<std::string>().find(text) != std::string::npos) return true;
    }
  }
  return false;
}

TEST(FsWatch, AFolderReportsChangesOfItsOwnNames) {
  Watching w;
  auto rid = w.watch({w.d("w")});
  ASSERT_TRUE(rid.is_number_unsigned());
  Watching::put(w.data / "w" / "a.txt", "one");
  w.wait_event("create", {w.d("w/a.txt")});
  w.wait_event("modify", {w.d("w/a.txt")});
  fs::rename(w.data / "w" / "a.txt", w.data / "w" / "b.txt");
  w.wait_event("rename", {w.d("w/a.txt"), w.d("w/b.txt")});
  // Moved in and out of the watched folder.
  fs::rename(w.data / "w" / "b.txt", w.data / "b.txt");
  w.wait_event("remove", {w.d("w/b.txt")});
  fs::rename(w.data / "b.txt", w.data / "w" / "c.txt");
  w.wait_event("create", {w.d("w/c.txt")});
  fs::remove(w.data / "w" / "c.txt");
  w.wait_event("remove", {w.d("w/c.txt")});
  fs::create_directory(w.data / "w" / "sub");
  w.wait_event("create", {w.d("w/sub")});
  // Not reported: inside a sub-folder of a flat watch, dot-names, and the folder's parent.
  Watching::put(w.data / "w" / "sub" / "deep.txt", "x");
  Watching::put(w.data / "w" / ".hidden", "x");
  Watching::put(w.data / "beside.txt", "x");
  // A temporary dot-file renamed into place appears as a new name.
  Watching::put(w.data / "w" / ".tmp", "x");
  fs::rename(w.data / "w" / ".tmp", w.data / "w" / "placed.txt");
  // This change comes last, so events for the unwanted names, had there been any, would be among
  // those returned with it.
  auto events = w.wait_event("create", {w.d("w/placed.txt")});
  EXPECT_FALSE(mentions(events, "deep.txt"));
  EXPECT_FALSE(mentions(events, "hidden"));
  EXPECT_FALSE(mentions(events, ".tmp"));
  EXPECT_FALSE(mentions(events, "beside"));
  EXPECT_FALSE(w.page.ended());
}

TEST(FsWatch, RecursiveFollowsNewAndRenamedFoldersButNotLinksOrDotFolders) {
  Watching w;
  fs::create_directories(w.data / "w" / "old" / "in");
  fs::create_directories(w.data / "w" / ".cache");
  // The link leads out of the data folder; a recursive watch must list it as a name at most and
  // never descend into it.
  fs::create_directory_symlink(w.tmp / "outside", w.data / "w" / "out");
  w.watch({w.d("w")}, {{"recursive", true}});
  Watching::put(w.data / "w" / "old" / "in" / "f.txt", "x");
  w.wait_event("create", {w.d("w/old/in/f.txt")});
  // A folder made with contents at once: what it holds is reported, then changes inside.
  fs::create_directories(w.data / "w" / "new" / "deeper");
  w.wait_event("create", {w.d("w/new")});
  // Written only after w/new was reported, two levels below the watched folder, so it is seen only
  // if the new folders were taken into the watch as well.
  Watching::put(w.data / "w" / "new" / "deeper" / "g.txt", "x");
  w.wait_event("create", {w.d("w/new/deeper/g.txt")});
  // Renamed folders report under their new name.
  fs::rename(w.data / "w" / "old", w.data / "w" / "renamed");
  w.wait_event("rename", {w.d("w/old"), w.d("w/renamed")});
  // The folder "in" was not renamed itself, only its parent, yet its events must carry the new
  // prefix too.
  Watching::put(w.data / "w" / "renamed" / "in" / "h.txt", "x");
  w.wait_event("create", {w.d("w/renamed/in/h.txt")});
  // A folder moved out of the watch is no longer followed.
  fs::rename(w.data / "w" / "renamed", w.data / "gone");
  w.wait_event("remove", {w.d("w/renamed")});
  Watching::put(w.data / "gone" / "in" / "i.txt", "x");
  Watching::put(w.tmp / "outside" / "through-link.txt", "x");
  Watching::put(w.data / "w" / ".cache" / "j.txt", "x");
  // The marker is the last of four writes; once it is reported, the three before it can be judged
  // as not reported.
  Watching::put(w.data / "w" / "marker", "x");
  auto events = w.wait_event("create", {w.d("w/marker")});
  EXPECT_FALSE(mentions(events, "i.txt"));
  EXPECT_FALSE(mentions(events, "through-link"));
  EXPECT_FALSE(mentions(events, "j.txt"));
}

TEST(FsWatch, AWatchedFileReportsItsChangesAndItsRemoval) {
  Watching w;
  Watching::put(w.data / "w" / "one.txt", "1");
  w.watch({w.d("w/one.txt")});
  Watching::put(w.data / "w" / "one.txt", "2", true);
  w.wait_event("modify", {w.d("w/one.txt")});
  // Placed between two changes of the watched file, so an event for it would come before the
  // remove that is waited for.
  Watching::put(w.data / "w" / "other.txt", "x");  // its neighbours are not watched
  fs::remove(w.data / "w" / "one.txt");
  auto events = w.wait_event("remove", {w.d("w/one.txt")});
  EXPECT_FALSE(mentions(events, "other.txt"));
}

TEST(FsWatch, ARemovedFolderIsReportedLastAndTheWatchGoesQuiet) {
  Watching w;
  fs::create_directories(w.data / "w" / "sub");
  Watching::put(w.data / "w" / "sub" / "f.txt", "x");
  w.watch({w.d("w")}, {{"recursive", true}});
  fs::remove_all(w.data / "w");
  // wait_for returns everything up to this event, so f.txt among them shows that the contents were
  // reported before the folder.
  auto events = w.wait_event("remove", {w.d("w")});
  EXPECT_TRUE(mentions(events, "f.txt"));
  // Made again, the folder is a new one that nobody watches.
  fs::create_directories(w.data / "w");
  Watching::put(w.data / "w" / "again.txt", "x");
  std::this_thread::sleep_for(300ms);
  // Equal counts say two things: nothing followed the folder's own remove, and the new folder of
  // the same name raised no event.
  EXPECT_EQ(w.page.messages().size(), events.size());
  EXPECT_FALSE(w.page.ended());  // the page still holds the watch until it lets go
}

TEST(FsWatch, ADelayMergesChangesUntilTheyStop) {
  Watching w;
  const auto delay = 1000ms;
  w.watch({w.d("w")}, {{"delayMs", delay.count()}});
  // All eleven writes fall well within one delay of each other, so they are expected to end up in
  // a single batch.
  for (int i = 0; i < 10; ++i) Watching::put(w.data / "w" / "a.txt", std::to_string(i), true);
  Watching::put(w.data / "w" / "b.txt", "x");
  auto last_write = Clock::now();
  // Waits for the modify event with both paths, the last of the batch; the comparison below then
  // also fails if extra or split events came before it.
  auto events = w.page.wait_for([&](const Json& m) { return m["kind"] == "modify" && m["paths"].size() == 2; });
  // One event per kind, each path once, and nothing before the changes had stopped for the delay.
  EXPECT_EQ(Json(events), Json::parse(fmt::format(R"([{{"kind":"create","paths":["{0}/a.txt","{0}/b.txt"]}},
                                                      {{"kind":"modify","paths":["{0}/a.txt","{0}/b.txt"]}}])",
                                                   w.d("w"))));
  // last_write is taken just after the final write returned, while the watcher may have begun its
  // delay slightly earlier; the 50 ms allow for that.
  for (auto at : w.page.arrivals()) EXPECT_GE(at - last_write, delay - 50ms);
}

TEST(FsWatch, UnwatchAndCloseStopEventsAndEndTheChannel) {
  Watching w;
  auto rid = w.watch({w.d("w")});
  Watching::put(w.data / "w" / "a.txt", "x");
  w.wait_event("create", {w.d("w/a.txt")});
  auto r = w.call("unwatch", {{"rid", rid}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "null");
  // Checked without waiting: the closing frame has to reach the page before unwatch returns.
  EXPECT_TRUE(w.page.ended());
  auto count = w.page.messages().size();
  Watching::put(w.data / "w" / "b.txt", "x");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(w.page.messages().size(), count);
  // The first unwatch released the id, so a second one is an error and not a silent success.
  auto again = w.call("unwatch", {{"rid", rid}});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), fmt::format("resource id {} is invalid", rid.get<int>()));
  EXPECT_EQ(w.resources.size(), 0u);

  // The generic close ends a watch as well; held changes are dropped, not sent late.
  Watching w2;
  // A delay of a minute is far longer than the test runs, so the change is still held back when
  // the watch is closed.
  auto rid2 = w2.watch({w2.d("w")}, {{"delayMs", 60000}});
  Watching::put(w2.data / "w" / "held.txt", "x");
  // Gives the watcher time to notice the file; otherwise the empty list below could simply mean
  // that nothing had been seen yet.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(w2.resources.close(rid2.get<ResourceTable::Rid>()));
  EXPECT_TRUE(w2.page.ended());
  EXPECT_TRUE(w2.page.messages().empty());
}

TEST(FsWatch, RefusedWatchesHoldNothing) {
  Watching w;
  Watching::put(w.data / ".key", "secret");
  Watching::put(w.tmp / "outside" / "o.txt", "x");
  fs::create_symlink(w.tmp / "outside", w.data / "link");
  const std::string out = (w.tmp / "outside").string();
  // The second row pairs a good folder with a forbidden one: a single bad path refuses the whole
  // watch, and the good folder must not stay watched.
  struct Case {
    Json args;
    std::string err;
  } cases[] = {
      {{{"paths", {out}}, {"onEvent", "__CHANNEL__:1"}}, "forbidden path: " + out},
      {{{"paths", {w.d("w"), out}}, {"onEvent", "__CHANNEL__:1"}}, "forbidden path: " + out},
      {{{"paths", {w.d(".key")}}, {"onEvent", "__CHANNEL__:1"}}, "forbidden path: " + w.d(".key")},
      {{{"paths", {w.d("link")}}, {"onEvent", "__CHANNEL__:1"}}, "forbidden path: " + w.d("link")},
      {{{"paths", {w.d("w/../../outside")}}, {"onEvent", "__CHANNEL__:1"}}, "forbidden path: " + w.d("w/../../outside")},
      {{{"paths", {w.d("missing")}}, {"onEvent", "__CHANNEL__:1"}},
       "failed to watch " + w.d("missing") + ": No such file or directory (os error 2)"},
      {{{"paths", Json::array()}, {"onEvent", "__CHANNEL__:1"}},
       "invalid args `paths` for command `watch`: at least one path is needed"},
      {{{"paths", w.d("w")}, {"onEvent", "__CHANNEL__:1"}},
       "invalid args `paths` for command `watch`: invalid type: string \"" + w.d("w") + "\", expected an array of paths"},
      {{{"paths", {w.d("w")}}, {"onEvent", 5}},
       "invalid args `onEvent` for command `watch`: invalid type: integer `5`, expected a channel"},
      {{{"paths", {w.d("w")}}, {"options", {{"delayMs", -1}}}, {"onEvent", "__CHANNEL__:1"}},
       "invalid args `options` for command `watch`: delayMs must be a whole number of milliseconds up to a day"},
      {{{"paths", {w.d("w")}}, {"options", {{"recursive", 1}}}, {"onEvent", "__CHANNEL__:1"}},
       "invalid args `options` for command `watch`: invalid type: integer `1`, expected a boolean"},
      {{{"rid", 1}}, "resource id 1 is invalid"},
  };
  for (const auto& c : cases) {
    // Only the last row has a rid, and it goes to unwatch; the other rows go to watch.
    auto r = w.call(c.args.contains("rid") ? "unwatch" : "watch", c.args);
    ASSERT_FALSE(r) << c.args.dump();
    EXPECT_EQ(r.error(), c.err);
  }
  // Counted after all the refusals, so a watch left behind by one of the rows would show here.
  EXPECT_EQ(w.resources.size(), 0u);
  // A rid of another kind is not a watch.
  auto file = w.call("open", {{"path", w.d("w")}});
  ASSERT_TRUE(file) << file.error();
  auto wrong = w.call("unwatch", {{"rid", Json::parse(*file)}});
  ASSERT_FALSE(wrong);
  // The open command's answer is the id as JSON text, so it can be put into the expected message
  // unchanged.
  EXPECT_EQ(wrong.error(), fmt::format("resource id {} is invalid", *file));
  // The refused unwatch must leave the other resource open, so the table still holds it.
  EXPECT_EQ(w.resources.size(), 1u);
}

}  // namespace
}  // namespace tamsket
