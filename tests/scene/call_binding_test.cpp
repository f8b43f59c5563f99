#include <gtest/gtest.h>

#include <fstream>

#include "platform/log/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "support/test_runtime.h"

namespace tovik {

// Two controllers that share an operation's name, as two screen controllers on one object may.
class CallTargetA : public Component {
 public:
  // The names given here are the ones scene files use; both classes register Replay on purpose, so
  // the name alone does not settle the receiver.
  static void Describe(TypeBuilder<CallTargetA>& t) { t.Field("calls", &CallTargetA::calls).Op("Replay", &CallTargetA::Replay); }
  void Replay() { ++calls; }
  int calls = 0;
};
TOVIK_COMPONENT(CallTargetA);

class CallTargetB : public Component {
 public:
  static void Describe(TypeBuilder<CallTargetB>& t) { t.Field("calls", &CallTargetB::calls).Op("Replay", &CallTargetB::Replay); }
  void Replay() { ++calls; }
  int calls = 0;
};
TOVIK_COMPONENT(CallTargetB);

namespace {

std::string Scene(const std::string& call) {
  return R"({"objects": [
    {"name": "Target", "components": [{"type": "CallTargetA"}, {"type": "CallTargetB"}]},
    {"name": "Button", "components": [{"type": "Button", "onClick": [)" +
         call + R"(]}]}]})";
}

TEST(CallBindingTest, ACallWithATypeReachesOnlyThatComponent) {
  testing::TempDir content;
  std::filesystem::create_directories(content.Path() / "scenes");
  // a and b are the expected counters after one click. Without a type both components run Replay,
  // giving 1 and 1; with CallTargetB the result is 0 and 1.
  const struct {
    const char* call;
    int a, b;
  } cases[] = {{R"({"target": "@Target", "op": "Replay"})", 1, 1},
               {R"({"target": "@Target", "op": "Replay", "type": "CallTargetB"})", 0, 1},
               {R"({"target": "@Target", "op": "Replay", "type": "CallTargetA"})", 1, 0}};
  testing::TestRuntime t(content.Path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // The same file is rewritten for each case, and loading it builds new components, so the
    // counters start from 0 again.
    std::ofstream(content.Path() / "scenes/Calls.json") << Scene(c.call);
    ASSERT_TRUE(t.rt.LoadSceneNow("Calls"));
    t.rt.GetWorld().FindByName("Button")->Get<Button>()->Click();
    SceneObject* target = t.rt.GetWorld().FindByName("Target");
    EXPECT_EQ(target->Get<CallTargetA>()->calls, c.a);
    EXPECT_EQ(target->Get<CallTargetB>()->calls, c.b);
  }
}

TEST(CallBindingTest, ATypeThatCannotTakeTheCallFailsTheLoad) {
  testing::TempDir content;
  std::filesystem::create_directories(content.Path() / "scenes");
  // Three different refusals: a type that is not registered, a registered type without the
  // operation, and a value that is not a string.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"target": "@Target", "op": "Replay", "type": "NoSuchType"})", "unknown type \"NoSuchType\""},
      {R"({"target": "@Target", "op": "Replay", "type": "Button"})", "Button has no operation Replay"},
      {R"({"target": "@Target", "op": "Replay", "type": 3})", "must be a component type name"}};
  testing::TestRuntime t(content.Path());
  for (const auto& [call, reason] : cases) {
    SCOPED_TRACE(call);
    std::ofstream(content.Path() / "scenes/Calls.json") << Scene(call);
    // Created inside the loop so that each case counts its own single line.
    LogCapture log;
    EXPECT_FALSE(t.rt.LoadSceneNow("Calls"));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(reason), std::string::npos) << log.Lines()[0];
  }
}

}  // namespace
}  // namespace tovik
