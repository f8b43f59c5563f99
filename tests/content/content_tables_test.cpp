#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "games/dragdrop/drag_and_drop_controller.h"
#include "games/hideseek/vertical_drag_manager.h"
#include "games/memory/pelmanism_script.h"
#include "games/multitap/multi_tap_object.h"
#include "progress/data_manager.h"
#include "progress/game_manager.h"
#include "support/app_script.h"

namespace tovik {
namespace {

// The tables the app's rules fix stay in the code; the content build makes the same facts from the
// manifest. Each row of the code is compared with what the build wrote into its content index.
class ContentTables : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto content = testing::BuiltContent();
    if (!content) GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
    std::ifstream in(*content / "content-index.json");
    index = nlohmann::ordered_json::parse(in);
    // A tree built before the index carried these facts (a copy of an older build) has nothing to compare.
    if (!index["characters"].begin()->contains("pauseSize"))
      GTEST_SKIP() << "the content tree is older than its build: remake it with tools/content/build.py";
  }
  nlohmann::ordered_json index;
};

TEST_F(ContentTables, UnitsAndCharactersAreTheManifests) {
  EXPECT_EQ(index["units"].size(), static_cast<size_t>(DataManager::kUnits));
  std::vector<std::string> characters;
  for (const auto& [name, c] : index["characters"].items()) characters.push_back(name);
  EXPECT_EQ(characters, std::vector<std::string>(std::begin(DataManager::kCharacters), std::end(DataManager::kCharacters)));
  for (const auto& [name, c] : index["characters"].items()) {
    const Vec2 size = GameManager::PauseSize(name);
    EXPECT_EQ(std::vector<float>({size.x, size.y}), c["pauseSize"].get<std::vector<float>>()) << name;
  }
}

TEST_F(ContentTables, TheRouterLoadsEveryGameTheBuildMadeAndNoOther) {
  std::set<std::string> routed;
  for (int unit = 1; unit <= DataManager::kUnits; ++unit)
    for (const char* character : DataManager::kCharacters) routed.insert(GameManager::GameSceneName(unit, character));
  std::set<std::string> built;
  for (const auto& [name, game] : index["games"].items()) {
    built.insert(name);
    EXPECT_EQ(GameManager::GameSceneName(game["unit"].get<int>(), game["character"].get<std::string>()), name);
  }
  EXPECT_EQ(routed, built);
}

TEST_F(ContentTables, EachGameKindsRowsMatchTheWordsOfItsScenes) {
  std::set<int> memoryUnits;
  for (const auto& [name, game] : index["games"].items()) {
    SCOPED_TRACE(name);
    const std::string kind = game["kind"];
    const auto words = game["words"].get<std::vector<std::string>>();
    const VerticalDragManager::SceneRules hide = VerticalDragManager::RulesFor(name);
    EXPECT_EQ(hide.known, kind == "HideAndSeek");
    EXPECT_EQ(std::string(hide.boxedItem), game.value("boxed", ""));
    if (kind == "DragAndDrop") {
      DragAndDropController drag;
      drag.scene = name;
      EXPECT_EQ(drag.TargetCount(), static_cast<int>(words.size()));
      EXPECT_EQ(drag.PlacedFromEnabledSprite(), game.value("placedFromEnabled", ""));
    } else {
      EXPECT_FALSE(game.contains("placedFromEnabled"));
    }
    if (kind == "Pelmanism") {
      const int unit = game["unit"];
      memoryUnits.insert(unit);
      EXPECT_EQ(PelmanismScript::UnitWords(unit), words);
    }
  }
  for (int unit = 1; unit <= DataManager::kUnits; ++unit)
    if (!memoryUnits.count(unit)) {
      EXPECT_TRUE(PelmanismScript::UnitWords(unit).empty()) << "unit " << unit;
    }
}

TEST_F(ContentTables, TheTapGamesLoadTheFoldersTheBuildFilled) {
  std::vector<std::string> expected(DataManager::kUnits + 1);
  for (const auto& [name, game] : index["games"].items())
    if (game["kind"] == "MultipleTap") expected[game["unit"].get<int>()] = game["folder"];
  for (int unit = 1; unit <= DataManager::kUnits; ++unit) EXPECT_EQ(MultiTapObject::PictureFolder(unit, false), expected[unit]) << unit;
  std::set<std::string> folders;
  for (const auto& [name, folder] : index["pictureFolders"].items()) folders.insert(folder["folder"]);
  EXPECT_TRUE(folders.count(MultiTapObject::PictureFolder(1, true))) << "the test-mode folder";
}

}  // namespace
}  // namespace tovik
