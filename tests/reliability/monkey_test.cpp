#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/app/monkey.h"
#include "platform/log/log.h"
#include "platform/store/preference_store.h"
#include "support/app_runtime.h"
#include "support/tovik_process.h"

namespace tovik {
namespace {

TEST(MonkeyTest, EveryBrokenRuleIsCaughtWithWhereItHappened) {
  struct Case {
    const char* what;
    std::function<void(testing::AppRuntime&)> breakIt;
    const char* caught;
  };
  const Case cases[] = {
      {"progress set back", [](testing::AppRuntime& app) { app.rt->Prefs().SetString("isLion2Completed", "false"); },
       "progress isLion2Completed holds \"false\""},
      {"an operation that is not there", [](testing::AppRuntime&) { Log("No operation Fly with 0 arguments on X"); },
       "the log says: No operation Fly"},
      {"a missing template", [](testing::AppRuntime& app) { app.rt->GetWorld().Instantiate("Nowhere", nullptr); },
       "the log says: Instantiating Nowhere failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::AppRuntime app;
    ASSERT_TRUE(app.Load("Games"));
    Monkey monkey(1);
    monkey.Restarted(*app.rt);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(monkey.BeforeFrame(*app.rt)) << monkey.Failure(), app.Frames(1);
    c.breakIt(app);
    app.Frames(1);
    EXPECT_FALSE(monkey.BeforeFrame(*app.rt));
    EXPECT_NE(monkey.Failure().find(c.caught), std::string::npos) << monkey.Failure();
    EXPECT_NE(monkey.Failure().find(" in " + app.Scene() + ": "), std::string::npos) << monkey.Failure();
  }
}

TEST(MonkeyTest, ProgressLostAcrossARestartIsCaught) {
  testing::AppRuntime app;
  ASSERT_TRUE(app.Load("Games"));
  Monkey monkey(1);
  monkey.Restarted(*app.rt);
  app.rt->Prefs().SetString("isZebra1Completed", "true");
  ASSERT_TRUE(monkey.BeforeFrame(*app.rt));
  std::filesystem::remove(app.rt->Prefs().Path());
  app.Restart();
  ASSERT_TRUE(app.Load("Games"));
  monkey.Restarted(*app.rt);
  EXPECT_NE(monkey.Failure().find("progress isZebra1Completed was lost across a restart"), std::string::npos)
      << monkey.Failure();
}

// The monkey on the real content travels out of the intro into the sections and back, and every
// check holds.
TEST(MonkeyTest, ARunOnTheRealContentTravelsAndHolds) {
  const char* content = std::getenv("TOVIK_CONTENT");
  if (!content || !std::filesystem::exists(std::filesystem::path(content) / "scenes/Splash.json"))
    GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  testing::TempDir dir;
  const testing::ProcessResult r = testing::RunTovik({"--headless", "--size", "320x180", "--content", content, "--prefs",
                                                      (dir / "prefs.db").string(), "--monkey", "40", "--seed", "3"});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("monkey: every check held"), std::string::npos) << r.output;
  for (const char* scene : {"  Splash: ", "  GameScene: "})
    EXPECT_NE(r.output.find(scene), std::string::npos) << scene << "\n" << r.output;
  // Which sections a seed reaches depends on the content (a longer song holds it longer), so
  // the run must only have gone on from the home menu into more than one of them.
  const size_t list = r.output.find("scenes reached");
  ASSERT_NE(list, std::string::npos) << r.output;
  int sections = 0;
  for (const char* scene : {"  ActionSongs: ", "  StorySongs: ", "  FlashCards: ", "  Games: "})
    sections += r.output.find(scene, list) != std::string::npos;
  EXPECT_GE(sections, 2) << r.output;
}

}  // namespace
}  // namespace tovik
