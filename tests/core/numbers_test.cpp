#include "platform/core/numbers.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

TEST(Numbers, ReadsOnlyWholeFiniteNumbersInTheCForm) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"0.5", true, 0.5},
      {"+2", true, 2},
      {"-1e3", true, -1000},
      {"12", true, 12},
      {"", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"0x10", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
      {"1.5s", false, 0},
      {"++1", false, 0},
      {"+", false, 0},
      {"1e999", false, 0},
  };
  for (const auto& c : cases) {
    double d = -7;
    EXPECT_EQ(ParseNumber(c.text, d), c.ok) << c.text;
    if (c.ok) EXPECT_DOUBLE_EQ(d, c.value) << c.text;
    float f = -7;
    EXPECT_EQ(ParseNumber(c.text, f), c.ok) << c.text;
  }
}

TEST(Numbers, WritesTheShortestTextThatReadsBack) {
  EXPECT_EQ(ShortestText(1920.f), "1920");
  EXPECT_EQ(ShortestText(2.f / 3.f), "0.6666667");
  EXPECT_EQ(ShortestText(-0.25f), "-0.25");
  for (float v : {0.1f, 1.f / 3.f, 123456.79f, 1e-5f}) {
    float back = 0;
    ASSERT_TRUE(ParseNumber(ShortestText(v), back)) << ShortestText(v);
    EXPECT_EQ(back, v);
  }
}

}  // namespace
}  // namespace tovik
