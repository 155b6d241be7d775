/*
 * Runs the file commands by name with JSON arguments, as a page would send them, against a real
 * temporary tree. Fs lays out a data folder, which is the permitted area, and a folder beside it
 * that must stay out of reach; its call method returns the raw result, and ok expects success and
 * parses the answer. Commands that open something return a resource id, which later commands take
 * in place of a path and which lives in the shared resource table. Refusals are checked by their
 * exact text, and then on disk to see that nothing changed.
 */
#include "modules/shell_plugins/fs_commands.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "testing/command_runner.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

namespace fs = std::filesystem;

// Members are initialised in the order they are declared, so tmp must come before data and runner,
// and env after data and resources, from which it is built.
struct Fs {
  testing::TempDir tmp;
  fs::path data = tmp / "data";
  testing::CommandRunner runner{tmp / "appdata", {}, false};
  ResourceTable resources;
  FsEnv env{data, resources};

  Fs() {
    fs::create_directories(data / "sub");
    fs::create_directories(tmp / "outside");
    put(data / "a.txt", "hello\nworld\r\nlast");
    put(data / ".key", "secret");
    put(tmp / "outside" / "o.txt", "outside");
    // The link lies inside the data folder but leads out of it, so commands that follow links must
    // refuse it while those acting on the link itself may take it.
    fs::create_symlink(tmp / "outside" / "o.txt", data / "o-link");
  }
  // The temporary stream is closed at the end of the statement, so the bytes are in the file
  // before the next command runs.
  static void put(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
  static std::string get(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  CommandResult call(const std::string& cmd, Json args) {
    // Args is given the address of this optional, so it has to stay alive until the command has
    // returned.
    std::optional<Json> raw(std::move(args));
    Args a(cmd, &raw, runner.app());
    return run_fs_command(cmd, a, env);
  }
  Json ok(const std::string& cmd, Json args) {
    auto r = call(cmd, std::move(args));
    EXPECT_TRUE(r) << cmd << ": " << r.error();
    // After a failure the caller gets a null Json and the test goes on, because EXPECT_TRUE
    // records the error without stopping.
    return r ? Json::parse(*r) : Json();
  }
  std::string d(const std::string& rel = "") const { return rel.empty() ? data.string() : (data / rel).string(); }
};

TEST(FsCommands, ReadAndWriteInsideTheDataFolder) {
  Fs f;
  EXPECT_EQ(f.ok("read_text_file", {{"path", f.d("a.txt")}}), "hello\nworld\r\nlast");
  // One array element per byte: 6 for "hello\n", 7 for "world\r\n" and 4 for "last" make 17.
  EXPECT_EQ(f.ok("read_file", {{"path", f.d("a.txt")}}).size(), 17u);
  f.ok("write_text_file", {{"path", f.d("new.txt")}, {"data", "Grüße"}});
  EXPECT_EQ(Fs::get(f.data / "new.txt"), "Grüße");
  f.ok("write_text_file", {{"path", f.d("new.txt")}, {"data", "!"}, {"options", {{"append", true}}}});
  EXPECT_EQ(Fs::get(f.data / "new.txt"), "Grüße!");
  f.ok("write_file", {{"path", f.d("b.bin")}, {"data", {0, 1, 255}}});
  // The length is given because the first byte is zero; without it the string would end there and
  // be empty.
  EXPECT_EQ(Fs::get(f.data / "b.bin"), std::string("\0\1\xff", 3));
  EXPECT_EQ(f.ok("exists", {{"path", f.d("b.bin")}}), true);
  EXPECT_EQ(f.ok("exists", {{"path", f.d("nope")}}), false);
  EXPECT_EQ(f.ok("stat", {{"path", f.d("b.bin")}})["size"], 3);
  EXPECT_EQ(f.ok("lstat", {{"path", f.d("o-link")}})["isSymlink"], true);  // the link itself is inside
  f.ok("mkdir", {{"path", f.d("x/y/z")}, {"options", {{"recursive", true}}}});
  EXPECT_TRUE(fs::is_directory(f.data / "x/y/z"));
  f.ok("copy_file", {{"fromPath", f.d("a.txt")}, {"toPath", f.d("x/a.txt")}});
  f.ok("rename", {{"oldPath", f.d("x/a.txt")}, {"newPath", f.d("x/b.txt")}});
  EXPECT_EQ(Fs::get(f.data / "x/b.txt"), "hello\nworld\r\nlast");
  f.ok("truncate", {{"path", f.d("x/b.txt")}, {"len", 5}});
  EXPECT_EQ(Fs::get(f.data / "x/b.txt"), "hello");
  // A folder's size is that of the files in it: x holds the 5 bytes of b.txt and the empty folders
  // y/z.
  EXPECT_EQ(f.ok("size", {{"path", f.d("x")}}), 5);
  auto names = f.ok("read_dir", {{"path", f.d("x")}});
  // The two names are b.txt and y; z lies one level down and is not listed.
  ASSERT_EQ(names.size(), 2u);
  f.ok("remove", {{"path", f.d("x")}, {"options", {{"recursive", true}}}});
  EXPECT_FALSE(fs::exists(f.data / "x"));
  // Removing a link removes the link, not what it points to.
  f.ok("remove", {{"path", f.d("o-link")}});
  EXPECT_EQ(Fs::get(f.tmp / "outside" / "o.txt"), "outside");
  // The data folder itself is in scope.
  EXPECT_TRUE(f.ok("read_dir", {{"path", f.d()}}).is_array());
  auto folder = f.call("read_text_file", {{"path", f.d()}});
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "failed to read " + f.d() + ": Is a directory (os error 21)");
}

TEST(FsCommands, OutsideAndDotNamesAreForbiddenAndUntouched) {
  Fs f;
  const std::string out = (f.tmp / "outside" / "o.txt").string();
  struct Case {
    std::string cmd;
    Json args;
    std::string shown;  // the path named in the refusal
  } cases[] = {
      {"read_text_file", {{"path", out}}, out},
      {"read_text_file", {{"path", f.d(".key")}}, f.d(".key")},
      {"read_text_file", {{"path", f.d("o-link")}}, f.d("o-link")},
      {"read_text_file", {{"path", f.d("../outside/o.txt")}}, f.d("../outside/o.txt")},
      {"read_text_file", {{"path", "/etc/passwd"}}, "/etc/passwd"},
      {"read_text_file", {{"path", "file://" + out}}, "file://" + out},
      {"write_text_file", {{"path", f.d(".key")}, {"data", "x"}}, f.d(".key")},
      {"write_text_file", {{"path", out}, {"data", "x"}}, out},
      {"write_text_file", {{"path", f.d("o-link")}, {"data", "x"}}, f.d("o-link")},
      {"remove", {{"path", f.d(".key")}}, f.d(".key")},
      {"remove", {{"path", out}}, out},
      {"rename", {{"oldPath", f.d("a.txt")}, {"newPath", out}}, out},
      {"rename", {{"oldPath", f.d("a.txt")}, {"newPath", f.d(".a.txt")}}, f.d(".a.txt")},
      {"copy_file", {{"fromPath", out}, {"toPath", f.d("c.txt")}}, out},
      {"copy_file", {{"fromPath", f.d(".key")}, {"toPath", f.d("c.txt")}}, f.d(".key")},
      {"exists", {{"path", f.d(".key")}}, f.d(".key")},
      {"stat", {{"path", f.d("o-link")}}, f.d("o-link")},
      {"mkdir", {{"path", f.d(".hidden")}}, f.d(".hidden")},
      {"open", {{"path", f.d(".key")}}, f.d(".key")},
      {"create", {{"path", out}}, out},
      {"read_dir", {{"path", f.tmp.path().string()}}, f.tmp.path().string()},
      {"truncate", {{"path", f.d(".key")}}, f.d(".key")},
  };
  for (const auto& c : cases) {
    auto r = f.call(c.cmd, c.args);
    ASSERT_FALSE(r) << c.cmd << " " << c.args.dump();
    EXPECT_EQ(r.error(), "forbidden path: " + c.shown) << c.cmd;
  }
  // An error alone would not show that the command stopped in time, so the files are compared with
  // what the fixture wrote.
  EXPECT_EQ(Fs::get(f.data / ".key"), "secret");
  EXPECT_EQ(Fs::get(f.tmp / "outside" / "o.txt"), "outside");
  EXPECT_FALSE(fs::exists(f.data / "c.txt"));
  EXPECT_TRUE(fs::exists(f.data / "a.txt"));
  // A recursive removal that would reach a dot-name touches nothing.
  fs::create_directories(f.data / "tree" / "in");
  // The dot-name sits two levels down, so the refusal has to come from looking through the tree
  // before the first deletion.
  Fs::put(f.data / "tree" / "in" / ".x", "x");
  auto r = f.call("remove", {{"path", f.d("tree")}, {"options", {{"recursive", true}}}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "forbidden path: " + f.d("tree/in/.x"));
  EXPECT_TRUE(fs::exists(f.data / "tree" / "in" / ".x"));
}

TEST(FsCommands, OpenFilesByResourceId) {
  Fs f;
  auto rid = f.ok("create", {{"path", f.d("h.bin")}});
  EXPECT_EQ(f.ok("write", {{"rid", rid}, {"data", {104, 105, 33}}}), 3);
  // The write left the position at 3; offset 1 with whence 0 counts from the start, so the next
  // read returns "i!" (105, 33).
  EXPECT_EQ(f.ok("seek", {{"rid", rid}, {"offset", 1}, {"whence", 0}}), 1);
  EXPECT_EQ(f.ok("read", {{"rid", rid}, {"len", 10}}), Json({105, 33}));
  // At the end of the file a read succeeds with an empty array; it is not an error.
  EXPECT_EQ(f.ok("read", {{"rid", rid}, {"len", 10}}), Json::array());
  EXPECT_EQ(f.ok("fstat", {{"rid", rid}})["size"], 3);
  // Cutting through the open handle shows on disk at once, while the file is still open.
  f.ok("ftruncate", {{"rid", rid}, {"len", 1}});
  EXPECT_EQ(Fs::get(f.data / "h.bin"), "h");
  // Once closed in the table the id is dead, and commands report it as invalid instead of touching
  // a file.
  EXPECT_TRUE(f.resources.close(rid.get<ResourceTable::Rid>()));
  auto gone = f.call("read", {{"rid", rid}, {"len", 1}});
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), fmt::format("resource id {} is invalid", rid.get<int>()));

  // Without options a file is opened for reading only, so the write below fails with the system's
  // own error.
  auto ro = f.ok("open", {{"path", f.d("a.txt")}});
  EXPECT_EQ(f.ok("read", {{"rid", ro}, {"len", 5}}), Json({104, 101, 108, 108, 111}));
  auto denied = f.call("write", {{"rid", ro}, {"data", {1}}});
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error(), "failed to write file: Bad file descriptor (os error 9)");
  // createNew demands that the file does not exist yet, so opening a.txt this way fails and leaves
  // its content alone.
  auto fresh = f.call("open", {{"path", f.d("a.txt")}, {"options", {{"write", true}, {"createNew", true}}}});
  ASSERT_FALSE(fresh);
  EXPECT_EQ(fresh.error(), "failed to open " + f.d("a.txt") + ": File exists (os error 17)");

  auto lines = f.ok("read_text_file_lines", {{"path", f.d("a.txt")}});
  EXPECT_EQ(f.ok("read_text_file_lines_next", {{"rid", lines}}), "hello");
  // The stored line ends in "\r\n"; both characters are stripped, and the final "last" needs no
  // line ending to count as a line.
  EXPECT_EQ(f.ok("read_text_file_lines_next", {{"rid", lines}}), "world");
  EXPECT_EQ(f.ok("read_text_file_lines_next", {{"rid", lines}}), "last");
  // Null marks the end of the lines, which keeps it apart from an empty line.
  EXPECT_EQ(f.ok("read_text_file_lines_next", {{"rid", lines}}), nullptr);
  EXPECT_FALSE(f.call("read_text_file_lines_next", {{"rid", lines}}));  // released at the end
}

TEST(FsCommands, ArgumentErrors) {
  Fs f;
  // Some rows pass "x", which is no path in the data folder, and still expect a complaint about
  // `data`: a bad argument is reported ahead of a bad path.
  struct Case {
    std::string cmd;
    Json args;
    std::string err;
  } cases[] = {
      {"read_text_file", Json::object(),
       "invalid args `path` for command `read_text_file`: command read_text_file missing required key path"},
      {"read_text_file", {{"path", 1}},
       "invalid args `path` for command `read_text_file`: invalid type: integer `1`, expected a string"},
      {"write_file", {{"path", "x"}, {"data", {1, 256}}},
       "invalid args `data` for command `write_file`: every element must be a byte (0 to 255)"},
      {"write_text_file", {{"path", "x"}},
       "invalid args `data` for command `write_text_file`: command write_text_file missing required key data"},
      {"read", {{"len", 1}}, "invalid args `rid` for command `read`: command read missing required key rid"},
      {"read", {{"rid", 99}, {"len", 1}}, "resource id 99 is invalid"},
      {"seek", {{"rid", 99}, {"offset", 0}, {"whence", 0}}, "resource id 99 is invalid"},
      {"mkdir", {{"path", f.d("m")}, {"options", {{"recursive", "yes"}}}},
       "invalid args `options` for command `mkdir`: invalid type: string \"yes\", expected a boolean"},
      {"watch", {{"paths", {f.d()}}},
       "invalid args `onEvent` for command `watch`: command watch missing required key onEvent"},
      {"nope", Json::object(), "unknown command plugin:fs|nope"},
  };
  for (const auto& c : cases) {
    auto r = f.call(c.cmd, c.args);
    ASSERT_FALSE(r) << c.cmd << " " << c.args.dump();
    EXPECT_EQ(r.error(), c.err) << c.cmd;
  }
  // The mkdir row had a valid path and only a wrong option, so this shows that options are read
  // before anything is created.
  EXPECT_FALSE(fs::exists(f.data / "m"));
}

}  // namespace
}  // namespace tamsket
