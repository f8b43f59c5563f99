#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "platform/app/monkey.h"
#include "platform/log/log.h"
#include "platform/store/preference_store.h"
#include "progress/data_manager.h"
#include "support/app_runtime.h"
#include "support/app_script.h"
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
    Monkey monkey(1, DataManager::ProgressKeysByUnit());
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
  Monkey monkey(1, DataManager::ProgressKeysByUnit());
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

// Runs that start deep in the hub: a head start stores only "true" under progress keys, keeps
// what the store held, and completes units from unit 1 up with at most part of the next.
TEST(MonkeyTest, AHeadStartOnlyAddsWinsFromTheFirstUnitUp) {
  Monkey monkey(5, DataManager::ProgressKeysByUnit());
  std::set<int> depths;
  for (int run = 0; run < 16; ++run) {
    SCOPED_TRACE(run);
    testing::AppRuntime app;
    PreferenceStore& prefs = app.rt->Prefs();
    prefs.SetString("Audio", "Off");
    prefs.SetString("isLion7Completed", "true");
    monkey.Prepare(*app.rt);
    EXPECT_EQ(prefs.GetString("Audio", ""), "Off");
    EXPECT_EQ(prefs.GetString("isLion7Completed", ""), "true");
    for (const auto& [key, value] : prefs.Entries())
      if (key != "Audio") {
        EXPECT_TRUE(key.starts_with("is") && key.ends_with("Completed")) << key;
        EXPECT_EQ(value, "true") << key;
      }
    auto won = [&](const char* character, int unit) {
      return prefs.HasKey(std::string("is") + character + std::to_string(unit) + "Completed");
    };
    int units = 0;
    while (units < DataManager::kUnits && won("Zebra", units + 1) && won("Flamingo", units + 1) && won("Lion", units + 1) &&
           won("Elephant", units + 1))
      ++units;
    for (int unit = units + 2; unit <= DataManager::kUnits; ++unit)
      for (const char* character : {"Zebra", "Flamingo", "Lion", "Elephant"})
        EXPECT_EQ(won(character, unit), unit == 7 && std::string(character) == "Lion") << character << unit;
    depths.insert(units);
  }
  // Some runs start fresh and others at different depths.
  EXPECT_TRUE(depths.contains(0));
  EXPECT_GE(depths.size(), 4u);
}

// The monkey on the real content travels out of the intro into the sections and back, and every
// check holds, in a run of CI's length (part of which it spends playing games).
TEST(MonkeyTest, ARunOnTheRealContentTravelsAndHolds) {
  const char* content = std::getenv("TOVIK_CONTENT");
  if (!content || !std::filesystem::exists(std::filesystem::path(content) / "scenes/Splash.json"))
    GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  testing::TempDir dir;
  const testing::ProcessResult r = testing::RunTovik({"--headless", "--size", "320x180", "--content", content, "--prefs",
                                                      (dir / "prefs.db").string(), "--monkey", "90", "--seed", "3"});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("monkey: every check held"), std::string::npos) << r.output;
  for (const char* scene : {"  Splash: ", "  GameScene: "})
    EXPECT_NE(r.output.find(scene), std::string::npos) << scene << "\n"
                                                       << r.output;
  // Which sections a seed reaches depends on the content (a longer song holds it longer), so
  // the run must only have gone on from the home menu into more than one of them.
  const size_t list = r.output.find("scenes reached");
  ASSERT_NE(list, std::string::npos) << r.output;
  int sections = 0;
  for (const char* scene : {"  ActionSongs: ", "  StorySongs: ", "  FlashCards: ", "  Games: "})
    sections += r.output.find(scene, list) != std::string::npos;
  EXPECT_GE(sections, 2) << r.output;
}

// Part of the time the monkey plays by the screens' guides: a run of CI's length wins games and
// sees their level-up screens, and its report counts them.
TEST(MonkeyTest, ARunOfCIsLengthWinsGamesByFollowingThePrompts) {
  const auto content = testing::BuiltContent();
  if (!content) GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  testing::TempDir dir;
  const testing::ProcessResult r =
      testing::RunTovik({"--headless", "--size", "320x180", "--content", content->string(), "--prefs",
                         (dir / "prefs.db").string(), "--monkey", "90", "--seed", "1"});
  EXPECT_EQ(r.code, 0) << r.output;
  const std::regex counts("games won: ([0-9]+), units opened: ([0-9]+), level-up screens seen: ([0-9]+)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.output, m, counts)) << r.output;
  EXPECT_GE(std::stoi(m[1]), 1) << r.output;
  EXPECT_GE(std::stoi(m[3]), 1) << r.output;
}

}  // namespace
}  // namespace tovik
