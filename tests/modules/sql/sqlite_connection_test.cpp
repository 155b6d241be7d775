/*
 * Runs ATTACH and VACUUM INTO statements against a database in a temporary folder, first through
 * SqliteConnection directly and then through a harness process that takes plugin commands on
 * standard input. Both tests compare the answer text and then look at the disk: the files that
 * were allowed must exist, and the folder outside must stay empty. The direct test works through a
 * table of statements on one connection, so earlier statements leave attached databases behind for
 * later ones. Copies are read back with plain SQLite calls, so that check does not lean on the
 * class under test.
 */
#include "modules/sql/sqlite_connection.hpp"

#include <array>
#include <cstdio>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "testing/temp_dir.hpp"
#include "local/shell_run.hpp"

namespace tamsket::sql {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A database folder beside a folder outside it, with a symbolic link from one to the other.
struct Folders {
  // Declared first because config and outside are initialised from it, and members are initialised
  // in declaration order.
  TempDir tmp;
  fs::path config = tmp / "config";
  fs::path outside = tmp / "outside";
  Folders() {
    fs::create_directories(config);
    fs::create_directories(outside);
    // A path such as config/link/z.db lies inside the folder by its text but resolves to
    // outside/z.db, which is what the link cases need.
    fs::create_directory_symlink(outside, config / "link");
  }
};

// Opens read-only, so a missing file fails the expectation instead of being created empty. The
// checks are EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<std::string> tables_of(const fs::path& file) {
  sqlite3* db = nullptr;
  std::vector<std::string> out;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << file;
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr),
            SQLITE_OK);
  while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  // The statement has to go first: sqlite3_close refuses to close a connection that still has an
  // unfinalized one.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// Code 23 is SQLITE_AUTH in both messages. The wording differs by statement, so each case also
// pins which of the two refusals it met.
constexpr std::string_view kAttachRefused = "error returned from database: (code: 23) not authorized";
constexpr std::string_view kVacuumRefused = "error returned from database: (code: 23) authorization denied";

// Page SQL may attach databases of its own folder (and copy itself there), never a file
// anywhere else the user may write.
TEST(SqliteConnection, AttachAndVacuumIntoStayInTheDatabasesFolder) {
  Folders f;
  auto db = SqliteConnection::open(f.config / "main.db");
  ASSERT_TRUE(db) << db.error().message;
  ASSERT_TRUE(db->execute("CREATE TABLE t (x)", Json::array()));
  // SQLite resolves a relative name against the working directory, so the name is computed from
  // there to config. By the same rule 'stray.db' below lands in the working directory and is
  // refused.
  const auto relative_inside = fs::relative(f.config / "rel.db", fs::current_path()).string();
  ASSERT_TRUE(fs::path(relative_inside).is_relative()) << relative_inside;
  // An empty file means the statement leaves nothing to look for on disk, as with in-memory
  // databases, DETACH and a plain VACUUM.
  struct Case {
    std::string what, query;
    Json values;
    std::string_view error;  // empty: allowed
    fs::path file = {};      // the file the statement makes, or must not make
  };
  // Order matters: DETACH a needs the database attached by the first case. Each case that names a
  // file has a path of its own, so a file found or absent can only be due to that case. The URI
  // form is refused even when its path lies inside the folder.
  const std::vector<Case> cases = {
      {"an absolute path inside", fmt::format("ATTACH '{}/a.db' AS a", f.config.string()), Json::array(), "",
       f.config / "a.db"},
      {"a relative name resolving inside", fmt::format("ATTACH '{}' AS r", relative_inside), Json::array(), "",
       f.config / "rel.db"},
      {"an in-memory database", "ATTACH ':memory:' AS m", Json::array(), ""},
      {"a temporary database", "ATTACH '' AS tmp2", Json::array(), ""},
      {"detaching", "DETACH a", Json::array(), ""},
      {"an absolute path outside", fmt::format("ATTACH '{}/x.db' AS x", f.outside.string()), Json::array(),
       kAttachRefused, f.outside / "x.db"},
      {"a relative name resolving outside", "ATTACH 'stray.db' AS s", Json::array(), kAttachRefused,
       fs::current_path() / "stray.db"},
      {"climbing out with ..", fmt::format("ATTACH '{}/../outside/y.db' AS y", f.config.string()), Json::array(),
       kAttachRefused, f.outside / "y.db"},
      {"through a link inside the folder", fmt::format("ATTACH '{}/link/z.db' AS z", f.config.string()),
       Json::array(), kAttachRefused, f.outside / "z.db"},
      {"a URI outside", fmt::format("ATTACH 'file:{}/u.db?mode=rwc' AS u", f.outside.string()), Json::array(),
       kAttachRefused, f.outside / "u.db"},
      {"a URI inside", fmt::format("ATTACH 'file:{}/u.db' AS u", f.config.string()), Json::array(), kAttachRefused,
       f.config / "u.db"},
      {"a bound name", "ATTACH $1 AS b", Json::array({(f.outside / "b.db").string()}), kAttachRefused,
       f.outside / "b.db"},
      {"a name built by an expression", fmt::format("ATTACH '{}' || '/e.db' AS e", f.outside.string()),
       Json::array(), kAttachRefused, f.outside / "e.db"},
      {"VACUUM INTO a path inside", fmt::format("VACUUM INTO '{}/copy.db'", f.config.string()), Json::array(), "",
       f.config / "copy.db"},
      {"VACUUM INTO a bound path inside", "VACUUM INTO $1", Json::array({(f.config / "copy2.db").string()}), "",
       f.config / "copy2.db"},
      {"VACUUM INTO a path outside", fmt::format("VACUUM INTO '{}/v.db'", f.outside.string()), Json::array(),
       kVacuumRefused, f.outside / "v.db"},
      {"VACUUM INTO a bound path outside", "VACUUM INTO $1", Json::array({(f.outside / "w.db").string()}),
       kVacuumRefused, f.outside / "w.db"},
      {"VACUUM INTO through a link", fmt::format("VACUUM INTO '{}/link/l.db'", f.config.string()), Json::array(),
       kVacuumRefused, f.outside / "l.db"},
      {"a plain VACUUM", "VACUUM", Json::array(), ""},
  };
  for (const auto& c : cases) {
    auto r = db->execute(c.query, c.values);
    if (c.error.empty()) {
      EXPECT_TRUE(r) << c.what << ": " << r.error().message;
      if (!c.file.empty()) {
        EXPECT_TRUE(fs::is_regular_file(c.file)) << c.what;
      }
    } else {
      // ASSERT here, because the next line reads r.error(), which exists only when the statement
      // failed.
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error().message, c.error) << c.what;
      // The file is given by the path it would really have, so for the link and .. cases this
      // looks in the outside folder.
      EXPECT_FALSE(fs::exists(c.file)) << c.what;
    }
  }
  // Looks into the copy, since an empty or unrelated file would also pass the is_regular_file
  // check above.
  EXPECT_EQ(tables_of(f.config / "copy.db"), std::vector<std::string>{"t"});
  // Catches a stray file under any name, not just those listed in the cases.
  EXPECT_TRUE(fs::is_empty(f.outside));
  // Refusals leave the connection as it was.
  EXPECT_EQ(*db->select("SELECT count(*) AS n FROM t", Json::array()), R"([{"n":0}])");
}

// The time limit kills a hung harness after 60 seconds, so the comparison fails on short output
// instead of the test blocking.
std::string harness(const std::string& args) {
  return tamsket::testing::run_shell("timeout -s KILL 60 " + tamsket::testing::harness_path() + " " + args).out;
}

TEST(SqliteConnection, AttachAndVacuumIntoThroughThePlugInsExecute) {
  Folders f;
  // One command per line: the dumped JSON holds no line breaks, and dump escapes whatever in the
  // query would break the JSON.
  const auto execute = [](const std::string& query) {
    return fmt::format("plugin:sql|execute {}\n", Json{{"db", "sqlite:main.db"}, {"query", query}}.dump());
  };
  // The quoted 'EOF' stops the shell from expanding anything in the lines, so the quotes around
  // the SQL paths reach the harness as written.
  auto out = harness("--config " + f.config.string() + " - <<'EOF'\n" +
                     "plugin:sql|load {\"db\":\"sqlite:main.db\"}\n" + execute("CREATE TABLE t (x)") +
                     execute(fmt::format("ATTACH '{}/a.db' AS a", f.outside.string())) +
                     execute(fmt::format("VACUUM INTO '{}/v.db'", f.outside.string())) +
                     execute(fmt::format("ATTACH '{}/a.db' AS a", f.config.string())) +
                     execute(fmt::format("VACUUM INTO '{}/v.db'", f.config.string())) + "EOF");
  // Six commands give six answer lines in order: load, CREATE TABLE, the two refusals outside, the
  // two successes inside. Both ATTACH statements use the name a, so the second also shows that a
  // refused one does not occupy its name.
  EXPECT_EQ(out, fmt::format("ok \"sqlite:main.db\"\nok [0,0]\nerr {}\nerr {}\nok [0,0]\nok [0,0]\n", kAttachRefused,
                             kVacuumRefused));
  EXPECT_TRUE(fs::is_empty(f.outside));
  EXPECT_EQ(tables_of(f.config / "v.db"), std::vector<std::string>{"t"});
  EXPECT_TRUE(fs::is_regular_file(f.config / "a.db"));
}

}  // namespace
}  // namespace tamsket::sql
