#include <gtest/gtest.h>

#include "platform/device/device.h"
#include "platform/runtime/app_options.h"

namespace tovik {
namespace {

TEST(AppOptionsTest, NumbersSizesAndHostsAreBoundedAsDocumented) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  const Case cases[] = {
      {{"--seed", "0"}, true},
      {{"--seed", "9223372036854775808"}, true},  // 2^63
      {{"--seed", "18446744073709551615"}, true},
      {{"--seed", "18446744073709551616"}, false},
      {{"--seed", "-1"}, false},
      {{"--seed", "+1"}, false},
      {{"--seed", ""}, false},
      {{"--seed", "12abc"}, false},
      {{"--size", "64x64"}, true},
      {{"--size", "7680x4320"}, true},
      {{"--size", "1080x1920"}, true},
      {{"--size", "4320x7680"}, true},
      {{"--size", "7681x100"}, false},
      {{"--size", "7680x7680"}, false},
      {{"--size", "16384x16384"}, false},
      {{"--size", "63x100"}, false},
      {{"--size", "100x"}, false},
      {{"--about-host", "example.org"}, true},
      {{"--about-host", "a-b.example"}, true},
      {{"--about-host", std::string(63, 'a') + ".org"}, true},
      {{"--about-host", std::string(64, 'a') + ".org"}, false},
      {{"--about-host", "example-.org"}, false},
      {{"--about-host", "-example.org"}, false},
      {{"--about-host", "example.org/x"}, false},
      {{"--about-host", ""}, false},
      {{"--time-limit", "1"}, true},
      {{"--time-limit", "10000000"}, true},
      {{"--time-limit", "0"}, false},
      {{"--time-limit", "-5"}, false},
      {{"--time-limit", "1.5"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    AppOptions o;
    std::string error;
    EXPECT_EQ(ParseAppOptions(c.args, o, error), c.ok) << error;
    EXPECT_EQ(error.empty(), c.ok);
  }
  AppOptions o;
  std::string error;
  ASSERT_TRUE(ParseAppOptions({"--seed", "18446744073709551615", "--size", "1080x1920"}, o, error));
  EXPECT_EQ(*o.seed, UINT64_MAX);
  EXPECT_EQ(o.width, 1080);
  EXPECT_EQ(o.height, 1920);
}

TEST(AppOptionsTest, HostLabelsAreOneToSixtyThreeCharactersWithInnerHyphens) {
  const std::string label63(63, 'x');
  // Three labels of 63, three dots and a label of 61 make 253 characters, the longest name
  // accepted.
  EXPECT_TRUE(Device::IsPlainHostName(label63 + "." + label63 + "." + label63 + "." + std::string(61, 'x')));
  EXPECT_FALSE(Device::IsPlainHostName(label63 + "." + label63 + "." + label63 + "." + std::string(62, 'x')));  // 254
  for (const char* bad : {"a-.b", "a.-b", "a..b", ".a", "a.", "a_b", "a b"}) EXPECT_FALSE(Device::IsPlainHostName(bad)) << bad;
}

}  // namespace
}  // namespace tovik
