#include "platform/backend/sdl/browser_opener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/test_runtime.h"

namespace tovik {
namespace {

// PATH holds only a folder with an xdg-open of our own, as on a machine with or without one.
struct FakeOpener {
  explicit FakeOpener(const char* script) {
    if (script) {
      const auto file = dir.Path() / "xdg-open";
      std::ofstream(file) << "#!/bin/sh\n"
                          << script << "\n";
      std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
    const char* old = std::getenv("PATH");
    path = old ? old : "";
    setenv("PATH", dir.Path().c_str(), 1);
  }
  ~FakeOpener() { setenv("PATH", path.c_str(), 1); }
  testing::TempDir dir;
  std::string path;
};

// Whether the opener reported a failure once it had ended (it is waited for, not timed).
bool FailsOnceEnded(BrowserOpener& opener) {
  while (opener.Watching()) {
    if (opener.TakeFailure()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(BrowserOpenerTest, AnOpenerThatGivesUpIsReportedOnceAndOneThatOpensIsNot) {
  const struct {
    const char* exit;
    bool fails;
  } cases[] = {{"exit 3", true}, {"exit 0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exit);
    // The address arrives as the one argument, untouched.
    const std::string script = std::string("[ \"$1\" = https://tovik.app/a ] && [ $# = 1 ] || exit 9\n") + c.exit;
    FakeOpener fake(script.c_str());
    BrowserOpener opener;
    ASSERT_TRUE(opener.Open("https://tovik.app/a"));
    EXPECT_EQ(FailsOnceEnded(opener), c.fails);
    EXPECT_FALSE(opener.TakeFailure()) << "reported once";
  }
}

TEST(BrowserOpenerTest, NoOpenerAtAllFailsAtOnce) {
  FakeOpener none(nullptr);
  BrowserOpener opener;
  EXPECT_FALSE(opener.Open("https://tovik.app/a"));
  EXPECT_FALSE(opener.TakeFailure());
}

}  // namespace
}  // namespace tovik
