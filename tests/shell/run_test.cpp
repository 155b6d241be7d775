/*
 * Checks two start-up rules on a headless app: lab requests get an answer before the lab store
 * exists, and an error from the shell's step ends the setup.
 */
#include "lib/run.hpp"

#include <gtest/gtest.h>

#include "harness/headless_app.hpp"
#include "lib/services.hpp"
#include "testing/temp_dir.hpp"

namespace tamsket {
namespace {

TEST(LabScheme, AnswersUnavailableBeforeTheLabStoreExists) {
  testing::TempDir tmp;
  HeadlessApp app(tmp.path() / "data", tmp.path() / "config");
  for (const char* path : {"/12/index.html", "/", "/12/my%20file.html"}) {
    // setup_services has not run on this app, so a file, the root and an escaped name all get the
    // same bare 503.
    auto r = serve_lab_request(app, "GET", path);
    EXPECT_EQ(r.status, 503) << path;
    EXPECT_TRUE(r.headers.empty()) << path;
    EXPECT_TRUE(r.body.empty()) << path;
  }
}

TEST(SetupServices, TheShellStepRunsAndItsErrorEndsTheSetup) {
  testing::TempDir tmp;
  HeadlessApp app(tmp.path() / "data", tmp.path() / "config");
  bool ran = false;
  auto ok = setup_services(app, [&] {
    ran = true;
    return Result<void>{};
  });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(ran);

  // A second app with folders of its own, so nothing the first setup left on disk can affect this
  // one.
  HeadlessApp failing(tmp.path() / "data2", tmp.path() / "config2");
  auto bad = setup_services(failing, [] { return Result<void>(fail("cannot open the database folder")); });
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "cannot open the database folder");
}

}  // namespace
}  // namespace tamsket
