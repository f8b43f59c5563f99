/*
 * Checks DrawInSoftware against a table of machine facts, each row pairing one GpuFacts with the
 * expected answer.
 */
#include "platform/backend/sdl/renderer_choice.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

TEST(RendererChoice, SoftwareOnlyWhereOpenGlWouldRunOnTheCpu) {
  struct Case {
    const char* what;
    GpuFacts facts;
    bool software;
  };
  // An empty x is distinct from false: with a device present and nothing asked for, nullopt
  // expects false but false expects true.
  auto facts = [](bool asked, bool softGl, bool device, std::optional<bool> x) {
    GpuFacts f;
    f.rendererAsked = asked;
    f.softwareGlAsked = softGl;
    f.gpuDevice = device;
    f.xDirect = x;
    return f;
  };
  // The last row sets asked while device and x are both false, so it fails if either outranks the
  // user's choice.
  const Case cases[] = {
      {"X server with DRI and a render node", facts(false, false, true, true), false},
      {"Wayland or unknown server with a render node", facts(false, false, true, std::nullopt), false},
      {"X server without direct rendering (Xvfb)", facts(false, false, true, false), true},
      {"no GPU device at all", facts(false, false, false, std::nullopt), true},
      {"software OpenGL asked for", facts(false, true, true, true), true},
      {"a renderer named by the user wins", facts(true, false, false, false), false},
  };
  // EXPECT_EQ lets later rows run after a mismatch, and what identifies the failing row.
  for (const Case& c : cases) EXPECT_EQ(DrawInSoftware(c.facts), c.software) << c.what;
}

}  // namespace
}  // namespace tovik
