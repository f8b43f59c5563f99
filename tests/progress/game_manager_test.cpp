#include "progress/game_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/store/preference_store.h"
#include "progress/data_manager.h"
#include "music/audio_manager.h"
#include "support/app_runtime.h"

namespace tovik {
namespace {

using testing::AppRuntime;
using testing::TempDir;

// A content tree with the three services in "Start" and an empty scene for every game name.
struct RouterContent {
  RouterContent() {
    namespace fs = std::filesystem;
    fs::create_directories(dir.Path() / "scenes");
    fs::create_directories(dir.Path() / "Music");
    // A real sound file is needed because the test first asserts that the music is playing;
    // otherwise its silence afterwards would prove nothing.
    fs::copy_file(testing::ShellContent() / "Music/Background.wav", dir.Path() / "Music/Background.wav");
    std::ofstream(dir.Path() / "scenes/Start.json")
        << R"({"objects": [
             {"name": "AudioManager", "components": [
               {"type": "AudioSource", "clip": "Music/Background", "loop": true}, {"type": "AudioManager"}]},
             {"name": "DataManager", "components": [{"type": "DataManager"}]},
             {"name": "GameManager", "components": [{"type": "GameManager"}]}]})";
    // Rows are units and columns follow the order of names below. Row 2, column 2 gives
    // Unit3Game3LionHideAndSeek. The table is the test's own copy, so a router cell that disagrees
    // names a scene that does not exist.
    const char* kinds[8][4] = {{"Pelmanism", "HideAndSeek", "SingleTap", "SingleTap"},
                               {"Pelmanism", "DragAndDrop", "MultipleTap", "SingleTap"},
                               {"DragAndDrop", "MultipleTap", "HideAndSeek", "SingleTap"},
                               {"MultipleTap", "Pelmanism", "HideAndSeek", "SingleTap"},
                               {"Pelmanism", "MultipleTap", "DragAndDrop", "SingleTap"},
                               {"HideAndSeek", "SingleTap", "Pelmanism", "DragAndDrop"},
                               {"Pelmanism", "DragAndDrop", "MultipleTap", "SingleTap"},
                               {"HideAndSeek", "MultipleTap", "DragAndDrop", "Pelmanism"}};
    const char* names[4] = {"Zebra", "Flamingo", "Lion", "Elephant"};
    for (int u = 0; u < 8; ++u)
      for (int c = 0; c < 4; ++c)
        std::ofstream(dir.Path() / "scenes" /
                      ("Unit" + std::to_string(u + 1) + "Game" + std::to_string(c + 1) + names[c] + kinds[u][c] + ".json"))
            << R"({"objects": []})";
  }
  TempDir dir;
};

TEST(GameManagerTest, LoadGameFollowsTheTableAndAlwaysStopsTheMusic) {
  RouterContent content;
  struct Case {
    int unit;
    const char* character;
    const char* scene;  // empty: nothing loads
  };
  const Case cases[] = {
      {3, "Lion", "Unit3Game3LionHideAndSeek"},
      {6, "Elephant", "Unit6Game4ElephantDragAndDrop"},
      {8, "Elephant", "Unit8Game4ElephantPelmanism"},
      {1, "Zebra", "Unit1Game1ZebraPelmanism"},
      {1, "Flamingo", "Unit1Game2FlamingoHideAndSeek"},
      {5, "Lion", "Unit5Game3LionDragAndDrop"},
      {3, "lion", ""},
      {9, "Lion", ""},
      {0, "Zebra", ""},
      {-1, "Elephant", ""},
      {2, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unit) + " " + c.character);
    AppRuntime app(content.dir.Path());
    ASSERT_TRUE(app.Load("Start"));
    app.Frames(2);
    AudioManager* am = AudioManager::AM.Get();
    ASSERT_TRUE(am && GameManager::GM && DataManager::DM);
    ASSERT_TRUE(am->IsMusicPlaying());
    GameManager::GM->LoadGame(c.unit, c.character);
    app.Frames(1);
    EXPECT_EQ(app.Scene(), *c.scene ? c.scene : "Start");
    EXPECT_FALSE(am->IsMusicPlaying());
    EXPECT_TRUE(am->BGMusicEnabled);  // stopping for a game leaves the switch alone
    EXPECT_TRUE(DataManager::DM->isSubGameBGLastShown);
    EXPECT_EQ(app.rt->Prefs().GetString("Audio", "unset"), "unset");
  }
}

TEST(GameManagerTest, EveryCellOfTheTableIsOneOfTheThirtyTwoScenes) {
  RouterContent content;
  const char* names[4] = {"Zebra", "Flamingo", "Lion", "Elephant"};
  for (int u = 1; u <= 8; ++u)
    for (int c = 0; c < 4; ++c) {
      const std::string scene = GameManager::GameSceneName(u, names[c]);
      // An empty name would look for a file called just ".json", which is not in the tree, so a
      // missing table cell fails too.
      EXPECT_TRUE(std::filesystem::exists(content.dir.Path() / "scenes" / (scene + ".json"))) << u << names[c] << ": " << scene;
    }
}

}  // namespace
}  // namespace tovik
