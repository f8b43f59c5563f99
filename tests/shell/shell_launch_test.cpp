#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_runtime.h"

namespace tovik {
namespace {

// The app as a child starts it, on the real content: two launches over one store.
TEST(ShellLaunchTest, IntroHomeSettingsAndAStoreThatSurvivesARelaunch) {
  const char* content = std::getenv("TOVIK_CONTENT");
  if (!content || !std::filesystem::exists(std::filesystem::path(content) / "scenes/Splash.json"))
    GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  testing::TempDir dir;
  const std::filesystem::path scripts = std::filesystem::path(TOVIK_TEST_FIXTURES) / "../shell/scripts";
  auto run = [&](const char* script) {
    const std::string command = std::string("'") + TOVIK_BINARY + "' --headless --size 960x540 --content '" + content +
                                "' --prefs '" + (dir.Path() / "prefs.db").string() + "' --script '" +
                                (scripts / script).string() + "' >'" + (dir.Path() / "out.txt").string() + "' 2>&1";
    const int code = std::system(command.c_str());
    std::ifstream out(dir.Path() / "out.txt");
    std::stringstream text;
    text << out.rdbuf();
    return std::pair(code, text.str());
  };
  for (const char* script : {"first_launch.txt", "relaunch.txt"}) {
    const auto [code, output] = run(script);
    EXPECT_EQ(code, 0) << script << ":\n" << output;
  }
}

}  // namespace
}  // namespace tovik
