/*
 * Turns raw inotify events into JSON change events, on one thread per watch. FsWatch::start opens
 * the descriptors, adds the roots through add_tree and starts State::run, which polls, reads a
 * batch and gives it to handle. That maps each descriptor back to a path, pairs up moves and calls
 * add, which sends at once or holds the event for flush. Once the thread runs, the path table and
 * the held events are touched by it alone, so there is no lock. The destructor writes to stopfd,
 * joins, and only then calls on_end.
 */
#include "modules/shell_plugins/fs_watch.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include <fmt/format.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "support/error.hpp"
#include "support/text.hpp"

namespace tamsket {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// IN_DONT_FOLLOW watches a link itself instead of its target, and IN_EXCL_UNLINK silences a name
// that was unlinked while some process still holds it open.
constexpr std::uint32_t kMask = IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

struct RawEvent {
  int wd;
  std::uint32_t mask;
  std::uint32_t cookie;
  std::string name;
  bool consumed = false;
};

bool hidden(std::string_view name) { return !name.empty() && name.front() == '.'; }

// The slash test keeps siblings apart: "/a/bc" starts with "/a/b" but is not under it, while
// "/a/b/c" and "/a/b" itself are.
bool under(const fs::path& p, const fs::path& top) {
  auto a = p.native();
  auto b = top.native();
  return a == b || (a.size() > b.size() && a.starts_with(b) && a[b.size()] == '/');
}

Json event(const char* kind, std::vector<fs::path> paths) {
  Json list = Json::array();
  for (const auto& p : paths) list.push_back(lossy_utf8(p.string()));
  return Json{{"kind", kind}, {"paths", std::move(list)}};
}

}  // namespace

struct FsWatch::State {
  int ifd = -1;
  int stopfd = -1;
  WatchOptions options;
  std::vector<fs::path> roots;
  // The kernel reports a descriptor, not a path, so an entry stays right only while its folder
  // stays put; a moved folder is dropped and added again under its new path.
  std::map<int, fs::path> watched;  // inotify descriptor → path
  std::set<int> root_wds;
  Sink sink;
  std::function<void()> on_end;
  std::vector<Json> pending;  // held for the delay
  // Set by each add while a delay is in force, even for a change already held, so the delay
  // measures quiet time.
  Clock::time_point last_change;

  ~State() {
    if (ifd >= 0) ::close(ifd);
    if (stopfd >= 0) ::close(stopfd);
  }

  // Watches `p` and, when recursive, the folders below it. With `found`, what is already
  // inside is collected (a folder made just now may have filled before its watch was in
  // place) and folders that cannot be watched are skipped; without, they fail the watch.
  std::expected<int, std::string> add_tree(const fs::path& p, std::vector<fs::path>* found = nullptr) {
    std::error_code ec;
    bool dir = fs::is_directory(fs::symlink_status(p, ec));
    // The watch is placed before the folder is listed, so an entry made meanwhile is seen by the
    // listing, by an event or by both. IN_ONLYDIR makes the call fail if the folder was swapped
    // for something else after the check above.
    int wd = ::inotify_add_watch(ifd, p.c_str(), kMask | (dir ? IN_ONLYDIR : 0));
    if (wd < 0) return std::unexpected(fmt::format("failed to watch {}: {}", lossy_utf8(p.string()), os_error_text(errno)));
    watched[wd] = p;
    if (!dir || !options.recursive) return wd;
    for (auto it = fs::directory_iterator(p, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const auto& child = it->path();
      if (hidden(child.filename().string())) continue;
      if (found) found->push_back(child);
      std::error_code sec;
      // A link to a folder does not count as a directory here, so a loop of links cannot make this
      // recurse without end.
      if (fs::is_directory(it->symlink_status(sec))) {
        auto sub = add_tree(child, found);
        if (!sub && !found) return std::unexpected(sub.error());
      }
    }
    return wd;
  }

  // A name that came into the watch. A folder gets its watches first, so that the page, told
  // of it, can rely on changes inside being seen; only one made just now has its contents
  // reported.
  void arrived(const char* kind, std::vector<fs::path> paths, bool dir, bool made = false) {
    std::vector<fs::path> found;
    if (dir && options.recursive) (void)add_tree(paths.back(), &found);
    add(event(kind, std::move(paths)));
    if (!made) return;
    for (auto& f : found) add(event("create", {f}));
  }

  // Removing a watch makes the kernel queue an IN_IGNORED for it. The entry is erased here
  // already, so handle finds no path for that event, or for others still queued on the descriptor,
  // and skips them.
  void drop_under(const fs::path& top) {
    for (auto it = watched.begin(); it != watched.end();) {
      if (under(it->second, top)) {
        ::inotify_rm_watch(ifd, it->first);
        root_wds.erase(it->first);
        it = watched.erase(it);
      } else {
        ++it;
      }
    }
  }

  // With a delay, create a, modify a, create b become create [a, b] and modify [a]. Renames and
  // "other" are held whole, since merging would lose which path belongs to which; only an exact
  // repeat is left out.
  void add(Json ev) {
    if (options.delay.count() == 0) return sink(ev);
    last_change = Clock::now();
    const auto& kind = ev["kind"];
    for (auto& held : pending) {
      if (held["kind"] != kind) continue;
      if (kind == "rename" || kind == "other") {
        if (held == ev) return;
        continue;
      }
      auto& paths = held["paths"];
      for (const auto& p : ev["paths"]) {
        if (std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(p);
      }
      return;
    }
    pending.push_back(std::move(ev));
  }

  void flush() {
    auto out = std::move(pending);
    pending.clear();
    for (const auto& ev : out) sink(ev);
  }

  void handle(std::vector<RawEvent>& events) {
    for (std::size_t i = 0; i < events.size(); ++i) {
      auto& e = events[i];
      if (e.consumed) continue;
      if (e.mask & IN_Q_OVERFLOW) {
        add(event("other", roots));
        continue;
      }
      auto it = watched.find(e.wd);
      if (it == watched.end()) continue;
      // A copy, because drop_under below erases the table entry this path comes from.
      const fs::path base = it->second;
      if (e.mask & IN_IGNORED) {
        watched.erase(it);
        root_wds.erase(e.wd);
        continue;
      }
      if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        // A folder below a root was already reported by its parent.
        if (root_wds.contains(e.wd)) {
          add(event("remove", {base}));
          drop_under(base);
        }
        continue;
      }
      if (hidden(e.name)) continue;
      const fs::path p = e.name.empty() ? base : base / e.name;
      const bool dir = (e.mask & IN_ISDIR) != 0;
      if (e.mask & IN_CREATE) {
        arrived("create", {p}, dir, true);
      } else if (e.mask & (IN_MODIFY | IN_ATTRIB)) {
        add(event("modify", {p}));
      } else if (e.mask & IN_DELETE) {
        add(event("remove", {p}));
      } else if (e.mask & IN_MOVED_FROM) {
        // Done before the destination is known: a folder that left the watch must not go on
        // reporting under its old path, and one that stayed gets fresh watches from arrived.
        if (dir && options.recursive) drop_under(p);
        std::optional<fs::path> to;
        // Both halves of a move carry the same cookie, and the partner is sought in the rest of
        // this batch. If its new name is hidden or its folder is unknown, the move is a "remove".
        // In the other direction, ".t" renamed to "a" skips the first half as hidden, so the
        // second is reported as a "create" of a.
        for (std::size_t j = i + 1; j < events.size(); ++j) {
          auto& t = events[j];
          if (!(t.mask & IN_MOVED_TO) || t.cookie != e.cookie) continue;
          t.consumed = true;
          auto tw = watched.find(t.wd);
          if (tw != watched.end() && !hidden(t.name)) to = tw->second / t.name;
          break;
        }
        if (to) {
          arrived("rename", {p, *to}, dir);
        } else {
          add(event("remove", {p}));
        }
      } else if (e.mask & IN_MOVED_TO) {
        arrived("create", {p}, dir);
      }
    }
  }

  void run() {
    alignas(struct inotify_event) char buf[64 * 1024];
    for (;;) {
      int timeout = -1;
      // With a 500 ms delay and the last change 200 ms ago, poll waits 300 ms; once overdue it
      // waits 0. With nothing held it sleeps until a descriptor is ready.
      if (!pending.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(last_change + options.delay - Clock::now());
        timeout = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
      }
      pollfd fds[2] = {{stopfd, POLLIN, 0}, {ifd, POLLIN, 0}};
      int n = ::poll(fds, 2, timeout);
      if (n < 0 && errno != EINTR) return;
      // Stopping comes before reading, and changes still held are dropped, not flushed.
      if (fds[0].revents) return;
      if (n > 0 && (fds[1].revents & POLLIN)) {
        ssize_t len = ::read(ifd, buf, sizeof buf);
        if (len < 0 && errno != EINTR && errno != EAGAIN) return;
        std::vector<RawEvent> events;
        for (ssize_t off = 0; len > 0 && off + static_cast<ssize_t>(sizeof(inotify_event)) <= len;) {
          auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
          // The kernel pads names with zero bytes up to len, so the string is built to the first
          // zero, while the offset advances by the full len.
          events.push_back(RawEvent{ev->wd, ev->mask, ev->cookie, ev->len ? std::string(ev->name) : std::string()});
          off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
        handle(events);
      }
      if (!pending.empty() && Clock::now() >= last_change + options.delay) flush();
    }
  }
};

FsWatch::FsWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::expected<std::shared_ptr<FsWatch>, std::string> FsWatch::start(std::vector<fs::path> roots, WatchOptions options,
                                                                      Sink on_event, std::function<void()> on_end) {
  auto s = std::make_unique<State>();
  s->options = options;
  s->sink = std::move(on_event);
  s->on_end = std::move(on_end);
  s->ifd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (s->ifd < 0) return std::unexpected(fmt::format("failed to watch: {}", os_error_text(errno)));
  s->stopfd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s->stopfd < 0) return std::unexpected(fmt::format("failed to watch: {}", os_error_text(errno)));
  for (const auto& root : roots) {
    auto wd = s->add_tree(root);
    if (!wd) return std::unexpected(wd.error());
    s->root_wds.insert(*wd);
  }
  s->roots = std::move(roots);
  std::shared_ptr<FsWatch> w(new FsWatch(std::move(s)));
  // A plain pointer suffices because the destructor joins the thread before state_ is freed.
  State* state = w->state_.get();
  try {
    w->thread_ = std::thread([state] {
      try {
        state->run();
      } catch (...) {
        // Out of memory in the watch thread ends the watch, not the program.
      }
    });
  } catch (const std::system_error& e) {
    return std::unexpected(fmt::format("failed to watch: {}", e.what()));
  }
  return w;
}

// The sink runs on the watch thread, so the last reference must not be released inside it: a
// thread cannot join itself. If run ended early on an error, on_end still waits until here.
FsWatch::~FsWatch() {
  if (thread_.joinable()) {
    std::uint64_t one = 1;
    while (::write(state_->stopfd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  if (state_->on_end) state_->on_end();
}

}  // namespace tamsket
