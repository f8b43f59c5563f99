#pragma once

// The app's own song and flash-card scenes and templates over tiny media, for the media suites.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "media/action_song_script.h"
#include "media/parse_subtitle.h"
#include "platform/input/input.h"
#include "platform/resources/resources.h"
#include "platform/video/video_clip.h"
#include "platform/playback/video_player.h"
#include "platform/scene/world.h"
#include "music/audio_manager.h"
#include "support/app_runtime.h"
#include "support/media_files.h"

namespace tovik::testing {

// Made once per test process: songs 0 to 12 in both song screens (1 s clips of 1280x720; song 10
// of 1920x1080 and song 11 of 640x480, the size and the shape the box is laid out for and not), the music, and flash-card unit 3 with three cards of
// 1 s 160x90 clips (and unit 4 with a picture more than it has videos). Subtitle files are
// written by the tests.
inline const std::filesystem::path& MediaContent() {
  static test::TempDir dir;
  static bool made = false;
  const auto& root = dir.Path();
  if (made) return root;
  made = true;
  namespace fs = std::filesystem;
  fs::create_directory_symlink(ShellContent() / "scenes", root / "scenes");
  fs::create_directory_symlink(ShellContent() / "templates", root / "templates");
  const fs::path shell = ShellContent();
  fs::create_directories(root / "Music");
  fs::copy_file(shell / "Music/Background.wav", root / "Music/Background.wav");
  fs::create_directories(root / "Subtitle");
  const fs::path song = root / "song.webm", clip = root / "clip.webm", sharp = root / "sharp.webm", square = root / "square.webm";
  EXPECT_TRUE(test::MakeVideo(song, 1280, 720, 1.0, true, 10)) << "ffmpeg could not make the test song";
  EXPECT_TRUE(test::MakeVideo(sharp, 1920, 1080, 1.0, true, 10)) << "ffmpeg could not make the 1080p test song";
  EXPECT_TRUE(test::MakeVideo(square, 640, 480, 1.0, true, 10)) << "ffmpeg could not make the 4:3 test song";
  EXPECT_TRUE(test::MakeVideo(clip, 160, 90, 1.0)) << "ffmpeg could not make the test clip";
  for (const char* folder : {"Video/ActionSongs", "Video/StorySongs"}) {
    fs::create_directories(root / folder);
    for (int i = 0; i <= 12; ++i)
      fs::copy_file(i == 10 ? sharp : i == 11 ? square
                                              : song,
                    root / folder / (std::to_string(i) + ".webm"));
  }
  const fs::path picture = shell / "UI/ExitConfirm.png";
  fs::create_directories(root / "Flashcards/grid");
  for (int u = 1; u <= 8; ++u) fs::copy_file(picture, root / "Flashcards/grid" / ("Unit" + std::to_string(u) + ".png"));
  for (int u : {3, 4}) {
    const fs::path unit = root / "Flashcards" / std::to_string(u);
    fs::create_directories(unit / "images");
    fs::create_directories(unit / "videos");
    for (const char* card : {"01_Teddy", "02_Kite", "03_Drum"}) {
      fs::copy_file(picture, unit / "images" / (std::string(card) + ".png"));
      if (u == 3 || std::string(card) != "03_Drum") fs::copy_file(clip, unit / "videos" / (std::string(card) + ".webm"));
    }
  }
  return root;
}

inline void WriteSubtitle(const std::string& name, const std::string& text) {
  std::ofstream(MediaContent() / "Subtitle" / (name + ".txt"), std::ios::binary) << text;
}

// A subtitle file in the packed format, from its entries (line words, then word times, ...).
inline std::string SubtitleText(std::initializer_list<std::string> entries) {
  std::string out = "<?xml version=\"1.0\"?>\n<!-- subtitles -->\n<song>\n<lines>\n";
  bool words = true;
  for (const std::string& e : entries) {
    out += words ? "  <lyrics>" + e + "</lyrics>\n" : "  <timing>" + e + "</timing>\n";
    words = !words;
  }
  return out + "</lines>\n</song>\n";
}

// One of the three screens with the music service, as the home menu leaves it.
struct MediaScreen {
  explicit MediaScreen(const std::string& scene, int width = 960, int height = 540) : app(MediaContent(), width, height) {
    app.rt->GetWorld().Instantiate("AudioManager", nullptr);
    EXPECT_TRUE(app.Load(scene));
    app.Frames(2);
    player = app.rt->GetWorld().FindFirst<ParseSubtitle>(true);
    screen = app.rt->GetWorld().FindFirst<ActionSongScript>(true);
    EXPECT_TRUE(player && screen);
  }

  AudioManager& Music() { return *AudioManager::AM; }
  bool Shown(const std::string& path) {
    SceneObject* o = app.Find(path);
    return o && o->ActiveInHierarchy();
  }
  void Back() {
    app.rt->GetInput().PushBack(true);
    app.Frames(1);
    app.rt->GetInput().PushBack(false);
    app.Frames(1);
  }
  // Plays song `index` and runs until its clip plays.
  bool Play(int index) {
    screen->PlaySong(index);
    return app.RunUntil([&] { return player->vp && player->vp->IsPlaying(); }, 300);
  }
  bool VideoOpen() { return Shown("Canvas/LetterBox"); }

  AppRuntime app;
  ParseSubtitle* player = nullptr;
  ActionSongScript* screen = nullptr;
};

}  // namespace tovik::testing
