#include <gtest/gtest.h>

#include "support/app_script.h"
#include "support/test_runtime.h"

namespace tovik {
namespace {

// Songs and flash cards as a child uses them, on the real content.
TEST(MediaLaunchTest, SongsAndFlashCardsOnTheRealContent) {
  const auto content = testing::BuiltContent();
  if (!content) GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  for (const char* script : {"songs.txt", "cards.txt"}) {
    testing::TempDir dir;
    const auto r = testing::RunTovikScript(*content, dir / "prefs.db", testing::TestScripts("media") / script,
                                           {"--scene", "GameScene"});
    EXPECT_EQ(r.code, 0) << script << ":\n"
                         << r.output;
  }
}

}  // namespace
}  // namespace tovik
