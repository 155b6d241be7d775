/*
 * Checks the language backends from rewriting the source to reporting a run. The text helpers are
 * tested alone, on tables of input and expected output. The fixture tests put fake toolchains in a
 * data directory, give each backend the app made over it, and let it work on real files in a
 * second directory. In the C and Java tests compile comes before run, because run takes the file
 * that compile left behind. The last test has no toolchains at all and pins the refusal texts.
 */
#include <gtest/gtest.h>

#include "exec/event_log.hpp"
#include "languages/c.hpp"
#include "languages/c_family.hpp"
#include "languages/cpp.hpp"
#include "languages/java.hpp"
#include "languages/javascript.hpp"
#include "languages/php.hpp"
#include "languages/python.hpp"
#include "languages/pythonml.hpp"
#include "modules/bundled_compilers/fake_toolchains.hpp"
#include "support/fs.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket::languages {
namespace {

using tamsket::testing::EventLog;
using tamsket::testing::TempDir;

const std::string kSetbuf = "setbuf(stdout, NULL); // Auto-injected: Disable output buffering";

// The statement goes directly after the opening brace of main, on a line of its own, and the rest
// of the source keeps its bytes. Without a main that has a body the text comes back unchanged and
// inserted is false, as for the bare declaration "int main();".
TEST(UnbufferMain, InsertsAfterTheBraceThatFollowsMain) {
  struct Case {
    std::string in, out;
    bool inserted;
  };
  const std::string ins = "\n    " + kSetbuf + "\n";
  const std::vector<Case> cases = {
      {"int main() { return 0; }", "int main() {" + ins + " return 0; }", true},
      {"int main(void)\n{\n}", "int main(void)\n{" + ins + "\n}", true},
      // Bytes of other characters before the brace do not move the insertion point.
      {"// é\nint main(){x();}", "// é\nint main(){" + ins + "x();}", true},
      // A longer word is not the entry point.
      {"struct domain { int d; };\nint main() {}", "struct domain { int d; };\nint main() {" + ins + "}", true},
      {"int remain;\nint main (int c, char** v) {}", "int remain;\nint main (int c, char** v) {" + ins + "}", true},
      {"int helper() { return 1; }", "int helper() { return 1; }", false},
      {"int main();", "int main();", false},
  };
  for (const auto& c : cases) {
    auto r = unbuffer_main(c.in, kSetbuf);
    EXPECT_EQ(r.text, c.out) << c.in;
    EXPECT_EQ(r.inserted, c.inserted) << c.in;
  }
  // The C statement is 64 characters and the C++ one 69. The leading newline, four spaces and
  // closing newline add 6, which gives 70 and 75.
  EXPECT_EQ(("\n    " + kSetbuf + "\n").size(), 70u);
  EXPECT_EQ(std::string("\n    std::cout << std::unitbuf; // Auto-injected: Disable output buffering\n").size(), 75u);
}

// Only white space may stand between "public" and "class", so "public final class Locked" is
// passed over and Next is found. The search does not skip comments. A name ends at the first byte
// that is not an ASCII word character: "Café" gives "Caf", while "Ünicode" has no usable first
// character and falls back to Main, as does a source without a public class.
TEST(JavaClassName, FirstPublicClassOrMain) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"public class Hello { }", "Hello"},
      {"public  \n class\tWith_1 {}", "With_1"},
      {"class Hidden { } public class Shown {}", "Shown"},
      {"class Main2 {}", "Main"},
      {"public final class Locked {} public class Next {}", "Next"},
      {"// public class Comment\npublic class Real {}", "Comment"},
      {"public class Ünicode {}", "Main"},
      {"public class Caf\xC3\xA9 {}", "Caf"},
  };
  for (const auto& [src, name] : cases) EXPECT_EQ(java_class_name(src), name) << src;
}

// Noise lines and blank lines go, and the others are joined by "\n" with none at the end. A
// carriage return is dropped only before a newline, so "a\rb" keeps its own. Matching respects
// case, and a warning that names a real file and line is kept because it comes from the learner's
// script.
TEST(FilterPhpWarnings, DropsStartUpNoiseAndBlankLines) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"PHP Warning:  Failed loading Zend extension 'opcache.so' (tried: x (no such file)) in Unknown on line 0\n", ""},
      {"Warning: something in Unknown on line 0\nreal problem\n", "real problem"},
      {"first\r\n\r\nsecond\r\n", "first\nsecond"},
      {"keep failed loading lower case", "keep failed loading lower case"},
      {"a\rb\nlast", "a\rb\nlast"},
      {"   \n\t\nx", "x"},
      {"Warning: Undefined variable $x in /tmp/a.php on line 3", "Warning: Undefined variable $x in /tmp/a.php on line 3"},
      {"Team IDs differ\n(dlopen x\nnot valid for use in process\n(code signature y\n", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(filter_php_warnings(in), out) << in;
}

// Toolchains and sources live in separate directories, so a test can check which files a backend
// made beside its source without meeting the toolchain's own.
class Backends : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a missing toolchain does not
  // show up as a string of misleading backend errors.
  void SetUp() override { ASSERT_TRUE(tamsket::testing::make_fake_toolchains(data_.path())); }
  // The check is EXPECT_TRUE because the ASSERT macros return without a value and cannot be used
  // in a function that returns a path.
  std::filesystem::path write(const std::string& name, const std::string& text) {
    auto p = work_.path() / name;
    EXPECT_TRUE(atomic_write(p, text));
    return p;
  }
  // These stay above log_, which is built from data_.path(): members are constructed in order of
  // declaration and destroyed in reverse.
  TempDir data_, work_;
  EventLog log_{data_.path()};
};

TEST_F(Backends, CCompileRewritesTheSourceAndRunsUnbuffered) {
  auto src = write("p.c", "#include <stdio.h>\nint main(void) { printf(\"x\"); return 0; }");
  CLanguage c(log_.app());
  auto built = c.compile(src, work_.path() / "p");
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_EQ(*built, "");
  // The backend rewrites the file on disk, not a copy, so the changed text is read back from src.
  EXPECT_EQ(*read_file(src), "#include <stdio.h>\nint main(void) {\n    " + kSetbuf + "\n printf(\"x\"); return 0; }");
  auto ran = c.run(work_.path() / "p", std::nullopt);
  ASSERT_TRUE(ran);
  // The first 50 characters cover success, output and error, and stop inside the next key, so its
  // value plays no part in the comparison.
  EXPECT_EQ(to_json_text(ran->to_json()).substr(0, 50), R"({"success":true,"output":"x","error":null,"executi)");
}

TEST_F(Backends, CompileFailureTextAndWarningsDropped) {
  CppLanguage cpp(log_.app());
  auto bad = cpp.compile(write("b.cpp", "int main() { return y; }"), work_.path() / "b");
  ASSERT_FALSE(bad);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(bad.error().message.rfind("Compilation failed:\n", 0), 0u);
  EXPECT_NE(bad.error().message.find("use of undeclared identifier 'y'"), std::string::npos) << bad.error().message;
  // Warnings go to standard error and are not part of a successful result.
  auto warned = cpp.compile(write("w.cpp", "int main() { int unused = 1 / 0; return 0; }"), work_.path() / "w");
  ASSERT_TRUE(warned) << warned.error().message;
  EXPECT_EQ(*warned, "");
}

// The public class here is Hello while the file is Main.java, and Java wants the two to agree. The
// backend therefore renames the source, and the old name must be gone afterwards.
TEST_F(Backends, JavaMovesTheSourceAfterItsPublicClass) {
  auto src = write("Main.java", "public class Hello { public static void main(String[] a) { System.out.println(\"hi\"); } }");
  auto out_dir = work_.path() / "out";
  std::filesystem::create_directory(out_dir);
  JavaLanguage java(log_.app());
  // Only the directory of this path decides where the result goes. The class file takes its name
  // from the class, so Hello.class appears and Main.class does not.
  auto built = java.compile(src, out_dir / "Main.class");
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_FALSE(std::filesystem::exists(src));
  EXPECT_TRUE(std::filesystem::exists(work_.path() / "Hello.java"));
  EXPECT_TRUE(std::filesystem::exists(out_dir / "Hello.class"));
  EXPECT_FALSE(std::filesystem::exists(out_dir / "Main.class"));
  auto ran = java.run(out_dir / "Hello.class", std::nullopt);
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->output, "hi\n");
  // A class that is not there: the runtime's own complaint, as a failed result.
  auto missing = java.run(out_dir / "Nope.class", std::nullopt);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->success);
  EXPECT_NE(missing->error->find("Nope"), std::string::npos);
  // A bare "Main.class" names no directory to put the classes in, so compile refuses it.
  EXPECT_EQ(java.compile(write("X.java", "class X {}"), "Main.class").error().message, "Invalid output path");
  EXPECT_EQ(java.run("", std::nullopt).error().message, "Invalid executable path");
}

TEST_F(Backends, PhpGetsOnlyItsOptionAndThePathAndFiltersItsNoise) {
  PhpLanguage php(log_.app());
  auto args = php.run(write("a.php", "<?php echo count($argv), ':', $argv[0], ' ', ini_get('display_errors') === false ? 'x' : 'y';"), std::nullopt);
  ASSERT_TRUE(args);
  // The count of 1 shows that the script sees its own path and no further arguments. The "y" shows
  // that ini_get knew display_errors, since a false result would have printed "x".
  EXPECT_EQ(args->output, "1:" + (work_.path() / "a.php").string() + " y");
  // Start-up noise on standard error with exit 0: no error; the learner's own warning stays.
  auto noise = php.run(write("n.php", "<?php fwrite(STDERR, \"PHP Warning:  Failed loading Zend extension 'opcache.so'\\n\");"),
                       std::nullopt);
  ASSERT_TRUE(noise);
  EXPECT_TRUE(noise->success);
  EXPECT_FALSE(noise->error);
  // Text on standard error does not make a run fail when the exit code is 0. It is still reported,
  // after the filter has taken out the blank line and the carriage returns.
  auto own = php.run(write("o.php", "<?php fwrite(STDERR, \"mine\\r\\n\\r\\nsecond\\r\\n\");"), std::nullopt);
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->success);
  EXPECT_EQ(own->error, "mine\nsecond");
  auto failed = php.run(write("f.php", "<?php fwrite(STDERR, \"Failed loading x\\n\"); exit(2);"), std::nullopt);
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->success);
  // The filter removes the only line, yet after a non-zero exit the error is present and empty.
  // After exit 0 the same outcome leaves no error at all, as the noise case shows.
  EXPECT_EQ(failed->error, "");
}

// Both backends run one script on the same input. What it writes to standard error must not appear
// in a successful result, unlike with PHP.
TEST_F(Backends, PythonAndPythonMlGiveTheSameResult) {
  auto src = write("s.py", "import sys; print(sys.stdin.read().upper()); sys.stderr.write('dropped')");
  auto a = PythonLanguage(log_.app()).run(src, "abc");
  auto b = PythonMLLanguage(log_.app()).run(src, "abc");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->output, "ABC\n");
  EXPECT_EQ(a->output, b->output);
  EXPECT_FALSE(a->error);
  EXPECT_FALSE(b->error);
}

// This test stands outside the fixture because SetUp would install the fake toolchains. Each
// lookup searches an empty data directory and must fail with its own text.
TEST(BackendsWithoutToolchains, NotFoundTexts) {
  TempDir data, work;
  EventLog log(data.path());
  auto src = work / "s";
  ASSERT_TRUE(atomic_write(src, "int main() { }"));
  EXPECT_EQ(CLanguage(log.app()).compile(src, work / "o").error().message, "C compiler not found");
  // The rewrite happened before the lookup.
  EXPECT_NE(read_file(src)->find("setbuf"), std::string::npos);
  EXPECT_EQ(CppLanguage(log.app()).compile(src, work / "o").error().message, "C++ compiler not found");
  EXPECT_EQ(JavaLanguage(log.app()).run(work / "Main.class", std::nullopt).error().message, "java not found");
  EXPECT_EQ(JavaScriptLanguage(log.app()).run(src, std::nullopt).error().message, "Node.js not found");
  EXPECT_EQ(PythonLanguage(log.app()).run(src, std::nullopt).error().message, "Python not found");
  EXPECT_EQ(PythonMLLanguage(log.app()).run(src, std::nullopt).error().message, "Python ML not found");
  EXPECT_EQ(PhpLanguage(log.app()).run(src, std::nullopt).error().message, "PHP not found");
  ASSERT_TRUE(atomic_write(work / "Main.java", "public class Main {}"));
  EXPECT_EQ(JavaLanguage(log.app()).compile(work / "Main.java", work / "Main.class").error().message, "javac not found");
  // A missing program is the system's text.
  EXPECT_EQ(CLanguage(log.app()).run(work / "absent", std::nullopt).error().message,
            "No such file or directory (os error 2)");
  // A source that is not UTF-8 is refused before anything is written.
  ASSERT_TRUE(atomic_write(work / "bad.c", "int main() {\xff}"));
  // The byte 0xFF cannot occur in UTF-8. No compiler exists here either, so getting this text
  // shows that the source is read and checked before the lookup.
  EXPECT_EQ(CLanguage(log.app()).compile(work / "bad.c", work / "o").error().message,
            "stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace tamsket::languages
