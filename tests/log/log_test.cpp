/*
 * Checks that captures collect the lines logged while they exist, including nested captures and
 * lines from a second thread.
 */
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

}  // namespace
}  // namespace tovik
