#include "platform/script/script_driver.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/backend/headless/headless_backend.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/store/preference_store.h"
#include "support/test_runtime.h"

namespace tovik {

// Records what reaches it, so scripts run in this process can check input, timing and calls.
class ScriptProbe : public Component {
 public:
  // The names given here are the ones a script writes after "ScriptProbe.", so a member left out
  // cannot be read or called from a script. The order of the fields shows in an error text:
  // LoadRejectsBadScriptsNamingTheLine expects the list to begin with downs, ups.
  static void Describe(TypeBuilder<ScriptProbe>& t) {
    t.Field("downs", &ScriptProbe::downs)
        .Field("ups", &ScriptProbe::ups)
        .Field("moves", &ScriptProbe::moves)
        .Field("lastDown", &ScriptProbe::lastDown)
        .Field("lastUp", &ScriptProbe::lastUp)
        .Field("maxFingers", &ScriptProbe::maxFingers)
        .Field("backPresses", &ScriptProbe::backPresses)
        .Field("backHeldFrames", &ScriptProbe::backHeldFrames)
        .Field("pointerFrames", &ScriptProbe::pointerFrames)
        .Field("updates", &ScriptProbe::updates)
        .Field("total", &ScriptProbe::total)
        .Field("factor", &ScriptProbe::factor)
        .Field("label", &ScriptProbe::label)
        .Field("items", &ScriptProbe::items)
        .Op("Bump", &ScriptProbe::Bump)
        .Op("Add", &ScriptProbe::Add)
        .Op("Scale", &ScriptProbe::Scale)
        .Op("SetLabel", &ScriptProbe::SetLabel)
        .Op("Keep", &ScriptProbe::Keep)
        .Op("Say", &ScriptProbe::Say)
        .Op("Load", &ScriptProbe::Load);
  }

  // downs, ups and moves count events, one for each finger, while backHeldFrames, pointerFrames
  // and updates count frames. Three fingers pressed together thus add 3 to downs but 1 to
  // pointerFrames in each frame.
  int downs = 0, ups = 0, moves = 0, maxFingers = 0, backPresses = 0, backHeldFrames = 0, pointerFrames = 0,
      updates = 0, total = 0;
  // Starts at 1 because Scale multiplies into it: Scale 0.25 on a new probe leaves 0.25, where a
  // start at 0 would hide the argument.
  float factor = 1;
  Vec2 lastDown, lastUp;
  std::string label;
  // Lets scripts read a list: the bare field compares and prints as its length, and items[1] is
  // the second object kept. An index is refused while the list is empty.
  std::vector<Ref<SceneObject>> items;

  void Bump() { ++total; }
  void Add(int n) { total += n; }
  void Scale(float f) { factor *= f; }
  void SetLabel(std::string s) { label = std::move(s); }
  void Keep(SceneObject* o) { items.emplace_back(o); }
  // Gives expect-log a line to find, written through the same Log call that other code uses.
  void Say(std::string line) { Log(line); }
  // Asks for the scene through LoadScene, which does not switch at once: a script still sees
  // Fixture in the step after this call and needs wait-scene before it sees Second.
  void Load(std::string scene) { rt().LoadScene(scene); }

  bool HandlesPointer() const override { return true; }
  void OnPointerDown(const PointerEvent& e) override {
    ++downs;
    lastDown = e.position;
  }
  void OnPointerDrag(const PointerEvent&) override { ++moves; }
  void OnPointerUp(const PointerEvent& e) override {
    ++ups;
    lastUp = e.position;
  }
  // Samples input once a frame. maxFingers keeps the highest count seen, because the fingers are
  // already up again by the time the script reads the field.
  void Update() override {
    ++updates;
    const Input& input = rt().GetInput();
    maxFingers = std::max(maxFingers, static_cast<int>(input.Fingers().size()));
    if (input.BackPressedThisFrame()) ++backPresses;
    if (input.BackHeld()) ++backHeldFrames;
    if (input.AnyPointerDown()) ++pointerFrames;
  }
};
TOVIK_COMPONENT(ScriptProbe);

namespace {

namespace fs = std::filesystem;

// Its content folder holds the Fixture scene and is the content root for both routes, so a script
// meets the same objects in either.
const fs::path kFixtures = TOVIK_TEST_FIXTURES;

class ScriptDriverTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. With an empty path, folder /
  // "test.script" would be a relative name and the script would land in the working directory.
  void SetUp() override { ASSERT_FALSE(dir.Path().empty()); }

  // Replaces the script of the previous call, so a path returned earlier now leads to the new
  // text. The stream is a temporary that closes at the end of its statement, so the whole text is
  // in the file before a reader opens it. Binary mode keeps the line ends as given.
  fs::path WriteScript(const std::string& text) {
    const fs::path file = folder / "test.script";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return file;
  }

  // What one in-process run left behind. error is filled when the script cannot be loaded, and the
  // other members then keep their defaults. A script that loads but stops at a step has its
  // message in err, not in error.
  struct Run {
    bool loaded = false;
    bool failed = false;
    std::string error;  // from Load
    std::string out, err;
  };

  // Runs a script in this process on the fixture scene at 960x540 (canvas scale 0.5), with a
  // ScriptProbe on the ball.
  Run RunHere(const std::string& text) {
    Run run;
    // Loading comes before any runtime exists, so a script with a parse error returns here without
    // a scene being opened. Component types and fields are still checked, from their registered
    // descriptions.
    auto driver = ScriptDriver::Load(WriteScript(text), run.error);
    if (!driver) return run;
    run.loaded = true;
    // Declared before the runtime that is built on it, so it is destroyed after the runtime.
    HeadlessBackend backend(960, 540);
    RuntimeOptions options;
    options.contentRoot = kFixtures / "content";
    // Lies in the fixture's folder, so runs within one test use the same preference file, while
    // each test has its own folder.
    options.prefsFile = folder / "prefs.db";
    options.seeded = true;
    Runtime rt(backend, options);
    if (!rt.LoadSceneNow("Fixture")) return run;
    SceneObject* ball = rt.GetWorld().FindByName("Ball");
    // The probe is added here, as the scene loads without it. It must be in place before the first
    // step, or references to ScriptProbe would find no component.
    if (!ball || !ball->Add<ScriptProbe>()) return run;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The driver acts first and the frame then handles what it queued. When BeforeFrame returns
    // false, no further frame runs. The cap of 100000 frames ends a script that would otherwise
    // never finish.
    for (int frames = 0; driver->BeforeFrame(rt, backend) && frames < 100000; ++frames) rt.RunFrame();
    // Both captures have to be ended before returning, since GoogleTest allows one capture of a
    // stream at a time and the next run starts its own. The early returns above all come before
    // the captures start.
    run.out = ::testing::internal::GetCapturedStdout();
    run.err = ::testing::internal::GetCapturedStderr();
    run.failed = driver->Failed();
    return run;
  }

  // code is the exit code of the program and stays at -1 when the pipe cannot be opened or the
  // process ends by a signal.
  struct Process {
    int code = -1;
    std::string output;  // stdout and stderr
  };

  // Makes one shell word of any path. Nothing is special inside single quotes except the quote
  // itself, so each one closes the word, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  static std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }

  // Runs the real binary headless on the fixture scene, from the test's folder.
  Process RunTovik(const std::string& text, const std::string& extra = "") {
    const fs::path script = WriteScript(text);
    const std::string command = "cd " + Quote(folder.string()) + " && SDL_AUDIODRIVER=dummy " + Quote(TOVIK_BINARY) +
                                " --headless --content " + Quote((kFixtures / "content").string()) +
                                " --scene Fixture --prefs " + Quote((folder / "prefs.db").string()) + " --script " +
                                Quote(script.string()) + " " + extra + " 2>&1";
    Process p;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return p;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) p.output.append(buffer, n);
    const int status = pclose(pipe);
    p.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return p;
  }

  // Must stay above folder, whose initialiser reads its path: members are initialised in the order
  // they are declared. Within tovik, a plain testing:: names the project's own namespace, and
  // GoogleTest is reached as ::testing.
  testing::TempDir dir;
  fs::path folder = dir.Path();
};

TEST_F(ScriptDriverTest, FixtureScriptPassesInTheRealBinary) {
  {
    // Fills the file that RunTovik passes with --prefs. The inner scope drops the store before the
    // binary opens the same file, and the two values come back through the prefs step at the end
    // of the script.
    auto store = PreferenceStore::Open(folder / "prefs.db");
    store->SetString("ChosenUnit", "Unit3");
    store->SetInt("Stars", 2);
  }
  // Clicking Square sets the text to Tapped, so the script writes another text before each
  // gesture; otherwise an old Tapped would pass as a new one. Both drags, one leaving Square and
  // one arriving from elsewhere, must leave "Not yet", while press and release on the spot must
  // click. The size 5.40001 is accepted for a field that prints as 5.4, so numbers compare with a
  // tolerance.
  const Process p = RunTovik(R"(# every kind of step on the fixture scene
expect-scene Fixture
wait-scene Fixture 1
frames 2
wait 0.25
expect Text.text "Hello Tovik"
expect Camera.orthographicSize 5.40001
expect Camera.backgroundColor (0.6, 0.85, 1, 1)
expect CanvasGroup.alpha 1
expect Button.onClick 1
expect-shown Canvas/Panel true
expect-shown tag:MainCamera true
expect-shown Hint false
tap Square
expect Text.text Tapped
call Text.SetText "Not yet"
drag Square by 0 400
expect Text.text "Not yet"
drag @100,100 to Canvas/Panel/Square 0.2
expect Text.text "Not yet"
press Square
release
expect Text.text Tapped
call Text.SetText Again
fingers Square 0 0 3
expect Text.text Tapped
repeat 2
  repeat 2
    tap Ball
  end
  back
end
hold-back 0.1
call Text.SetText {Camera.orthographicSize}
print Text.text
call Button.Click
print {Text.text}
screenshot shots/fixture.png
prefs
)");
  EXPECT_EQ(p.code, 0) << p.output;
  // This text was set from {Camera.orthographicSize}, so it shows that a reference in braces is
  // replaced by its value before the call. The Tapped line below comes from the later
  // Button.Click.
  EXPECT_NE(p.output.find("Text.text = 5.4\n"), std::string::npos) << p.output;
  EXPECT_NE(p.output.find("Text.text = Tapped\n"), std::string::npos) << p.output;
  // One search string for both entries also requires them to be printed next to each other in this
  // order.
  EXPECT_NE(p.output.find("ChosenUnit = Unit3\nStars = 2\n"), std::string::npos) << p.output;
  // The test does not create the shots folder, so the screenshot step has to make it.
  std::ifstream png(folder / "shots" / "fixture.png", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(png), std::istreambuf_iterator<char>()};
  // More than 1000 bytes rules out a file that holds little beyond a header. The next check
  // compares the first four bytes of the PNG signature.
  EXPECT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.substr(0, 4), "\x89PNG");
}

TEST_F(ScriptDriverTest, FalseExpectationStopsTheBinaryWithLineAndValues) {
  const Process p = RunTovik("frames 1\n# the title is not this\nexpect Text.text Goodbye\nprint Text.text\n");
  EXPECT_NE(p.code, 0);
  EXPECT_NE(p.output.find("test.script:3: expect Text.text Goodbye: expected Goodbye, found Hello Tovik"),
            std::string::npos)
      << p.output;
  EXPECT_EQ(p.output.find("Text.text = "), std::string::npos) << "steps after a failure must not run";
}

TEST_F(ScriptDriverTest, ParseErrorStopsTheBinaryBeforeItRuns) {
  const Process p = RunTovik("frames 1\n\n  # comment\ntaap Square\n");
  EXPECT_NE(p.code, 0);
  EXPECT_NE(p.output.find("test.script:4: taap Square: unknown step \"taap\""), std::string::npos) << p.output;
}

TEST_F(ScriptDriverTest, StepsHoldInProcess) {
  // At 960x540 the camera shows 50 pixels a world unit; the ball's centre is at (280, 270) on
  // screen (y up), and a canvas unit is half a pixel.
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"tap at an object's centre, released before the next step",
       "tap Ball\nexpect ScriptProbe.downs 1\nexpect ScriptProbe.ups 1\nexpect ScriptProbe.pointerFrames 1\n"
       "expect ScriptProbe.lastDown (280, 270)\n"},
      {"canvas points are y down from the top left",
       "tap @560,600\nexpect ScriptProbe.lastDown (280, 240)\nexpect ScriptProbe.lastUp (280, 240)\n"},
      {"press holds until release",
       "press Ball\nexpect ScriptProbe.downs 1\nexpect ScriptProbe.ups 0\nwait 0.1\nrelease\nexpect ScriptProbe.ups 1\n"
       "expect ScriptProbe.pointerFrames 7\n"},
      {"drag by moves in steps over its time",
       "drag Ball by 100 -50 0.25\nexpect ScriptProbe.moves 15\nexpect ScriptProbe.lastUp (330, 295)\n"},
      {"drag to another target",
       "drag Ball to @600,540\nexpect ScriptProbe.moves 30\nexpect ScriptProbe.lastUp (300, 270)\n"},
      {"fingers press together",
       "fingers Ball 40 0 3\nexpect ScriptProbe.maxFingers 3\nexpect ScriptProbe.downs 3\n"
       "expect ScriptProbe.ups 3\nexpect ScriptProbe.moves 90\n"},
      {"back is one press", "back\nexpect ScriptProbe.backPresses 1\nexpect ScriptProbe.backHeldFrames 1\n"},
      {"hold-back holds for its time",
       "hold-back 0.5\nexpect ScriptProbe.backPresses 1\nexpect ScriptProbe.backHeldFrames 30\n"},
      {"key moves the focus in reading order; Return and space press as a tap does",
       "expect-focus none\nkey Tab\nexpect-focus Ball\nkey Right\nexpect-focus Square\nkey Return\n"
       "expect Text.text Tapped\nexpect ScriptProbe.downs 0\nkey Tab\nexpect-focus Ball\nkey space\n"
       "expect ScriptProbe.downs 1\nexpect ScriptProbe.ups 1\nexpect ScriptProbe.pointerFrames 2\n"
       "expect ScriptProbe.lastDown (280, 270)\n"},
      {"key with seconds holds the press",
       "key Tab\nkey Return 0.5\nexpect ScriptProbe.pointerFrames 30\n"
       "expect ScriptProbe.ups 1\nexpect ScriptProbe.moves 29\n"},
      {"wait and frames follow the clock",
       "expect ScriptProbe.updates 0\nwait 0.5\nexpect ScriptProbe.updates 30\nframes 7\nexpect ScriptProbe.updates 37\n"},
      {"repeat blocks nest and repeat 0 skips",
       "repeat 3\n repeat 2\n  call ScriptProbe.Bump\n end\n call ScriptProbe.Add 10\nend\n"
       "repeat 0\n call ScriptProbe.Bump\nend\nexpect ScriptProbe.total 36\n"},
      {"call arguments of every kind",
       "call ScriptProbe.Scale 0.25\ncall ScriptProbe.Add -2\ncall ScriptProbe.SetLabel \"two words\"\n"
       "call ScriptProbe.Keep Canvas/Panel/Square\ncall ScriptProbe.Keep \"Main Camera\"\ncall ScriptProbe.Keep tag:MainCamera\n"
       "call ScriptProbe.Add {ScriptProbe.total}\n"
       "expect ScriptProbe.factor 0.25\nexpect ScriptProbe.total -4\nexpect ScriptProbe.label two words\n"
       "expect ScriptProbe.items 3\nexpect ScriptProbe.items[1] Main Camera\n"},
      {"references go through lists and the objects they find",
       "call ScriptProbe.Keep Square\nexpect ScriptProbe.items[0].Button.interactable true\n"
       "expect {ScriptProbe.items[0].Button.onClick} 1\nexpect-shown {ScriptProbe.items[0]} true\n"
       "tap {ScriptProbe.items[0]}\nexpect Text.text Tapped\n"},
      {"hidden objects are found by name for checks", "expect-shown Hint false\nexpect-shown Canvas/Panel/Hint false\n"},
      {"expect-log takes lines in order",
       "call ScriptProbe.Say \"first line\"\ncall ScriptProbe.Say \"second line\"\nexpect-log first\nexpect-log second\n"},
      {"wait-scene waits for a scene load",
       "call ScriptProbe.Load Second\nexpect-scene Fixture\nwait-scene Second 1\nexpect-scene Second\n"},
  };
  for (const auto& c : cases) {
    const Run run = RunHere(c.script);
    EXPECT_TRUE(run.loaded) << c.name << ": " << run.error;
    EXPECT_FALSE(run.failed) << c.name << ": " << run.err;
  }
  const Run printed = RunHere(
      "call ScriptProbe.Scale 0.33333\nprint ScriptProbe.factor\nprint {ScriptProbe.lastDown}\n"
      "call ScriptProbe.Keep Ball\nprint ScriptProbe.items\nprint ScriptProbe.items[0]\n");
  EXPECT_EQ(printed.out,
            "ScriptProbe.factor = 0.3333\nScriptProbe.lastDown = (0, 0)\nScriptProbe.items = 1\n"
            "ScriptProbe.items[0] = Ball\n");
}

TEST_F(ScriptDriverTest, FailedStepsSayWhatWasExpectedAndFound) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"tap Ball\nexpect ScriptProbe.downs 2\nprint ScriptProbe.downs\n",
       ":2: expect ScriptProbe.downs 2: expected 2, found 1\n"},
      {"expect ScriptProbe.factor 1.001\n", "expected 1.001, found 1\n"},
      {"wait-scene Second 0.25\n", "expected scene Second within 0.25 s, found scene Fixture\n"},
      {"expect-scene Second\n", "expected scene Second, found scene Fixture\n"},
      {"tap Hint\n", "expected Canvas/Panel/Hint shown, to press it, found Canvas/Panel/Hint hidden\n"},
      {"tap Nobody\n", "expected an object named Nobody, found none\n"},
      {"tap tag:Player\n", "expected a shown object tagged Player, found none\n"},
      {"expect-shown Hint true\n", "expected Canvas/Panel/Hint shown, found Canvas/Panel/Hint hidden\n"},
      {"expect ScriptProbe.items[0] Square\n", "expected an index below 0 in ScriptProbe.items, found 0\n"},
      {"tap {ScriptProbe.label}\n", "expected ScriptProbe.label to be an object, found \n"},
      {"call ScriptProbe.Say once\nexpect-log once\nexpect-log once\n",
       ":3: expect-log once: expected a log line containing \"once\", found no new log lines\n"},
      {"call ScriptProbe.Add {ScriptProbe.label}\n", "found argument 1 must be an integer\n"},
      {"expect Collider2D.offset.Text.text x\n", "expected Collider2D.offset to be an object, found (0, 0)\n"},
      {"screenshot /proc/tovik-none/shot.png\n", "expected a picture written to /proc/tovik-none/shot.png"},
      {"key Tab\nexpect-focus Square\n", "expected focus on Canvas/Panel/Square, found focus on Ball\n"},
      {"expect-focus Ball\n", "expected focus on Ball, found no focus\n"},
  };
  for (const auto& c : cases) {
    const Run run = RunHere(c.script);
    ASSERT_TRUE(run.loaded) << c.script << run.error;
    EXPECT_TRUE(run.failed) << c.script;
    EXPECT_NE(run.err.find("script "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.script << "\n"
                                                          << run.err;
    EXPECT_EQ(run.out, "") << "no step runs after a failure: " << c.script;
  }
}

TEST_F(ScriptDriverTest, LoopsThatTakeNoFramesEndWithOneLine) {
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "repeat 2\n";
  nested += "frames 0\n";
  for (int i = 0; i < 100000; ++i) nested += "end\n";
  const std::string scripts[] = {
      nested,
      "repeat 100000000\n  repeat 100000000\n    expect-scene Fixture\n  end\nend\n",
      "frames 1\nrepeat 100000000\n  call ScriptProbe.Bump\nend\nprint ScriptProbe.total\n",
  };
  for (const std::string& script : scripts) {
    const Run run = RunHere(script);
    ASSERT_TRUE(run.loaded) << run.error;
    EXPECT_TRUE(run.failed);
    EXPECT_NE(run.err.find("1000000 steps ran without a frame passing"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // More steps than that in all, with frames between them, are a long script and nothing more.
  const Run run = RunHere(
      "repeat 3\n  repeat 300000\n    call ScriptProbe.Bump\n  end\n  frames 1\nend\n"
      "print ScriptProbe.total\n");
  EXPECT_FALSE(run.failed) << run.err;
  EXPECT_EQ(run.out, "ScriptProbe.total = 900000\n");
}

TEST_F(ScriptDriverTest, AScriptedRunPastItsTimeLimitFailsWithOneLine) {
  const Process p = RunTovik("frames 1\nwait 1000000\nprint Text.text\n", "--time-limit 1");
  EXPECT_EQ(p.code, 1) << p.output;
  EXPECT_NE(p.output.find("test.script:2: wait 1000000: the run did not end within its time limit of 1 s"),
            std::string::npos)
      << p.output;
  EXPECT_EQ(p.output.find("Text.text = "), std::string::npos) << p.output;
}

TEST_F(ScriptDriverTest, StoredTextIsPrintedWithItsControlCharactersEscaped) {
  {
    auto store = PreferenceStore::Open(folder / "prefs.db");
    store->SetString("Plain", "Unit3 \xC3\xA9");
    store->SetString("Red\x1b[31m",
                     "\x1b]0;title\x07\r\n\tback\\slash\x7f\xC2\x9b"
                     "2J");
  }
  const Run run = RunHere("prefs\ncall Text.SetText \"tab\x01\"\nprint Text.text\n");
  ASSERT_FALSE(run.failed) << run.err;
  EXPECT_EQ(run.out,
            "Plain = Unit3 \xC3\xA9\n"
            "Red\\x1b[31m = \\x1b]0;title\\x07\\x0d\\x0a\\x09back\\\\slash\\x7f\\u009b2J\n"
            "Text.text = tab\\x01\n");
}

TEST_F(ScriptDriverTest, LoadRejectsBadScriptsNamingTheLine) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"wait 1\n\n# note\nwiat 2\n", ":4: wiat 2: unknown step \"wiat\""},
      {"tap\n", ":1: tap: wrong number of arguments (use: tap T)"},
      {"drag Ball over 3\n", "wrong number of arguments (use: drag T to T2 [S] or drag T by DX DY [S])"},
      {"wait soon\n", "expected seconds (0 to 1000000), found soon"},
      {"frames 1.5\n", "expected a whole number"},
      {"fingers Ball 1 2 0\n", "expected a whole number from 1 to 10, found 0"},
      {"expect Nothing.field 1\n", "unknown component type \"Nothing\""},
      {"print ScriptProbe.nope\n", "ScriptProbe has no field nope (fields: downs, ups,"},
      {"print ScriptProbe.items[x]\n", "a list element must look like field[N]"},
      {"print ScriptProbe\n", "a field reference must look like Type.field"},
      {"call ScriptProbe.Add\n", "ScriptProbe.Add does not take 0 arguments"},
      {"call ScriptProbe.Add many\n", "argument 1 of ScriptProbe.Add must be an integer, found many"},
      {"call ScriptProbe.Keep @1,2\n", "argument 1 of ScriptProbe.Keep needs an object here"},
      {"call ScriptProbe.Fly\n", "ScriptProbe has no operation Fly"},
      {"tap @1;2\n", "a canvas point must look like @X,Y"},
      {"expect-shown Ball maybe\n", "expect-shown ends with true or false, found maybe"},
      {"key Escape\n", "unknown key Escape (keys: Tab BackTab Left Right Up Down Return space)"},
      {"key Return -1\n", "expected seconds (more than 0 to 1000000), found -1"},
      {"expect-focus\n", "wrong number of arguments (use: expect-focus T|none)"},
      {"expect Text.text \"open\n", "a quoted text is not closed"},
      {"repeat 2\n  tap Ball\nend\nend\n", ":4: end: end without a repeat"},
      {"wait 1\nrepeat 2\n  repeat 3\n  end\n", ":2: repeat 2: repeat without an end"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(ScriptDriver::Load(WriteScript(c.script), error), nullptr) << c.script;
    EXPECT_TRUE(error.starts_with("script " + (folder / "test.script").string() + ":")) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.script << "\n"
                                                        << error;
  }
  std::string error;
  EXPECT_EQ(ScriptDriver::Load(folder / "absent.script", error), nullptr);
  EXPECT_NE(error.find("absent.script: cannot be read"), std::string::npos) << error;
}

}  // namespace
}  // namespace tovik
