#include <gtest/gtest.h>

#include <fstream>

#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/single_instance.h"
#include "platform/scene/world.h"
#include "platform/time/delayed_calls.h"
#include "platform/time/tweens.h"
#include "support/test_runtime.h"

namespace tovik {

// Writes every lifecycle step it sees into one journal, so tests can check their order.
class Journal : public Component {
 public:
  // Registers the names that scene files and calls use. logTicks is left out, so it is switched on
  // from code, not from a scene.
  static void Describe(TypeBuilder<Journal>& t) {
    t.Field("label", &Journal::label)
        .Field("count", &Journal::count)
        .Field("friendRef", &Journal::friendRef)
        .Op("Note", &Journal::Note)
        .Op("NoteWith", &Journal::NoteWith)
        .Op("NoteObject", &Journal::NoteObject)
        .Op("Step", &Journal::Step)
        .Op("Later", &Journal::Later);
  }
  // One list for all Journal instances, so entries of different objects keep their relative order
  // and remain readable after the objects are gone.
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  void Awake() override { Lines().push_back(label + ":awake"); }
  void Start() override { Lines().push_back(label + ":start"); }
  // Silent unless asked, because a line per frame would upset the tests that compare the whole
  // list.
  void Update() override {
    if (logTicks) Lines().push_back(label + ":tick");
  }
  void OnDestroy() override { Lines().push_back(label + ":destroy"); }
  bool HandlesPointer() const override { return true; }
  void OnPointerDown(const PointerEvent&) override { Lines().push_back(label + ":pointer"); }

  void Note() { Lines().push_back(label + ":note"); }
  void NoteWith(int n, std::string s) { Lines().push_back(label + ":note " + std::to_string(n) + " " + s); }
  // A null object is a valid argument here and is written as "none".
  void NoteObject(SceneObject* o) { Lines().push_back(label + ":object " + (o ? o->Name() : "none")); }
  void Step(float v) { Lines().push_back(label + ":step " + FormatFloat(v)); }
  void Later() { Lines().push_back(label + ":later"); }

  std::string label = "j";
  int count = 0;
  Ref<SceneObject> friendRef;
  bool logTicks = false;
};
TOVIK_COMPONENT(Journal);

// A service of this run, kept single by the shared rule.
class TestService : public Component {
 public:
  static void Describe(TypeBuilder<TestService>& t) { t.Field("value", &TestService::value); }
  // Static, so it spans scenes and runtimes. Being a Ref, it reads as null once the service is
  // freed, which the scene change test checks at its end.
  static inline Ref<TestService> Instance;
  // The first service to awake takes Instance; one that awakes while it is taken must not remain
  // in the world.
  void Awake() override { ClaimSingleInstance(Instance, this); }
  int value = 0;
};
TOVIK_COMPONENT(TestService);

namespace {

using testing::TempDir;
using testing::TestRuntime;

// Replaces a file that already exists, which lets a test write the same scene name again with
// other content.
void Write(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

class SceneSystem : public ::testing::Test {
 protected:
  void SetUp() override { Journal::Lines().clear(); }
  TempDir content;
  // A reference to the shared list and not a copy, so entries made later in the test are visible
  // through it.
  std::vector<std::string>& lines = Journal::Lines();
};

TEST_F(SceneSystem, LoadsObjectsWithFieldsReferencesAndTemplates) {
  // The root's children stand before its components in the text, yet the root must awake first.
  // The set entry reaches into the template: object Face, component Journal, field label.
  Write(content.Path() / "scenes/A.json", R"({"objects": [
    {"name": "Root", "tag": "Hub", "position": [1, 2, 3], "children": [
      {"name": "Child", "active": false, "components": [{"type": "Journal", "label": "child", "count": 4}]},
      {"template": "Card", "name": "CardA", "set": {"Face:Journal.label": "face"}}
    ], "components": [{"type": "Journal", "label": "root", "friendRef": "@Root/Child"}]}
  ]})");
  Write(content.Path() / "templates/Card.json", R"({"object": {"name": "Card", "children": [
    {"name": "Face", "components": [{"type": "Journal", "friendRef": "@./"}]}]}})");
  // "@./" is not a valid path: the template must say "@." for its own root.
  Write(content.Path() / "templates/Card.json", R"({"object": {"name": "Card", "children": [
    {"name": "Face", "components": [{"type": "Journal", "friendRef": "@."}]}]}})");
  TestRuntime t(content.Path());
  ASSERT_TRUE(t.rt.LoadSceneNow("A"));
  World& w = t.rt.GetWorld();
  EXPECT_EQ(t.rt.ActiveSceneName(), "A");
  SceneObject* root = w.FindByPath("Root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Tag(), "Hub");
  EXPECT_EQ(root->LocalPosition(), (Vec3{1, 2, 3}));
  ASSERT_EQ(root->ChildCount(), 2u);
  EXPECT_EQ(root->Child(0)->Name(), "Child");
  EXPECT_FALSE(root->Child(0)->ActiveInHierarchy());
  // A path reference finds its target even though Child is inactive, unlike the lookup by name
  // further down.
  EXPECT_EQ(root->Get<Journal>()->friendRef.Get(), root->Child(0));
  EXPECT_EQ(root->Child(0)->Get<Journal>()->count, 4);
  SceneObject* face = w.FindByPath("Root/CardA/Face");
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->Get<Journal>()->label, "face");
  // "@." is resolved within the instance, so it gives the object now called CardA and not one
  // called Card.
  EXPECT_EQ(face->Get<Journal>()->friendRef.Get(), w.FindByPath("Root/CardA"));
  // A hidden object is not found by name; a child index outside the list is a log line and null.
  EXPECT_EQ(w.FindByName("Child"), nullptr);
  LogCapture log;
  EXPECT_EQ(root->Child(5), nullptr);
  EXPECT_EQ(log.Lines().size(), 1u);
  // Awake ran for every component in scene order, hidden ones included.
  EXPECT_EQ(lines, (std::vector<std::string>{"root:awake", "child:awake", "face:awake"}));
}

TEST_F(SceneSystem, BadFilesNameFileObjectAndFieldAndKeepTheCurrentScene) {
  // This scene holds no Journal, so an entry in the journal could come only from a bad file.
  Write(content.Path() / "scenes/Good.json", R"({"objects": [{"name": "Keep"}]})");
  // Each pair is a scene text and the part of the log line it must cause: file, object path, then
  // field. A missing template is reported under its own file name, and broken JSON has no object
  // path to give.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Journal", "cont": 1}]}]}]})",
       "scenes/Bad.json: A/B: Journal.cont: no such field"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Journal", "count": "x"}]}]})",
       "scenes/Bad.json: A: Journal.count: expected an integer"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Journal", "friendRef": "@Nowhere"}]}]})",
       "scenes/Bad.json: A: Journal.friendRef: no object at @Nowhere"},
      {R"({"objects": [{"name": "A", "components": [{"type": "NoSuchType"}]}]})",
       "scenes/Bad.json: A: NoSuchType: unknown component type"},
      {R"({"objects": [{"name": "A", "colour": 1}]})", "scenes/Bad.json: A: colour: unknown key"},
      {R"({"objects": [{"name": "A", "position": [1]}]})", "scenes/Bad.json: A: position: expected a list of 3 numbers"},
      {R"({"objects": [{"template": "Missing"}]})", "templates/Missing.json: file not found"},
      {R"({"objects": [)", "scenes/Bad.json: not valid JSON"},
  };
  TestRuntime t(content.Path());
  ASSERT_TRUE(t.rt.LoadSceneNow("Good"));
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    Write(content.Path() / "scenes/Bad.json", text);
    LogCapture log;
    // The load must fail before it touches the running world. Even the unresolved friendRef, in a
    // Journal that is otherwise valid, may not lead to an Awake.
    EXPECT_FALSE(t.rt.LoadSceneNow("Bad"));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(expected), std::string::npos) << log.Lines()[0];
    EXPECT_EQ(t.rt.ActiveSceneName(), "Good");
    EXPECT_NE(t.rt.GetWorld().FindByName("Keep"), nullptr);
  }
  EXPECT_TRUE(lines.empty()) << "nothing of a bad file may be created";
}

TEST_F(SceneSystem, FrameRunsInTheDocumentedOrder) {
  Write(content.Path() / "scenes/S.json", R"({"objects": [
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera"}]},
    {"name": "Thing", "components": [{"type": "Journal", "label": "a"}, {"type": "BoxCollider2D", "size": [20, 20]}]}
  ]})");
  TestRuntime t(content.Path());
  // Loads the scene, lets it start, then queues one of everything a frame runs for its object.
  auto arm = [&](int pointer) {
    EXPECT_TRUE(t.rt.LoadSceneNow("S"));
    SceneObject* thing = t.rt.GetWorld().FindByName("Thing");
    Journal* j = thing->Get<Journal>();
    t.Frames(1);
    lines.clear();
    j->logTicks = true;
    j->StartRoutine([](Journal* self) -> Routine {
      co_await NextFrame{};
      Journal::Lines().push_back(self->label + ":routine");
    }(j));
    t.rt.GetTweens().ValueTo(thing, 0, 1, 0.001f,
                             {.onUpdate = {.target = thing, .op = "Step"}, .onComplete = {.target = thing, .op = "Note"}});
    j->Invoke("Later", 0);
    t.rt.GetInput().PushPointer(pointer, PointerPhase::Down, {960, 540});
    t.rt.GetInput().PushPointer(pointer, PointerPhase::Up, {960, 540});
    return thing;
  };

  t.rt.GetWorld().Destroy(arm(1));
  t.Frames(1);
  // Destroyed before the frame: no routine, tween, delayed call or press reaches it.
  EXPECT_EQ(lines, (std::vector<std::string>{"a:destroy"}));

  t.Frames(30);  // so that the next press on the fresh scene is no second tap of a double tap
  arm(2);
  t.Frames(1);
  EXPECT_EQ(lines, (std::vector<std::string>{"a:pointer", "a:tick", "a:routine", "a:step 1", "a:note", "a:later"}));
}

TEST_F(SceneSystem, SceneLoadKeepsSurvivorsAndServicesStaySingle) {
  Write(content.Path() / "scenes/One.json", R"({"objects": [
    {"name": "Service", "components": [{"type": "TestService", "value": 1}]},
    {"name": "Local", "components": [{"type": "Journal", "label": "one"}]}]})");
  Write(content.Path() / "scenes/Two.json", R"({"objects": [
    {"name": "Group", "children": [{"name": "Service", "components": [{"type": "TestService", "value": 2}]}]},
    {"name": "Local", "components": [{"type": "Journal", "label": "two"}]}]})");
  // Held by pointer so that the runtime can be ended inside the test, before the final check on
  // Instance.
  auto run = std::make_unique<TestRuntime>(content.Path());
  TestRuntime& t = *run;
  ASSERT_TRUE(t.rt.LoadSceneNow("One"));
  TestService* first = TestService::Instance.Get();
  ASSERT_NE(first, nullptr);
  // The scene files say 1 and 2, so 10 can be found later only on the original component.
  first->value = 10;
  t.Frames(1);
  for (int round = 0; round < 2; ++round) {
    t.rt.LoadScene("Two");
    // The change is given two frames to finish, including the removal of the second service that
    // scene Two brings in under Group.
    t.Frames(2);
    EXPECT_EQ(t.rt.ActiveSceneName(), "Two");
    EXPECT_EQ(TestService::Instance.Get(), first);
    EXPECT_EQ(first->value, 10);
    EXPECT_EQ(t.rt.GetWorld().FindAll<TestService>().size(), 1u);
    EXPECT_EQ(t.rt.GetWorld().FindAll<Journal>().size(), 1u);
    t.rt.LoadScene("One");
    t.Frames(2);
    EXPECT_EQ(TestService::Instance.Get(), first);
  }
  // Each round leaves One once and Two once, so two rounds give 2 of each. The count has to be
  // taken before the reset below, since the last One is still alive here.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "one:destroy"), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "two:destroy"), 2);
  run.reset();
  EXPECT_EQ(TestService::Instance.Get(), nullptr);
}

TEST_F(SceneSystem, CallsByNameCheckNamesAndArguments) {
  Write(content.Path() / "scenes/C.json", R"({"objects": [
    {"name": "A", "components": [{"type": "Journal", "label": "a"}, {"type": "Journal", "label": "b"}]},
    {"name": "Btn", "components": [{"type": "Journal", "label": "btn"}]}]})");
  TestRuntime t(content.Path());
  ASSERT_TRUE(t.rt.LoadSceneNow("C"));
  lines.clear();
  SceneObject* a = t.rt.GetWorld().FindByName("A");
  SceneObject* btn = t.rt.GetWorld().FindByName("Btn");
  LogCapture log;
  // Sent to the object, Note reaches both Journals, a and then b. CallOperation addresses one
  // component, and Get returns the first, so the later entries carry "a" alone.
  EXPECT_TRUE(SendToObject(a, "Note"));
  EXPECT_TRUE(CallOperation(*a->Get<Journal>(), "NoteWith", {Value(3), Value("x")}));
  EXPECT_TRUE(CallOperation(*a->Get<Journal>(), "NoteObject", {Value(btn)}));
  EXPECT_TRUE(CallOperation(*a->Get<Journal>(), "NoteWith", {Value(2.0f), Value("y")}));  // a whole float is an int
  EXPECT_EQ(lines, (std::vector<std::string>{"a:note", "b:note", "a:note 3 x", "a:object Btn", "a:note 2 y"}));
  EXPECT_TRUE(log.Lines().empty());
  lines.clear();
  EXPECT_FALSE(SendToObject(a, "Missing"));
  // 2.0 above passes as an int because nothing is lost; 2.5 is refused and not rounded. The next
  // call is refused for having one argument too many. Neither may run the method, and each refusal
  // logs one line.
  EXPECT_FALSE(CallOperation(*a->Get<Journal>(), "NoteWith", {Value(2.5f), Value("y")}));
  EXPECT_FALSE(CallOperation(*a->Get<Journal>(), "Note", {Value(1)}));
  EXPECT_TRUE(lines.empty());
  ASSERT_EQ(log.Lines().size(), 3u);
  EXPECT_NE(log.Lines()[0].find("Missing"), std::string::npos);
}

TEST_F(SceneSystem, RunTimeObjectsComponentsAndDestruction) {
  Write(content.Path() / "scenes/R.json", R"({"objects": [{"name": "Holder"}]})");
  Write(content.Path() / "templates/Card.json", R"({"object": {"name": "Card", "components": [{"type": "Journal", "label": "card"}]}})");
  TestRuntime t(content.Path());
  ASSERT_TRUE(t.rt.LoadSceneNow("R"));
  World& w = t.rt.GetWorld();
  SceneObject* holder = w.FindByName("Holder");
  SceneObject* card = w.Instantiate("Card", holder);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Parent(), holder);
  // Awake runs within Instantiate and Add themselves, so both entries are there before a frame has
  // passed. The added Journal has the default label "j".
  Journal* added = holder->Add<Journal>();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"card:awake", "j:awake"}));
  t.Frames(1);
  EXPECT_EQ(w.FindAll<Journal>().size(), 2u);
  SceneObject* copy = w.Clone(card, holder);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(holder->ChildCount(), 2u);
  // A Ref watches without owning: it turns null when the object is freed and does not keep it
  // alive.
  Ref<SceneObject> watch(card);
  w.Destroy(card);
  EXPECT_TRUE(watch) << "freed only at the end of the frame";
  // Three Journals exist in memory at this moment, but the one on the destroyed card is already
  // left out of the search, which gives 3 - 1 = 2.
  EXPECT_EQ(w.FindAll<Journal>().size(), 2u);  // holder's and the copy's
  t.Frames(1);
  EXPECT_FALSE(watch);
  EXPECT_EQ(holder->ChildCount(), 1u);
  // The clone is still alive, so just the original has written its destroy entry, and it wrote it
  // once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "card:destroy"), 1);
}

}  // namespace
}  // namespace tovik
