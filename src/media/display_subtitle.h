#pragma once

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class ParseSubtitle;
template <class T>
class TypeBuilder;

// One karaoke line: blank until the clip reaches its first word, then its words; it removes
// itself once the next line shows.
class DisplaySubtitle : public Component {
 public:
  static void Describe(TypeBuilder<DisplaySubtitle>& t);

  int id = 0;
  Ref<SceneObject> NextLine;
  bool isneedtodestroyed = false;
  bool isDisplayedinScreen = false;
  std::string DisplaySubWord;
  std::vector<Ref<SceneObject>> Children;
  Ref<ParseSubtitle> parseScript;
  float starttime = 0;
  float endtime = 0;
  float currenttime = 0;
  std::string subtitlemaintext;
  std::string timemaintext;
  std::vector<std::string> subtitlesubtext;
  std::vector<std::string> timesubtext;

  void Update() override;

  void Initialise();
  void SetNextLine();
  // Takes this line out of the song's line list and destroys it with its words.
  void Remove();
};

// One word of a karaoke line: drawn in the highlight colour from its time on, and white once a
// later word is reached.
class SubtitleSubScript : public Component {
 public:
  static void Describe(TypeBuilder<SubtitleSubScript>& t);

  static constexpr float kLinger = 2.0f;

  Ref<DisplaySubtitle> DSScript;
  std::string text;
  int index = 0;
  float time = 0;
  float currenttime = 0;
  float endtime = 0;
  std::vector<Ref<SceneObject>> Children;
  std::vector<Ref<SceneObject>> others;

  void Update() override;

  void Initialise();
};

}  // namespace tovik
