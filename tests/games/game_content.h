#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/playback/audio_source.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "support/app_runtime.h"

namespace tovik::testing {

// A content tree for game scenes: the three services, a camera with the controller, the frame's
// objects under "Frame", a one-unit square picture and a two-second sound; plus the two scenes
// a game leaves for.
struct GameContent {
  GameContent() {
    namespace fs = std::filesystem;
    for (const char* d : {"scenes", "templates", "Music", "Sprites"}) fs::create_directories(dir.Path() / d);
    fs::copy_file(ShellContent() / "Music/Background.wav", dir.Path() / "Music/Background.wav");
    fs::copy_file(FixtureContent() / "Sprites/Square.png", dir.Path() / "Sprites/Square.png");
    for (const char* other : {"Games", "GameScene"}) Write("scenes/" + std::string(other) + ".json", R"({"objects": []})");
  }
  void Write(const std::string& rel, const std::string& text) { std::ofstream(dir.Path() / rel) << text; }

  // `fields`: more fields of the controller, each followed by a comma; `objects`: more root
  // objects, each preceded by a comma.
  void AddScene(const std::string& scene, const std::string& controller, const std::string& fields = "",
                const std::string& objects = "") {
    Write("scenes/" + scene + ".json", R"({"objects": [
      {"name": "AudioManager", "components": [
        {"type": "AudioSource", "clip": "Music/Background", "loop": true}, {"type": "AudioManager"}]},
      {"name": "DataManager", "components": [{"type": "DataManager"}]},
      {"name": "GameManager", "components": [{"type": "GameManager"}]},
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera"},
        {"type": ")" + controller + R"(", )" +
                                           fields + R"(
        "LevelUp": "@Frame/LevelUp", "CharacterAnim": "@Frame/CharacterAnim", "PauseScreen": "@Frame/PauseScreen",
        "HomeBackPauseParent": "@Frame/Buttons", "SettingsBG": "@Frame/Settings",
        "Yes": "@Frame/Yes", "No": "@Frame/No", "Applause": "@Frame/Applause"}]},
      {"name": "Frame", "children": [
        {"name": "LevelUp", "active": false}, {"name": "CharacterAnim", "active": false},
        {"name": "PauseScreen", "active": false}, {"name": "Buttons"}, {"name": "Settings", "active": false},
        {"name": "Yes", "components": [{"type": "AudioSource", "clip": "Music/Background"}]},
        {"name": "No", "components": [{"type": "AudioSource", "clip": "Music/Background"}]},
        {"name": "Applause", "components": [{"type": "AudioSource", "clip": "Music/Background"}]}]})" +
                                           objects + "]}");
  }
  TempDir dir;
};

// Window pixels of a world point, for a camera at the origin showing 10.8 world units of height.
inline Vec2 WindowPointOfWorld(Vec3 world, int width = 960, int height = 540) {
  const float perUnit = height / 10.8f;
  return {width / 2.f + perUnit * world.x, height / 2.f - perUnit * world.y};
}

inline bool Playing(SceneObject* o) {
  const AudioSource* s = o ? o->Get<AudioSource>() : nullptr;
  return s && s->IsPlaying();
}

}  // namespace tovik::testing
