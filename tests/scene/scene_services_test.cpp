#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources/resources.h"
#include "platform/scene/registry.h"
#include "platform/scene/services.h"
#include "platform/scene/timers.h"
#include "platform/scene/world.h"
#include "support/test_runtime.h"

namespace tovik {

namespace {

// Timers that only write down what reached them, in place of the time layer's schedulers.
class RecordingTimers final : public Timers {
 public:
  void StartRoutine(Component& owner, Routine) override { Note("start", owner); }
  void StopRoutines(const Component& owner) override { Note("stop", owner); }
  void CallLater(Component& target, std::string op, float delay) override {
    Note("call " + op + " " + std::to_string(static_cast<int>(delay)), target);
  }
  void CancelCalls(const Component& target, std::string_view op) override { Note("cancel " + std::string(op), target); }
  bool CallPending(const Component& target, std::string_view op) const override {
    return op == "Ring" && target.TypeName() == "Bell";
  }

  std::vector<std::string> seen;

 private:
  void Note(const std::string& what, const Component& c) { seen.push_back(what + " " + c.TypeName()); }
};

struct Thermometer {
  int degrees = 0;
};

class Bell : public Component {
 public:
  static void Describe(TypeBuilder<Bell>& t) { t.Op("Ring", &Bell::Ring); }
  void Ring() {}
};
TOVIK_COMPONENT(Bell);

}  // namespace

TEST(SceneServices, EachTypeHasItsOwnSlotAndTheLastProvidedServes) {
  Services services;
  Thermometer first{1}, second{2};
  std::string name = "kitchen";
  services.Provide(first);
  services.Provide(name);
  EXPECT_EQ(services.Get<Thermometer>().degrees, 1);
  EXPECT_EQ(services.Get<std::string>(), "kitchen");
  services.Provide(second);
  EXPECT_EQ(&services.Get<Thermometer>(), &second);
  EXPECT_DEATH(services.Get<int>(), "No service of type");
}

// The objects stand without the layers above them: what a component asks of time reaches the
// timers its world was given, and an object's end stops its routines there.
TEST(SceneServices, AWorldRunsOnTheTimersItIsGiven) {
  testing::TempDir dir;
  Resources resources(dir.Path());
  RecordingTimers timers;
  Services services;
  services.Provide<Timers>(timers);
  World world(resources, services);
  SceneObject* o = world.CreateObject("Tower");
  Bell* bell = o->Add<Bell>();
  ASSERT_NE(bell, nullptr);
  bell->StartRoutine({});
  bell->Invoke("Ring", 3);
  bell->Invoke("Toll", 1);  // no such operation: refused before it reaches the timers
  EXPECT_TRUE(bell->IsInvoking("Ring"));
  bell->CancelInvoke("Ring");
  world.Destroy(o);
  world.EndOfFrame();
  EXPECT_EQ(timers.seen, (std::vector<std::string>{"start Bell", "call Ring 3 Bell", "cancel Ring Bell", "stop Bell"}));
}

}  // namespace tovik
