/*
 * Checks path functions that work on text, first directly and then through run_path_command, which
 * takes JSON arguments and answers with JSON text. The direct tests need no files, since the paths
 * are just strings. PathCalls fixes the working folder and the base folders, so the command
 * answers do not depend on the machine. The last test does the opposite and looks at the real
 * folders of the running program.
 */
#include "modules/shell_plugins/path_commands.hpp"

#include <gtest/gtest.h>

#include "testing/command_runner.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

using Parts = std::vector<std::string>;

TEST(PathText, NormalizeJoinAndResolve) {
  // A trailing slash is kept and an empty path becomes ".". In "a/../.." the first ".." cancels
  // "a" and the second has nothing left to cancel, so ".." remains; after a leading slash it is
  // dropped instead, so "/../a" gives "/a".
  struct {
    std::string in, want;
  } normal[] = {
      {"", "."},       {"/", "/"},           {"//", "/"},         {"a/", "a/"},           {"./", "./"},
      {"../", "../"},  {"a/../..", ".."},    {"/../a", "/a"},     {"a//b/./c/..", "a/b"}, {"//x//y//", "/x/y/"},
      {".", "."},      {"..", ".."},         {"/a/b/../../..", "/"}, {"ä/./ö", "ä/ö"},
  };
  for (const auto& c : normal) EXPECT_EQ(posix_path::normalize(c.in), c.want) << c.in;

  // Joining puts slashes between the parts and normalizes the result. Empty parts are skipped, and
  // an absolute later part does not start over: "a" and "/b" give "a/b", where resolve would give
  // "/b".
  struct {
    Parts in;
    std::string want;
  } joined[] = {
      {{"a", "b"}, "a/b"},         {{"/a", "../b"}, "/b"}, {{"a", "", "b/"}, "a/b/"}, {{}, "."},
      {{""}, "."},                 {{"/", "a"}, "/a"},     {{"a", "/b"}, "a/b"},      {{"..", "a"}, "../a"},
      {{"a/./b", "..", "c"}, "a/c"},
  };
  for (const auto& c : joined) EXPECT_EQ(posix_path::join(c.in), c.want) << Json(c.in).dump();

  // Resolving starts from the last absolute part, or from the working folder if there is none, and
  // drops a trailing slash. From "/work/x", the parts "a", "..", "..", ".." go to "/work/x/a",
  // back to "/work/x", then "/work", then "/".
  struct {
    Parts in;
    std::string want;
  } resolved[] = {
      {{"a", "b"}, "/work/x/a/b"}, {{"/a", "b/"}, "/a/b"}, {{"/a", "/b", "c"}, "/b/c"}, {{"a", "..", "..", ".."}, "/"},
      {{}, "/work/x"},             {{"/x", "", "y/../z"}, "/x/z"}, {{"/.."}, "/"},
  };
  for (const auto& c : resolved) EXPECT_EQ(posix_path::resolve(c.in, "/work/x"), c.want) << Json(c.in).dump();
  // Without an absolute working folder the answer stays relative.
  EXPECT_EQ(posix_path::resolve({"a", "../.."}, ""), "..");
}

TEST(PathText, NamesAndExtensions) {
  // The extension starts at the last dot of the base name, unless that dot is its first character
  // or the name is "..". So ".bashrc" has none, ".a.b" has ".b", and "a." has just ".". Trailing
  // slashes are ignored: "/a/b.txt/" still has the base "b.txt".
  struct {
    std::string in, dir, base, ext;
  } cases[] = {
      {"/a/b.txt", "/a", "b.txt", ".txt"},
      {"/a/b.txt/", "/a", "b.txt", ".txt"},
      {"a//b", "a", "b", ""},
      {"//a", "/", "a", ""},
      {"/a", "/", "a", ""},
      {"/", "/", "", ""},
      {"", ".", "", ""},
      {"a", ".", "a", ""},
      {"a/", ".", "a", ""},
      {"x/.bashrc", "x", ".bashrc", ""},
      {"x/.a.b", "x", ".a.b", ".b"},
      {"x/a.", "x", "a.", "."},
      {"x/..", "x", "..", ""},
      {"x/...", "x", "...", "."},
      {"x/..a", "x", "..a", ".a"},
      {"arc.tar.gz", ".", "arc.tar.gz", ".gz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(posix_path::dirname(c.in), c.dir) << c.in;
    EXPECT_EQ(posix_path::basename(c.in), c.base) << c.in;
    EXPECT_EQ(posix_path::extname(c.in), c.ext) << c.in;
  }
  EXPECT_EQ(posix_path::basename("/a/b.txt", ".txt"), "b");
  // The second argument is plain text to cut from the end, not an extension, so the dot stays when
  // it is not part of that text.
  EXPECT_EQ(posix_path::basename("/a/b.txt", "txt"), "b.");
  EXPECT_EQ(posix_path::basename("/a/.txt", ".txt"), ".txt");  // nothing would be left
  EXPECT_EQ(posix_path::basename("/a/b.txt", ".md"), "b.txt");
  EXPECT_TRUE(posix_path::is_absolute("/x"));
  EXPECT_FALSE(posix_path::is_absolute("x/y"));
  EXPECT_FALSE(posix_path::is_absolute(""));
}

// Holds what a path command needs to run. The order of the members matters: runner is built from a
// path under tmp, so tmp must come first.
struct PathCalls {
  testing::TempDir tmp;
  testing::CommandRunner runner{tmp / "appdata", {}, false};
  PathEnv env;

  PathCalls() {
    env.cwd = "/work/here";
    // The folders are given by position. "data" stands twice because the app data and the local
    // app data are one folder, which the last test also expects of the real ones.
    env.dirs = BaseDirectories{tmp / "data", tmp / "config", tmp / "cache", tmp / "data", tmp / "home",
                               tmp / "tmp", tmp / "bin"};
  }
  // Takes the command name without the "plugin:path|" prefix that appears in the error for an
  // unknown command. The arguments are kept in a local optional because Args is given its address.
  CommandResult call(const std::string& cmd, Json args) {
    std::optional<Json> raw(std::move(args));
    Args a(cmd, &raw, runner.app());
    return run_path_command(cmd, a, env);
  }
  std::string t(const std::string& rel) const { return (tmp / rel).string(); }
};

TEST(PathCommands, AnswersAndErrors) {
  PathCalls p;
  // In this table a null "ext" or "path" counts as not given. A "path" with a leading slash stays
  // below its base folder, so "/etc" under home gives home/etc.
  struct Case {
    std::string cmd;
    Json args;
    Json want;       // the answer, or
    std::string err;  // the error
  } cases[] = {
      {"basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}, "b", ""},
      {"basename", {{"path", "/a/b.txt"}, {"ext", nullptr}}, "b.txt", ""},
      {"dirname", {{"path", "/a/b.txt"}}, "/a", ""},
      {"extname", {{"path", "/a/b.txt"}}, ".txt", ""},
      {"is_absolute", {{"path", "a"}}, false, ""},
      {"normalize", {{"path", "/a/../b/"}}, "/b/", ""},
      {"join", {{"paths", {"a", "b", "../c"}}}, "a/c", ""},
      {"resolve", {{"paths", {"x"}}}, "/work/here/x", ""},
      {"resolve_directory", {{"directory", "appData"}}, p.t("data"), ""},
      {"resolve_directory", {{"directory", "appConfig"}, {"path", "db/main.db"}}, p.t("config/db/main.db"), ""},
      {"resolve_directory", {{"directory", "appCache"}, {"path", nullptr}}, p.t("cache"), ""},
      {"resolve_directory", {{"directory", "appLocalData"}, {"path", "x/../y"}}, p.t("data/y"), ""},
      {"resolve_directory", {{"directory", "home"}, {"path", "/etc"}}, p.t("home/etc"), ""},
      {"resolve_directory", {{"directory", "temp"}, {"path", ""}}, p.t("tmp"), ""},
      {"resolve_directory", {{"directory", "resource"}}, p.t("bin"), ""},
      {"resolve_directory", {{"directory", "desktop"}}, nullptr,
       "unknown base folder \"desktop\": expected one of appData, appConfig, appCache, appLocalData, home, temp, "
       "resource"},
      {"resolve_directory", {{"directory", 14}}, nullptr,
       "invalid args `directory` for command `resolve_directory`: invalid type: integer `14`, expected a base folder "
       "name"},
      {"resolve_directory", Json::object(), nullptr,
       "invalid args `directory` for command `resolve_directory`: command resolve_directory missing required key "
       "directory"},
      {"join", {{"paths", "a"}}, nullptr,
       "invalid args `paths` for command `join`: invalid type: string \"a\", expected an array of paths"},
      {"resolve", {{"paths", {"a", 1}}}, nullptr,
       "invalid args `paths` for command `resolve`: invalid type: integer `1`, expected a path"},
      {"dirname", {{"path", 3}}, nullptr,
       "invalid args `path` for command `dirname`: invalid type: integer `3`, expected a string"},
      {"basename", {{"path", "a"}, {"ext", 1}}, nullptr,
       "invalid args `ext` for command `basename`: invalid type: integer `1`, expected a string"},
      {"sep", Json::object(), nullptr, "unknown command plugin:path|sep"},
  };
  for (const auto& c : cases) {
    auto r = p.call(c.cmd, c.args);
    // An empty err marks a case that must succeed; want cannot serve for that, as it is null in
    // the failing rows.
    if (c.err.empty()) {
      ASSERT_TRUE(r) << c.cmd << " " << c.args.dump() << ": " << r.error();
      // The answer is JSON text, in which a path is a quoted string and false a bare word, so it
      // is parsed before it is compared.
      EXPECT_EQ(Json::parse(*r), c.want) << c.cmd << " " << c.args.dump();
    } else {
      ASSERT_FALSE(r) << c.cmd << " " << c.args.dump();
      EXPECT_EQ(r.error(), c.err);
    }
  }
  // Done after the table because the cases above need a home folder. An empty base folder must
  // give an error, not a path that starts from nothing.
  p.env.dirs.home.clear();
  auto none = p.call("resolve_directory", {{"directory", "home"}});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "the home folder cannot be found");
}

TEST(PathCommands, TheProgramsOwnFolders) {
  // These folders differ from machine to machine, so they are compared with the functions that
  // find them, or by their last part, not with fixed text.
  auto d = current_base_directories();
  EXPECT_EQ(d.app_data, *default_app_data_dir());
  EXPECT_EQ(d.app_config, *default_app_config_dir());
  EXPECT_EQ(d.app_local_data, d.app_data);
  EXPECT_EQ(d.app_cache.filename(), std::string(kAppIdentifier));
  // The resource folder is expected to be the one that holds the test program, so this line
  // depends on that program being named plugins_tests.
  EXPECT_TRUE(std::filesystem::exists(d.resource / "plugins_tests")) << d.resource;
  EXPECT_TRUE(d.temp.is_absolute());
}

}  // namespace
}  // namespace tamsket
