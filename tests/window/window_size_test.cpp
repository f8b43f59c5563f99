#include "platform/backend/sdl/window_size.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

TEST(WindowSize, FourFifthsOfTheUsableAreaIn16To9AndNoLessThan720p) {
  struct Case {
    int usableW, usableH;
    WindowSize want;
  };
  const Case cases[] = {
      {3840, 2112, {2992, 1683}},  // 4K with a panel: the height decides
      {3840, 2160, {3072, 1728}},  // 4K, nothing taken off
      {2560, 1600, {2048, 1152}},  // 16:10: the width decides
      {1920, 1080, {1536, 864}},
      {1366, 740, {1280, 720}},  // four fifths would be smaller than 720p
      {1280, 700, {1232, 693}},  // 720p does not fit: the largest 16:9 box that does
      {1024, 768, {1024, 576}},
      {0, 0, {1280, 720}},  // no display reported
  };
  for (const Case& c : cases) {
    const WindowSize got = DefaultWindowSize(c.usableW, c.usableH);
    EXPECT_EQ(got, c.want) << c.usableW << "x" << c.usableH << " gave " << got.w << "x" << got.h;
    EXPECT_EQ(got.w * 9, got.h * 16) << c.usableW << "x" << c.usableH;
  }
}

}  // namespace
}  // namespace tovik
