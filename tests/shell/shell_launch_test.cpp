#include <gtest/gtest.h>

#include "support/app_script.h"
#include "support/test_runtime.h"

namespace tovik {
namespace {

// The app as a child starts it, on the real content: two launches over one store.
TEST(ShellLaunchTest, IntroHomeSettingsAndAStoreThatSurvivesARelaunch) {
  const auto content = testing::BuiltContent();
  if (!content) GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  testing::TempDir dir;
  for (const char* script : {"first_launch.txt", "relaunch.txt"}) {
    const auto r = testing::RunTovikScript(*content, dir / "prefs.db", testing::TestScripts("shell") / script);
    EXPECT_EQ(r.code, 0) << script << ":\n"
                         << r.output;
  }
}

// Quick and held presses right after every scene change, each on a fresh store.
TEST(ShellLaunchTest, NavigationRightAfterASceneChange) {
  const auto content = testing::BuiltContent();
  if (!content) GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  for (const char* script : {"quick_leave.txt", "held_back.txt"}) {
    testing::TempDir dir;
    const auto r = testing::RunTovikScript(*content, dir / "prefs.db", testing::TestScripts("shell") / script,
                                           {"--scene", "GameScene"});
    EXPECT_EQ(r.code, 0) << script << ":\n"
                         << r.output;
  }
}

}  // namespace
}  // namespace tovik
