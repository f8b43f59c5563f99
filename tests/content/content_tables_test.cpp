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
#include "media/flash_card_script.h"
#include "media/parse_subtitle.h"
#include "media/song_list.h"
#include "platform/resources/resources.h"
#include "platform/video/video_still.h"
#include "progress/data_manager.h"
#include "progress/game_manager.h"
#include "progress/hub_guide.h"
#include "progress/character_animation.h"
#include "shell/pause_screen_character_size_auto_calculate.h"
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
    root = *content;
    std::ifstream in(root / "content-index.json");
    index = nlohmann::ordered_json::parse(in);
    // A tree built before the index carried these facts (a copy of an older build) has nothing to compare.
    if (!index["characters"].begin()->contains("pauseSize"))
      GTEST_SKIP() << "the content tree is older than its build: remake it with tools/content/build.py";
  }
  // The built files as resource names: their paths without the extension.
  std::set<std::string> BuiltNames() const {
    std::set<std::string> names;
    for (const std::string file : index["files"]) names.insert(file.substr(0, file.rfind('.')));
    return names;
  }
  nlohmann::ordered_json index;
  std::filesystem::path root;
};

std::set<std::string> Under(const std::set<std::string>& names, const std::string& folder) {
  std::set<std::string> out;
  for (const std::string& n : names)
    if (n.starts_with(folder + "/")) out.insert(n);
  return out;
}

// The first component of this type anywhere in a scene file.
const nlohmann::ordered_json* FindComponent(const nlohmann::ordered_json& j, const std::string& type) {
  if (j.is_object() && j.value("type", "") == type) return &j;
  if (j.is_structured())
    for (const auto& child : j)
      if (const auto* found = FindComponent(child, type)) return found;
  return nullptr;
}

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

// Wherever the app makes a resource name by a rule, each name it makes is one the build wrote,
// and each file the build wrote for such a rule is one the app can reach.
TEST_F(ContentTables, EachSongHasTheClipPictureAndSubtitlesOfItsNumber) {
  const std::set<std::string> built = BuiltNames();
  std::set<std::string> subtitles;
  for (const auto& [scene, songs] : {std::pair{"ActionSongs", "action"}, std::pair{"StorySongs", "story"}}) {
    SCOPED_TRACE(scene);
    std::ifstream in(root / "scenes" / (std::string(scene) + ".json"));
    const auto file = nlohmann::ordered_json::parse(in);
    const auto* list = FindComponent(file, "SongList");
    ASSERT_NE(list, nullptr);
    const std::string folder = (*list)["folder"], thumbnails = (*list)["thumbnails"];
    std::set<std::string> clips, pictures;
    int i = 0;
    for (const auto& song : index["songs"][songs]) {
      EXPECT_EQ(song["index"], i);
      EXPECT_EQ(SongList::SongClip(folder, i), song["video"]);
      EXPECT_EQ(SongList::Thumbnail(thumbnails, i), song["thumb"]);
      EXPECT_EQ(ParseSubtitle::SubtitlePath(scene, i), song["subtitle"]);
      for (const std::string made : {SongList::SongClip(folder, i), SongList::Thumbnail(thumbnails, i), ParseSubtitle::SubtitlePath(scene, i)})
        EXPECT_TRUE(built.count(made)) << made;
      clips.insert(SongList::SongClip(folder, i));
      pictures.insert(SongList::Thumbnail(thumbnails, i));
      subtitles.insert(ParseSubtitle::SubtitlePath(scene, i++));
    }
    EXPECT_GT(i, 0);
    EXPECT_EQ(Under(built, folder), clips) << "the songs are numbered from 0 without a gap";
    for (const std::string& picture : Under(built, thumbnails.substr(0, thumbnails.rfind('/'))))
      if (picture.starts_with(thumbnails)) EXPECT_TRUE(pictures.count(picture)) << picture;
  }
  EXPECT_EQ(Under(built, "Subtitle"), subtitles);
}

TEST_F(ContentTables, EachFlashCardPlaysTheVideoOfItsWord) {
  Resources resources(root);
  auto names = [&](const std::string& folder, std::initializer_list<const char*> extensions) {
    std::vector<std::string> out;
    for (const auto& file : resources.ListFolder(folder, extensions)) out.push_back(resources.ResourcePathOf(file));
    return out;
  };
  std::vector<std::string> grid;
  std::set<std::string> reached;
  for (const auto& unit : index["units"]) grid.push_back(unit["grid"]);
  EXPECT_EQ(names(FlashCardScript::kGridFolder, {".png"}), grid) << "the grid shows the units in order";
  reached.insert(grid.begin(), grid.end());
  ASSERT_EQ(index["units"].size(), static_cast<size_t>(DataManager::kUnits));
  for (int unit = 1; unit <= DataManager::kUnits; ++unit) {
    SCOPED_TRACE(unit);
    std::vector<std::string> cards, videos;
    for (const auto& word : index["units"][unit - 1]["words"]) cards.push_back(word["card"]), videos.push_back(word["video"]);
    EXPECT_EQ(names(FlashCardScript::UnitCards(unit), {".png"}), cards);
    EXPECT_EQ(names(FlashCardScript::UnitVideos(unit), {".webm", ".mkv"}), videos);
    reached.insert(cards.begin(), cards.end());
    reached.insert(videos.begin(), videos.end());
  }
  EXPECT_EQ(Under(BuiltNames(), "Flashcards"), reached);
}

TEST_F(ContentTables, TheCharactersAndTheirPausePicturesAreTheBuilds) {
  const std::set<std::string> built = BuiltNames();
  std::set<std::string> pictures, stills;
  for (const char* name : DataManager::kCharacters) {
    const auto& character = index["characters"][name];
    EXPECT_EQ(CharacterAnimation::Picture(name), character["picture"]) << name;
    EXPECT_EQ(PauseScreenCharacterSizeAutoCalculate::StillPicture(name), character["still"]) << name;
    pictures.insert(CharacterAnimation::Picture(name));
    stills.insert(PauseScreenCharacterSizeAutoCalculate::StillPicture(name));
  }
  EXPECT_EQ(Under(built, "Characters"), pictures);
  EXPECT_EQ(Under(built, "PauseCharacters"), stills);
}

TEST_F(ContentTables, TheHubSaysOnlyWhatWasRecorded) {
  const std::set<std::string> built = BuiltNames();
  std::set<std::string> said = {HubGuide::kUnitsVoice};
  // Unit 1 is open from the start: only the later ones are ever announced as opened.
  for (int unit = 2; unit <= DataManager::kUnits; ++unit) said.insert(HubGuide::OpenedVoice(unit));
  for (int unit = 1; unit <= DataManager::kUnits; ++unit) said.insert(HubGuide::FinishVoice(unit));
  for (const char* name : DataManager::kCharacters) said.insert(HubGuide::NextVoice(name));
  for (const std::string& clip : said) EXPECT_TRUE(built.count(clip)) << clip;
  for (const char* folder : {"Voice/Opened", "Voice/Finish", "Voice/Next"})
    for (const std::string& clip : Under(built, folder)) EXPECT_TRUE(said.count(clip)) << clip << " is never said";
}

TEST_F(ContentTables, EveryVideoHasItsStillAndEveryStillItsVideo) {
  std::set<std::string> videos, stills, expected;
  for (const std::string file : index["files"]) {
    if (file.ends_with(".webm")) videos.insert(file.substr(0, file.rfind('.')));
    if (file.starts_with("Stills/")) stills.insert(file);
  }
  for (const std::string& video : videos) expected.insert(VideoStillPath("", video).generic_string());
  EXPECT_FALSE(videos.empty());
  EXPECT_EQ(stills, expected);
}

}  // namespace
}  // namespace tovik
