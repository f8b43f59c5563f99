#include "platform/log/log.h"

#include <gtest/gtest.h>

#include <thread>

namespace tovik {
namespace {

TEST(Log, CapturesHoldLinesOnlyWhileAlive) {
  Log("before any capture");
  LogCapture outer;
  Log("one");
  {
    LogCapture inner;
    Log("two");
    EXPECT_EQ(inner.Lines(), std::vector<std::string>{"two"});
  }
  Log("three\nstill three");
  // The outer capture also received "two" while both were alive, and the line break became a
  // space.
  EXPECT_EQ(outer.Lines(), (std::vector<std::string>{"one", "two", "three still three"}));
  outer.Clear();
  EXPECT_TRUE(outer.Lines().empty());
}

TEST(Log, LinesFromAWorkerAreNotLost) {
  LogCapture capture;
  std::thread worker([] {
    for (int i = 0; i < 500; ++i) {
      Log("worker");
    }
  });
  for (int i = 0; i < 500; ++i) {
    Log("main");
  }
  // Joining first makes sure all 500 + 500 lines are logged before the count.
  worker.join();
  EXPECT_EQ(capture.Lines().size(), 1000u);
}

// A worker's lines wait in its deferral, in their order, while other threads log as ever; nested
// deferrals keep their own, and once the last ends the thread logs directly again.
TEST(Log, ADeferralKeepsOnlyItsOwnThreadsLinesUntilTaken) {
  LogCapture capture;
  std::vector<std::string> outerLines, innerLines;
  std::thread worker([&] {
    LogDeferral outer;
    Log("first\nline");
    {
      LogDeferral inner;
      LogOnce("deferral-test-key", "inner once");
      innerLines = inner.Take();
    }
    Log("second");
    outerLines = outer.Take();
    Log("after taking");
    EXPECT_EQ(outer.Take(), std::vector<std::string>{"after taking"});
  });
  Log("main");
  worker.join();
  std::thread([] { Log("worker, no deferral"); }).join();
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"main", "worker, no deferral"}));
  EXPECT_EQ(outerLines, (std::vector<std::string>{"first line", "second"}));
  EXPECT_EQ(innerLines, std::vector<std::string>{"inner once"});
}

}  // namespace
}  // namespace tovik
