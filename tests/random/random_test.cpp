/*
 * Pins down the bounds and repeatability of the random source: integer draws leave out the upper
 * bound, float draws may reach both ends, and equal seeds give equal sequences.
 */
#include "platform/random/random.h"

#include <gtest/gtest.h>

#include <set>

namespace tovik {
namespace {

TEST(Random, IntegerDrawExcludesUpperBoundAndCoversTheRest) {
  Random r(42);
  std::set<int> seen;
  // With four equally likely values, 2000 draws practically cannot miss one.
  for (int i = 0; i < 2000; ++i) {
    const int v = r.Range(0, 4);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 4);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));
  // Equal bounds (and a reversed pair) give the lower one; a one-wide range gives its only value.
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(7, 3), 7);
  EXPECT_EQ(r.Range(-3, -2), -3);
}

TEST(Random, FloatDrawStaysInsideBothEnds) {
  Random r(7);
  // Both start at the opposite end, so the first draw replaces them.
  float lo = 1, hi = 0;
  for (int i = 0; i < 5000; ++i) {
    const float v = r.Range(0.f, 1.f);
    ASSERT_GE(v, 0.f);
    ASSERT_LE(v, 1.f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 0.01f);
  EXPECT_GT(hi, 0.99f);
  EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
}

TEST(Random, SameSeedSameSequence) {
  Random a(123), b(123), c(124);
  bool differs = false;
  for (int i = 0; i < 50; ++i) {
    const int x = a.Range(0, 1000);
    EXPECT_EQ(x, b.Range(0, 1000));
    differs = differs || x != c.Range(0, 1000);
  }
  EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace tovik
