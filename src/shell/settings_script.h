#pragma once

#include <memory>
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class Sprite;
template <class T>
class TypeBuilder;

// The settings panel of every screen: the music and subtitle switches (mirrors of the music
// service, refreshed while shown), the about page behind a grown-ups' gate, home and close.
class SettingsScript : public Component {
 public:
  static void Describe(TypeBuilder<SettingsScript>& t);

  bool BGMusic = false;
  bool Subtitle = false;
  std::shared_ptr<const Sprite> Off;
  std::shared_ptr<const Sprite> On;
  Ref<SceneObject> BGMusicToggle;
  Ref<SceneObject> SubTitleToggle;
  // The grown-ups' gate the about button shows before the about page opens.
  Ref<SceneObject> AboutGate;
  // Shown on the grown-ups' side of the gate when the about page could not be opened: says so
  // and shows the address, in `AboutAddress` (a text).
  Ref<SceneObject> AboutMessage;
  Ref<SceneObject> AboutAddress;

  void OnEnable() override;
  void Update() override;

  void ToggleBGMusic();
  void ToggleSubtitle();
  void ShowAboutGate();
  void OpenURL();
  void CloseAboutMessage();
  void GoHome();
  void CloseSettings();

  // "https://HOST/tovik/about-tovik-0", the host from --about-host or else the content's
  // app.json; empty, with `error` set, when there is none or it is not a plain host name.
  static std::string AboutPageAddress(Runtime& rt, std::string& error);

 private:
  void Refresh();
  void ShowAboutMessage(std::string address);
  // The address handed to the browser, until it has opened or failed to.
  std::string opening_;
};

}  // namespace tovik
