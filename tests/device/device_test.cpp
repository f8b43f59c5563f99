/*
 * Runs the device of a headless runtime against a table of addresses and checks, for each, the
 * answer of OpenURL, its single log line and, when accepted, the address it remembers.
 */
#include <gtest/gtest.h>

#include "platform/device/device.h"
#include "platform/log/log.h"
#include "support/test_runtime.h"

namespace tovik {
namespace {

TEST(DeviceTest, ScreenSizeAndOnlyHttpsAddressesWithAPlainHostReachTheBrowser) {
  struct Case {
    const char* url;
    bool safe;
  };
  // One departure from a lowercase https scheme and a plain dotted host is enough for a refusal,
  // and so is a query or a percent escape in the path.
  const Case cases[] = {
      {"https://example.org/tovik/about-tovik-0", true},
      {"https://www.example-site.co.uk", true},
      {"http://example.org/tovik", false},
      {"HTTPS://example.org", false},
      {"https://", false},
      {"https://user@example.org/", false},
      {"https://example.org:8080/", false},
      {"https://exa mple.org/", false},
      {"https://-example.org/", false},
      {"https://example..org/", false},
      {"https://example.org/a?b=c", false},
      {"https://example.org/a%0Ab", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
  };
  testing::TestRuntime app(1170, 540);
  EXPECT_EQ(app.rt.GetDevice().ScreenWidth(), 1170);
  EXPECT_EQ(app.rt.GetDevice().ScreenHeight(), 540);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    LogCapture log;
    EXPECT_EQ(app.rt.GetDevice().OpenURL(c.url), c.safe);
    ASSERT_EQ(log.Lines().size(), 1u);  // refused, or handed to the (headless) browser: one line
    // A result of 0 means the line begins with the word.
    EXPECT_EQ(log.Lines()[0].find("Refused") == 0, !c.safe);
    if (c.safe) {
      EXPECT_EQ(app.rt.GetDevice().LastOpenedURL(), c.url);
    }
  }
}

}  // namespace
}  // namespace tovik
