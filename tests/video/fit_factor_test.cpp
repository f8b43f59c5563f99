#include "platform/video/fit_factor.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

TEST(FitFactorTest, TheSmallerRatioWinsAndUnsizedClipsKeepTheirScale) {
  struct Case {
    float width, height;
    int clipWidth, clipHeight;
    float scale;
  };
  const Case cases[] = {
      {1280, 800, 1920, 1080, 1280.0f / 1920},  // the width limits
      {1920, 1080, 1280, 720, 1.5f},
      {1920, 1200, 1280, 720, 1.5f},            // the width limits again
      {1000, 1080, 720, 1280, 1080.0f / 1280},  // a tall clip: the height limits
      {1920, 1080, 0, 0, 1.0f},                 // a clip that could not be read
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(FitFactor(c.width, c.height, c.clipWidth, c.clipHeight), c.scale)
        << c.width << "x" << c.height << " / " << c.clipWidth << "x" << c.clipHeight;
  }
}

}  // namespace
}  // namespace tovik
