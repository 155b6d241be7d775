/*
 * Checks the access rules for plugin commands against the built-in grant table, and the separate
 * rules for file paths. A command is allowed when at least one grant fits its name, window label
 * and page origin, so the tests cover the table itself, the lookup, and the helpers that find
 * origins and match labels. Paths are judged after links and dot segments are resolved, which is
 * why the last test builds a real folder tree with links.
 */
#include "context/acl.hpp"

#include <map>
#include <set>

#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/temp_dir.hpp"

namespace tamsket::acl {
namespace {

// The one origin from which the cases below expect access.
constexpr std::string_view kApp = "tamsket://localhost";

// Uses the one label for both window and web view. check_access returns the grants that fit, so an
// empty result means refused.
bool allowed(std::string_view cmd, std::string_view window = "main", std::string_view origin = kApp) {
  return !check_access(cmd, window, window, origin).empty();
}

// Pins the table as a whole, so that a grant added, lost or widened shows up here. The 162 grants
// cover 123 different commands, because a command granted by several sets has an entry for each.
TEST(Acl, TableHoldsTheResolvedGrants) {
  auto grants = allowed_grants();
  EXPECT_EQ(grants.size(), 162u);
  std::map<std::string, int> per_plugin;
  std::set<std::string_view> commands;
  for (const auto& g : grants) {
    ASSERT_EQ(g.windows.size(), 1u) << g.command;
    EXPECT_EQ(g.windows[0], "main") << g.command;
    EXPECT_TRUE(g.webviews.empty()) << g.command;
    EXPECT_EQ(g.context, ExecutionContext::Local) << g.command;
    EXPECT_FALSE(g.scope.has_value()) << g.command;
    // Has to hold before the name is cut out below, which counts on the seven characters of
    // "plugin:".
    ASSERT_TRUE(g.command.starts_with("plugin:")) << g.command;
    // Counts a command only the first time it is seen. For "plugin:sql|select" the bar is at 10,
    // so three characters are taken from position 7, giving "sql".
    if (commands.insert(g.command).second) {
      auto bar = g.command.find('|');
      per_plugin[std::string(g.command.substr(7, bar - 7))]++;
    }
  }
  EXPECT_EQ(commands.size(), 123u);
  // These counts add up to the 123 distinct commands. Comparing whole maps also catches a plugin
  // that isn't expected at all.
  std::map<std::string, int> want{{"app", 5},  {"event", 4},   {"fs", 25},       {"image", 5},     {"menu", 22},
                                  {"path", 8}, {"process", 2}, {"resources", 1}, {"shell", 1},     {"sql", 4},
                                  {"tray", 11}, {"updater", 4}, {"webview", 4},  {"window", 27}};
  EXPECT_EQ(per_plugin, want);
  EXPECT_TRUE(denied_grants().empty());
  std::vector<std::string_view> sets(capability_sets().begin(), capability_sets().end());
  // Compared as a list, so the order of the sets counts too.
  EXPECT_EQ(sets, (std::vector<std::string_view>{"default", "sql", "window", "shell", "updater"}));
  // A grant must name one of the five sets above as its source.
  for (const auto& g : grants) {
    EXPECT_NE(std::find(sets.begin(), sets.end(), g.capability), sets.end()) << g.command;
  }
}

// Changes one part at a time from a call that is allowed. Labels are compared in full and with
// case, so "Main" and "main2" are refused, and so are other schemes, other hosts and an empty
// origin. Having some commands of a plugin granted doesn't open the rest: window allows
// set_fullscreen but not close.
TEST(Acl, AccessByCommandWindowAndOrigin) {
  struct Case {
    std::string_view cmd, window, origin;
    bool ok;
  } cases[] = {
      {"plugin:sql|select", "main", kApp, true},
      {"plugin:sql|execute", "main", kApp, true},
      {"plugin:sql|select", "pdf-generator-1765800000", kApp, false},
      {"plugin:sql|select", "Main", kApp, false},
      {"plugin:sql|select", "main2", kApp, false},
      {"plugin:sql|select", "", kApp, false},
      {"plugin:sql|select", "main", "http://tamsket.localhost", false},
      {"plugin:sql|select", "main", "ovxlab://localhost", false},
      {"plugin:sql|select", "main", "asset://localhost", false},
      {"plugin:sql|select", "main", "https://example.com", false},
      {"plugin:sql|select", "main", "", false},
      {"plugin:sql|drop", "main", kApp, false},
      {"plugin:window|set_fullscreen", "main", kApp, true},
      {"plugin:window|is_fullscreen", "main", kApp, true},
      {"plugin:window|set_title", "main", kApp, false},
      {"plugin:window|close", "main", kApp, false},
      {"plugin:window|set_size", "main", kApp, false},
      {"plugin:fs|read_text_file", "main", kApp, true},
      {"plugin:fs|write_text_file", "main", kApp, true},
      {"plugin:shell|open", "main", kApp, true},
      {"plugin:shell|execute", "main", kApp, false},
      {"plugin:shell|spawn", "main", kApp, false},
      {"plugin:process|restart", "main", kApp, true},
      {"plugin:updater|download_and_install", "main", kApp, true},
      {"plugin:app|version", "main", kApp, true},
      {"plugin:app|shell_version", "main", kApp, true},
      {"plugin:app|set_app_theme", "main", kApp, false},
      {"plugin:resources|close", "main", kApp, true},
      {"plugin:nothing|here", "main", kApp, false},
      {"plugin:", "main", kApp, false},
      {"plugin:sql", "main", kApp, false},
      {"run_code", "main", kApp, false},  // not in the table: the shell never asks for it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(allowed(c.cmd, c.window, c.origin), c.ok) << c.cmd << " from " << c.window << " at " << c.origin;
  }
}

// These plugins have no entry in the table, so even the main window at the right origin is
// refused.
TEST(Acl, DialogStoreAndLogAreRefusedEverywhere) {
  const char* dialog[] = {"open", "save", "message", "ask", "confirm"};
  const char* store[] = {"load", "get_store", "set", "get", "has", "delete", "clear", "reset",
                         "keys", "values", "entries", "length", "reload", "save"};
  const char* log[] = {"log"};
  for (const char* window : {"main", "pdf-generator-1", "other"}) {
    for (auto c : dialog) EXPECT_FALSE(allowed(std::string("plugin:dialog|") + c, window)) << c;
    for (auto c : store) EXPECT_FALSE(allowed(std::string("plugin:store|") + c, window)) << c;
    for (auto c : log) EXPECT_FALSE(allowed(std::string("plugin:log|") + c, window)) << c;
  }
}

TEST(Acl, RepeatedGrantsAllMatch) {
  // Granted by the "default" and the "window" set: both grants fit.
  EXPECT_EQ(check_access("plugin:window|is_fullscreen", "main", "main", kApp).size(), 2u);
  // A lookup doesn't stop at the first match: stat has two fitting grants, set_fullscreen below
  // just one.
  EXPECT_EQ(check_access("plugin:fs|stat", "main", "main", kApp).size(), 2u);
  EXPECT_EQ(check_access("plugin:window|set_fullscreen", "main", "main", kApp).size(), 1u);
}

// The prefix is compared with case, so "Plugin:" doesn't mark a plugin command.
TEST(Acl, RefusalAndPluginNames) {
  EXPECT_EQ(refusal_text("plugin:dialog|open"), "Command plugin:dialog|open not allowed by ACL");
  EXPECT_TRUE(is_plugin_command("plugin:sql|load"));
  EXPECT_FALSE(is_plugin_command("get_data"));
  EXPECT_FALSE(is_plugin_command("Plugin:sql|load"));
}

// An origin is the scheme and host in lower case, with the port if given; user name, path, query
// and fragment are dropped. The host is kept whole, so "localhost.evil.com" can't pass for
// "localhost". Addresses without a scheme or host give an empty origin, which matches no grant.
TEST(Acl, PageOrigins) {
  struct Case {
    std::string_view uri, origin;
  } cases[] = {
      {"tamsket://localhost/index.html", "tamsket://localhost"},
      {"tamsket://localhost", "tamsket://localhost"},
      {"tamsket://localhost/a?b#c", "tamsket://localhost"},
      {"TAMSKET://LocalHost/x", "tamsket://localhost"},
      {"tamsket://localhost.evil.com/x", "tamsket://localhost.evil.com"},
      {"tamsket://user@localhost/x", "tamsket://localhost"},
      {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080"},
      {"file:///tmp/a.html", ""},
      {"about:blank", ""},
      {"", ""},
      {"localhost/index.html", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(page_origin(c.uri), c.origin) << c.uri;
}

// A star stands for any run of characters, even none, and a question mark for exactly one. The
// pattern must cover the whole label: "a*b*c" fits "aXbYc", but not "aXbY", where nothing is left
// for the final c.
TEST(Acl, LabelGlobs) {
  struct Case {
    std::string_view pattern, label;
    bool match;
  } cases[] = {
      {"main", "main", true},    {"main", "main ", false}, {"main", "mai", false}, {"main", "", false},
      {"*", "", true},           {"*", "anything", true},  {"pdf-*", "pdf-1", true}, {"pdf-*", "pd", false},
      {"m?in", "main", true},    {"m?in", "min", false},   {"*n", "main", true},   {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},
  };
  for (const auto& c : cases) EXPECT_EQ(label_matches(c.pattern, c.label), c.match) << c.pattern << " ~ " << c.label;
}

// The same pair of entries appears three times and is kept that way, without merging, so the list
// has six entries.
TEST(Acl, FsScopeIsTheDataFolderWithoutDotNames) {
  const Scope* fs = global_scope("fs");
  ASSERT_NE(fs, nullptr);
  std::vector<std::string_view> allow(fs->allow.begin(), fs->allow.end());
  EXPECT_EQ(allow, (std::vector<std::string_view>{"$APPDATA", "$APPDATA/**", "$APPDATA", "$APPDATA/**", "$APPDATA",
                                                 "$APPDATA/**"}));
  EXPECT_TRUE(fs->deny.empty());
  // A plugin without a global scope gives a null pointer, so callers must check before they use
  // it.
  EXPECT_EQ(global_scope("sql"), nullptr);
  EXPECT_EQ(forbidden_path_text("/etc/passwd"), "forbidden path: /etc/passwd");
}

// Builds a data folder with plain files, dot-names and links, then checks which paths count as
// inside it. The resolved path is compared as well, because that is the path the decision was made
// on.
TEST(Acl, FsPathsAreCheckedResolved) {
  testing::TempDir tmp;
  namespace fs = std::filesystem;
  const fs::path data = tmp / "data";
  fs::create_directories(data / "sub" / "deep");
  fs::create_directories(data / ".hidden");
  fs::create_directories(tmp / "outside");
  // "datafile" begins with the same letters as the data folder, so it is refused only if whole
  // path parts are compared and not just leading characters.
  for (const auto& f : {data / "a.txt", data / ".key", data / "sub" / "b.txt", data / ".hidden" / "c.txt",
                        tmp / "outside" / "o.txt", tmp / "datafile"}) {
    std::FILE* h = std::fopen(f.c_str(), "w");
    ASSERT_NE(h, nullptr);
    std::fclose(h);
  }
  // The links lead out of the folder, to a dot-file, to an ordinary file inside, and from outside
  // into the folder. Only the last two may be followed.
  fs::create_symlink(tmp / "outside", data / "out-link");
  fs::create_symlink(data / ".key", data / "key-link");
  fs::create_symlink(data / "sub" / "b.txt", data / "b-link");
  fs::create_symlink(tmp / "outside" / "o.txt", data / "o-link");
  fs::create_symlink(data, tmp / "data-link");
  const std::string d = data.string();
  // Allowed paths come first, including names that don't exist yet. The refused ones leave the
  // folder, by a link or by "..", or contain a dot-name at some level. The last path holds a zero
  // byte, at which a system call would stop reading and see only "a.txt".
  struct Case {
    std::string path;
    bool ok;
    std::string resolved;  // when ok
  } cases[] = {
      {d, true, d},
      {d + "/", true, d},
      {d + "/a.txt", true, d + "/a.txt"},
      {d + "/sub/b.txt", true, d + "/sub/b.txt"},
      {d + "/sub/deep", true, d + "/sub/deep"},
      {d + "/new.txt", true, d + "/new.txt"},              // not there yet: may be created
      {d + "/nofolder/new.txt", true, d + "/nofolder/new.txt"},
      {d + "/sub/../a.txt", true, d + "/a.txt"},
      {d + "/./a.txt", true, d + "/a.txt"},
      {d + "/b-link", true, d + "/sub/b.txt"},
      {(tmp / "data-link").string() + "/a.txt", true, d + "/a.txt"},  // a link to the folder resolves into it
      {d + "/.key", false, ""},
      {d + "/.hidden", false, ""},
      {d + "/.hidden/c.txt", false, ""},
      {d + "/sub/.new", false, ""},
      {d + "/key-link", false, ""},                         // resolves to the dot-file
      {d + "/out-link/o.txt", false, ""},
      {d + "/o-link", false, ""},
      {d + "/../outside/o.txt", false, ""},
      {d + "/sub/../../datafile", false, ""},
      {d + "/..", false, ""},
      {(tmp / "outside" / "o.txt").string(), false, ""},
      {d + "x/a.txt", false, ""},
      {"/etc/passwd", false, ""},
      {"", false, ""},
      {d + "/a.txt" + std::string(1, '\0') + "b", false, ""},
  };
  for (const auto& c : cases) {
    auto got = check_fs_path(c.path, data);
    EXPECT_EQ(got.access == FsAccess::Allowed, c.ok) << c.path;
    // Only an allowed path has a resolved form worth comparing.
    if (c.ok) {
      EXPECT_EQ(got.resolved.string(), c.resolved) << c.path;
    }
  }
  // Without following the last name: a link inside the folder is itself in scope.
  struct NoFollow {
    std::string path;
    bool ok;
    std::string resolved;
  } links[] = {
      {d + "/o-link", true, d + "/o-link"},
      {d + "/key-link", true, d + "/key-link"},
      {d + "/.key", false, ""},
      {d + "/out-link/o.txt", false, ""},
      {d + "/sub/../b-link", true, d + "/b-link"},
      {d + "/..", false, ""},
  };
  for (const auto& c : links) {
    // With false, the last name is left unresolved while the folders before it are still followed.
    // So "o-link" and "key-link" are judged by their own names and allowed, but "out-link/o.txt"
    // is refused, as its folder leads outside. Dot-names and ".." are refused as before.
    auto got = check_fs_path(c.path, data, false);
    EXPECT_EQ(got.access == FsAccess::Allowed, c.ok) << c.path;
    if (c.ok) {
      EXPECT_EQ(got.resolved.string(), c.resolved) << c.path;
    }
  }
  // A relative path is taken from the working folder.
  auto cwd = fs::current_path();
  // The working folder belongs to the whole process, so it is put back below, before the temporary
  // folder is removed. The checks in between don't end the test on failure, so that step is still
  // reached.
  fs::current_path(data);
  EXPECT_EQ(check_fs_path("a.txt", data).access, FsAccess::Allowed);
  EXPECT_EQ(check_fs_path("../outside/o.txt", data).access, FsAccess::Forbidden);
  fs::current_path(cwd);
}

}  // namespace
}  // namespace tamsket::acl
