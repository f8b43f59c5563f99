#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/mixer.h"
#include "platform/runtime/frame_pacing.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/time/delayed_calls.h"
#include "platform/time/routine_scheduler.h"
#include "platform/time/tweens.h"
#include "support/test_runtime.h"

namespace tovik {

// Counts what reaches it by name, with the time it arrived.
class Clocked : public Component {
 public:
  // Invoke and the tween callbacks find the methods through these strings, so a renamed operation
  // must also be changed in the tests that name it.
  static void Describe(TypeBuilder<Clocked>& t) {
    t.Op("Done", &Clocked::Done).Op("Step", &Clocked::Step).Op("Ping", &Clocked::Ping);
  }
  void Done() { done.push_back(rt().Time()); }
  void Step(float v) { steps.push_back(v); }
  void Ping() { pings.push_back(rt().Time()); }
  std::vector<double> done, pings;
  std::vector<float> steps;
};
TOVIK_COMPONENT(Clocked);

// A timer of its own, counted down in its tick.
class CountsDown : public Component {
 public:
  static void Describe(TypeBuilder<CountsDown>&) {}
  // Marks time kept inside Update, which no scheduler can see. While the component is enabled, the
  // rest is limited to kLongestRestSeconds instead of the longer-term idle limit.
  bool CountsTimeInTicks() const override { return true; }
  void Update() override { left -= rt().DeltaTime(); }
  float left = 5;
};
TOVIK_COMPONENT(CountsDown);

namespace {

using testing::TempDir;
using testing::TestRuntime;
// Seconds per frame; the tests count 30 frames as 0.5 s.
constexpr double kStep = HeadlessBackend::kStep;

// The content folder is declared before the runtime that reads it, so it is removed only after the
// runtime is gone.
class Timing : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(content.Path() / "scenes");
    std::ofstream(content.Path() / "scenes/T.json") << R"({"objects": [
      {"name": "A", "components": [{"type": "Clocked"}]}, {"name": "B", "components": [{"type": "Clocked"}]}]})";
    std::ofstream(content.Path() / "scenes/Other.json") << R"({"objects": []})";
    t = std::make_unique<TestRuntime>(content.Path());
    ASSERT_TRUE(t->rt.LoadSceneNow("T"));
    a = t->rt.GetWorld().FindByName("A");
    b = t->rt.GetWorld().FindByName("B");
    // One frame passes before a test body starts, so tests take their start time from the clock
    // instead of assuming zero.
    t->Frames(1);
  }
  // Looks the component up through a on each call, so it must not be used once a has been
  // destroyed or its scene replaced.
  Clocked& A() { return *a->Get<Clocked>(); }
  TempDir content;
  std::unique_ptr<TestRuntime> t;
  SceneObject* a = nullptr;
  SceneObject* b = nullptr;
};

TEST_F(Timing, RoutinesWaitOnTheClockAndStopWithTheirObject) {
  std::vector<double> marks;
  // The pointers are parameters, not captures: a coroutine keeps its parameters in its own frame,
  // while captures would stay in the lambda object.
  auto body = [](Runtime* rt, std::vector<double>* out) -> Routine {
    out->push_back(rt->Time());  // runs at once, before the first wait
    co_await WaitSeconds{0.5f};
    out->push_back(rt->Time());
    co_await NextFrame{};
    out->push_back(rt->Time());
    co_await WaitSeconds{10};
    out->push_back(-1);
  };
  const double start = t->rt.Time();
  A().StartRoutine(body(&t->rt, &marks));
  ASSERT_EQ(marks.size(), 1u);
  // One frame short of the wait: 29 frames are about 0.483 s, and the 30th reaches 0.5 s.
  t->Frames(29);
  EXPECT_EQ(marks.size(), 1u) << "0.5 s is 30 frames";
  t->Frames(1);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_NEAR(marks[1] - start, 0.5, 1e-9);
  t->Frames(1);
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_NEAR(marks[2] - marks[1], kStep, 1e-9);
  EXPECT_EQ(t->rt.Routines().Count(), 1u);
  // The routine is now inside its 10 s wait. Two frames could not end that wait, so the count
  // dropping to zero shows that the routine was removed, not finished.
  t->rt.GetWorld().Destroy(a);
  t->Frames(2);
  EXPECT_EQ(t->rt.Routines().Count(), 0u);
  EXPECT_EQ(marks.size(), 3u);
}

TEST_F(Timing, HidingTheOwnerStopsItsRoutines) {
  int resumed = 0;
  auto body = [](int* n) -> Routine {
    for (;;) {
      co_await NextFrame{};
      ++*n;
    }
  };
  A().StartRoutine(body(&resumed));
  t->Frames(3);
  // The first wait is reached inside StartRoutine without counting, then each frame resumes the
  // loop once.
  EXPECT_EQ(resumed, 3);
  a->SetActive(false);
  t->Frames(3);
  EXPECT_EQ(resumed, 3);
  EXPECT_EQ(t->rt.Routines().Count(), 0u);
}

TEST_F(Timing, ValueTweenStepsFollowTheEasingAndCompleteOnce) {
  // The tween belongs to a but reports to b, so the owner and the receiver of the callbacks may
  // differ.
  t->rt.GetTweens().ValueTo(a, 0, 1, 0.5f, {.onUpdate = {.target = b, .op = "Step"}, .onComplete = {.target = b, .op = "Done"}});
  t->Frames(40);
  Clocked& target = *b->Get<Clocked>();
  // Of the 40 frames run, the last 10 add no step, as the tween has already ended.
  ASSERT_EQ(target.steps.size(), 30u) << "one step per frame over 0.5 s";
  // Index 14 is the 15th step, halfway through the 30.
  EXPECT_NEAR(target.steps[14], Tweens::Ease(15 / 30.f), 1e-5);
  // Index 2 is the third step, where a linear tween would give 3/30 = 0.1. The bound is also 0.5 *
  // 0.2 = 0.1, so the eased value must lie below the straight line.
  EXPECT_LT(target.steps[2], 15 / 30.f * 0.2f) << "eased: slow start";
  EXPECT_FLOAT_EQ(target.steps.back(), 1.f);
  for (size_t i = 1; i < target.steps.size(); ++i) EXPECT_GE(target.steps[i], target.steps[i - 1]);
  ASSERT_EQ(target.done.size(), 1u);
  EXPECT_EQ(t->rt.GetTweens().Count(), 0u);
}

TEST_F(Timing, ScaleAndMoveTweensWithDelayAndReplacement) {
  Tweens& tw = t->rt.GetTweens();
  tw.ScaleTo(a, Vec2{2, 3}, 0.25f, {.delay = 0.25f, .onComplete = {.target = a, .op = "Done"}});
  // Set after the tween was created but before its delay ends; the z of 7 has to survive, since
  // the target is only a Vec2.
  a->SetLocalScale({1, 1, 7});
  t->Frames(15);
  EXPECT_EQ(a->LocalScale(), (Vec3{1, 1, 7})) << "still in its delay";
  t->Frames(15);
  EXPECT_EQ(a->LocalScale(), (Vec3{2, 3, 7})) << "x and y only";
  EXPECT_EQ(A().done.size(), 1u);
  // A new scale tween replaces the running one: its completion never comes.
  tw.ScaleTo(a, Vec2{5, 5}, 1, {.onComplete = {.target = a, .op = "Ping"}});
  t->Frames(5);
  tw.ScaleTo(a, Vec2{1, 1}, 0.1f, {.onComplete = {.target = a, .op = "Done"}});
  tw.MoveTo(b, {3, 4, 0}, 0.1f);
  // 120 frames are 2 s, longer than the 1 s of the replaced tween, so its Ping would have arrived
  // by now had it lived on.
  t->Frames(120);
  EXPECT_TRUE(A().pings.empty());
  EXPECT_EQ(A().done.size(), 2u);
  EXPECT_EQ(a->LocalScale(), (Vec3{1, 1, 7}));
  EXPECT_EQ(b->LocalPosition(), (Vec3{3, 4, 0}));
  // A delayed tween replaces nothing while it waits: this opens, then closes.
  tw.ScaleTo(a, Vec2{4, 4}, 0.25f, {.onComplete = {.target = a, .op = "Done"}});
  // Its delay ends at frame 30, after the opening tween has finished at frame 15, and it closes by
  // frame 45. The checks at frames 20 and 50 fall on either side.
  tw.ScaleTo(a, Vec2{0, 1}, 0.25f, {.delay = 0.5f});
  t->Frames(20);
  EXPECT_EQ(a->LocalScale(), (Vec3{4, 4, 7}));
  EXPECT_EQ(A().done.size(), 3u);
  t->Frames(30);
  EXPECT_EQ(a->LocalScale(), (Vec3{0, 1, 7}));
}

TEST_F(Timing, DelayedCallsComeDueAndDropWithTheirObjectOrScene) {
  const double start = t->rt.Time();
  A().Invoke("Ping", 0.5f);
  b->Get<Clocked>()->Invoke("Ping", 0.5f);
  EXPECT_TRUE(A().IsInvoking("Ping"));
  t->Frames(30);
  ASSERT_EQ(A().pings.size(), 1u);
  EXPECT_NEAR(A().pings[0] - start, 0.5, 1e-9);
  EXPECT_EQ(b->Get<Clocked>()->pings.size(), 1u);

  A().Invoke("Ping", 0.1f);
  // Cancelled before it is due; the 10 frames below last about 0.167 s, enough for the 0.1 s call
  // to have shown up in A's pings.
  A().CancelInvoke("Ping");
  b->Get<Clocked>()->Invoke("Ping", 0.1f);
  // The call for b is still pending here, so its target disappears before the call comes due.
  t->rt.GetWorld().Destroy(b);
  t->Frames(10);
  EXPECT_EQ(A().pings.size(), 1u);

  A().Invoke("Ping", 0.1f);
  t->rt.LoadScene("Other");
  t->Frames(10);
  EXPECT_EQ(t->rt.Delayed().Count(), 0u);

  // Capturing starts before the reload, so the single line expected below also means that loading
  // T logs nothing.
  LogCapture log;
  ASSERT_TRUE(t->rt.LoadSceneNow("T"));
  // A is looked up afresh because the fixture's pointer belongs to the earlier load of T. No frame
  // runs before the check, so the unknown name is reported by Invoke itself.
  t->rt.GetWorld().FindByName("A")->Get<Clocked>()->Invoke("NoSuchOperation", 0);
  EXPECT_EQ(log.Lines().size(), 1u);
}

// A window on a still screen rests between frames: only as long as nothing timed comes due, and
// not at all while anything runs that the next frame must move on.
TEST_F(Timing, AStillScreenRestsUntilTheNextTimedStepAndNotWhileAnythingRuns) {
  constexpr int kStill = kStillFramesBeforeRest;
  // One still frame below the threshold gives no rest, even though nothing is pending.
  EXPECT_EQ(RestBeforeNextFrame(t->rt, kStill - 1), 0) << "not still for long enough";
  EXPECT_EQ(RestBeforeNextFrame(t->rt, kStill), kLongestIdleRestSeconds);

  auto word = [] { return std::make_shared<const AudioClip>("word.wav", std::vector<float>(2 * 48000, 0.1f)); };
  auto waits = [](float seconds) -> Routine { co_await WaitSeconds{seconds}; };
  auto polls = []() -> Routine {
    for (;;) co_await NextFrame{};
  };
  // One kind of activity, started on a fresh runtime, and the rest in seconds it should allow.
  struct Case {
    const char* what;
    std::function<void(TestRuntime&, Clocked&)> start;
    double rest;
  };
  // A known due time gives the time left, up to the idle limit: 0.05 s stays 0.05, while 5 s is
  // cut to kLongestIdleRestSeconds. Work that needs every frame, such as a tween or held input,
  // gives 0. A sound that will end allows no rest, but a looping one does. Cases that add a
  // component or push input run a frame themselves, so that it takes effect before the rest is
  // asked for.
  const std::vector<Case> cases = {
      {"a delayed call due soon", [](TestRuntime&, Clocked& c) { c.Invoke("Ping", 0.05f); }, 0.05},
      {"a routine waiting a moment", [&](TestRuntime&, Clocked& c) { c.StartRoutine(waits(0.02f)); }, 0.02},
      {"a delayed call due later", [](TestRuntime&, Clocked& c) { c.Invoke("Ping", 5); }, kLongestIdleRestSeconds},
      {"a tick counting time", [](TestRuntime& app, Clocked& c) { c.Object()->Add<CountsDown>(), app.Frames(1); },
       kLongestRestSeconds},
      {"a tick counting time, switched off",
       [](TestRuntime& app, Clocked& c) { c.Object()->Add<CountsDown>()->SetEnabled(false), app.Frames(1); },
       kLongestIdleRestSeconds},
      {"a routine polling every frame", [&](TestRuntime&, Clocked& c) { c.StartRoutine(polls()); }, 0},
      {"a tween", [](TestRuntime& app, Clocked& c) { app.rt.GetTweens().MoveTo(c.Object(), {1, 0, 0}, 1); }, 0},
      {"a pointer held down",
       [](TestRuntime& app, Clocked&) { app.input().PushPointer(Input::kMouse, PointerPhase::Down, {5, 5}), app.Frames(1); },
       0},
      {"the back key held", [](TestRuntime& app, Clocked&) { app.input().PushBack(true), app.Frames(1); }, 0},
      {"a word being said", [&](TestRuntime& app, Clocked&) { app.rt.GetAudio().GetMixer().Play(word()); }, 0},
      {"music looping on", [&](TestRuntime& app, Clocked&) { app.rt.GetAudio().GetMixer().Play(word(), {.loop = true}); },
       kLongestIdleRestSeconds},
  };
  for (const Case& c : cases) {
    TestRuntime app(content.Path());
    ASSERT_TRUE(app.rt.LoadSceneNow("T"));
    app.Frames(1);
    c.start(app, *app.rt.GetWorld().FindByName("A")->Get<Clocked>());
    // No frame runs between start and this call, apart from those in the case itself, so a
    // scheduled wait still has its full length.
    EXPECT_NEAR(RestBeforeNextFrame(app.rt, kStill), c.rest, 1e-6) << c.what;
  }
}

// The first frame of a window goes out as soon as it is ready, never a period after the window
// opened; later frames keep one period apart and do not rush to catch up after a stall.
TEST(FramePacing, TheFirstFrameWaitsForNothingAndLaterOnesKeepThePeriod) {
  struct Case {
    const char* what;
    std::optional<uint64_t> previous;
    uint64_t now, start;
  };
  constexpr uint64_t kPeriod = 16;
  const std::vector<Case> cases = {
      {"the first frame", std::nullopt, 1000, 1000},
      {"the next frame, early", 1000, 1005, 1016},
      {"the next frame, late within a period", 1000, 1030, 1016},
      {"after a stall", 1000, 1100, 1100},
  };
  for (const Case& c : cases) EXPECT_EQ(NextFrameStart(c.previous, c.now, kPeriod), c.start) << c.what;
}

// A headless clock that can jump, as a window's does across a rest or a stall.
class JumpingBackend : public HeadlessBackend {
 public:
  JumpingBackend() : HeadlessBackend(64, 64) {}
  double Now() const override { return HeadlessBackend::Now() + jumped; }
  double IdleRestSeconds() const override { return rested; }
  double jumped = 0, rested = 0;
};

// What a tap on a still screen starts moves from its first frame on, not a tenth of a second in;
// a stall still moves things on, by no more than the longest step.
TEST_F(Timing, AStepAfterARestCarriesNoneOfItAndAStallIsCapped) {
  struct Case {
    const char* what;
    double jump, rested, step;
  };
  const std::vector<Case> cases = {
      {"a second's rest", 1.0 + kStep, 1.0, kStep},
      {"a short rest", 0.05 + kStep, 0.05, kStep},
      {"a stall", 1.0, 0, 0.1},
      {"a short stall", 0.03, 0, 0.03},
      {"a rest then a stall", 0.5, 0.45, 0.05},
  };
  // The step a frame takes and where a tween started just before it has got to.
  auto frameAfter = [&](double jump, double rested) {
    JumpingBackend backend;
    Runtime rt(backend, TestRuntime::Options(content.Path(), content.Path() / "prefs.db"));
    EXPECT_TRUE(rt.LoadSceneNow("T"));
    rt.RunFrame();
    SceneObject* moved = rt.GetWorld().FindByName("A");
    rt.GetTweens().MoveTo(moved, {1, 0, 0}, 1);
    backend.jumped = jump - kStep;  // on top of the headless clock's own step
    backend.rested = rested;
    rt.RunFrame();
    return std::pair{double{rt.DeltaTime()}, double{moved->LocalPosition().x}};
  };
  for (const Case& c : cases) {
    const auto [step, x] = frameAfter(c.jump, c.rested);
    EXPECT_NEAR(step, c.step, 1e-5) << c.what;
    EXPECT_NEAR(x, frameAfter(c.step, 0).second, 1e-6) << c.what << ": as far as a plain step that long";
  }
}

}  // namespace
}  // namespace tovik
