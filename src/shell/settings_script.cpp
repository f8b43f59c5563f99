#include "shell/settings_script.h"

#include <nlohmann/json.hpp>

#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/pictures/sprite.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/data_manager.h"
#include "music/audio_manager.h"
#include "shell/parent_texts.h"

namespace tovik {

void SettingsScript::Describe(TypeBuilder<SettingsScript>& t) {
  t.Field("BGMusic", &SettingsScript::BGMusic)
      .Field("Subtitle", &SettingsScript::Subtitle)
      .Field("Off", &SettingsScript::Off)
      .Field("On", &SettingsScript::On)
      .Field("BGMusicToggle", &SettingsScript::BGMusicToggle)
      .Field("SubTitleToggle", &SettingsScript::SubTitleToggle)
      .Field("AboutGate", &SettingsScript::AboutGate)
      .Field("AboutMessage", &SettingsScript::AboutMessage)
      .Field("AboutAddress", &SettingsScript::AboutAddress)
      .Op("ToggleBGMusic", &SettingsScript::ToggleBGMusic)
      .Op("ToggleSubtitle", &SettingsScript::ToggleSubtitle)
      .Op("ShowAboutGate", &SettingsScript::ShowAboutGate)
      .Op("OpenURL", &SettingsScript::OpenURL)
      .Op("CloseAboutMessage", &SettingsScript::CloseAboutMessage)
      .Op("GoHome", &SettingsScript::GoHome)
      .Op("CloseSettings", &SettingsScript::CloseSettings);
}
TOVIK_COMPONENT(SettingsScript);

namespace {
// A setting can hold anything; the log line shows it printable and short.
std::string Printable(const std::string& s) {
  // The cut comes first, so 70 bytes give 64 characters and "...". Line breaks and bytes outside
  // ASCII become '?', which keeps the log entry on one line.
  std::string out;
  for (char c : s.substr(0, 64)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
  return s.size() > 64 ? out + "..." : out;
}

// A missing object or one without an Image is passed over silently, since this runs on every
// update and a log line here would repeat each time.
void ShowSwitch(const Ref<SceneObject>& toggle, const std::shared_ptr<const Sprite>& picture) {
  if (SceneObject* o = toggle.Get())
    if (Image* image = o->Get<Image>()) image->sprite = picture;
}
}  // namespace

void SettingsScript::OnEnable() {
  // A gate left open when the panel was closed does not greet the next visit.
  if (SceneObject* gate = AboutGate.Get()) gate->SetActive(false);
  CloseAboutMessage();
  Refresh();
}

void SettingsScript::Update() {
  Refresh();
  // The browser may give up a moment after it was started (no browser set up): the grown-up
  // who passed the gate is still here to read why.
  if (!opening_.empty() && rt().GetDevice().TakeURLFailure()) ShowAboutMessage(opening_);
  const SceneObject* message = AboutMessage.Get();
  if (message && message->ActiveInHierarchy() && rt().GetInput().BackPressedThisFrame()) CloseAboutMessage();
}

void SettingsScript::ShowAboutGate() {
  SceneObject* gate = AboutGate.Get();
  if (!gate) return Log("The settings panel has no AboutGate: the about page stays closed");
  gate->SetActive(true);
}

void SettingsScript::Refresh() {
  AudioManager* am = AudioManager::AM.Get();
  if (!am) return;  // no music service in this run: the switches keep their last pictures
  // The copies are taken before the pictures are chosen from them; the toggles read the same
  // copies later.
  BGMusic = am->BGMusicEnabled;
  Subtitle = am->SubtitleEnabled;
  ShowSwitch(BGMusicToggle, BGMusic ? On : Off);
  ShowSwitch(SubTitleToggle, Subtitle ? On : Off);
}

void SettingsScript::ToggleBGMusic() {
  AudioManager* am = AudioManager::AM.Get();
  if (!am) return Log("No AudioManager: the music switch does nothing");
  if (BGMusic) am->StopAndSaveAudioStatus();
  else
    am->PlayAndSaveAudioStatus();
}

void SettingsScript::ToggleSubtitle() {
  AudioManager* am = AudioManager::AM.Get();
  if (!am) return Log("No AudioManager: the subtitle switch does nothing");
  if (Subtitle) am->DisableSubtitle();
  else
    am->EnableSubtitle();
}

std::string SettingsScript::AboutPageAddress(Runtime& rt, std::string& error) {
  std::string host = rt.Options().aboutHost;
  if (host.empty()) {
    std::string problem;
    const auto text = rt.GetResources().ReadFile("app.json", kMaxSettingsFileBytes, &problem);
    if (!text && !problem.empty()) return error = "The about page has no host: app.json " + problem, std::string();
    if (!text) return error = "The about page has no host: app.json is missing from the content", std::string();
    const auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_object() || !doc.contains("aboutHost") || !doc["aboutHost"].is_string())
      return error = "The about page has no host: app.json has no \"aboutHost\" text", std::string();
    host = doc["aboutHost"].get<std::string>();
  }
  // The host goes into an address handed to the browser: only a plain name is let through.
  if (!Device::IsPlainHostName(host))
    return error = "The about page host is not a plain host name: \"" + Printable(host) + "\"", std::string();
  return "https://" + host + "/tovik/about-tovik-0";
}

void SettingsScript::OpenURL() {
  std::string error;
  const std::string address = AboutPageAddress(rt(), error);
  if (address.empty()) {
    Log(error);
    return ShowAboutMessage(address);
  }
  opening_ = address;
  if (!rt().GetDevice().OpenURL(address)) ShowAboutMessage(address);
}

void SettingsScript::ShowAboutMessage(std::string address) {
  opening_.clear();
  SceneObject* message = AboutMessage.Get();
  if (!message) return Log("The settings panel has no AboutMessage: the about page failed unseen");
  const auto say = [&](const char* path, const std::string& text) {
    if (SceneObject* o = message->Find(path))
      if (Text* t = o->Get<Text>()) t->SetText(text);
  };
  say("Panel/Title", parent_texts::AboutNotOpened());
  say("Panel/Visit", address.empty() ? std::string() : parent_texts::AboutVisitAddress());
  if (SceneObject* a = AboutAddress.Get())
    if (Text* t = a->Get<Text>()) t->SetText(address);
  message->SetActive(true);
}

void SettingsScript::CloseAboutMessage() {
  if (SceneObject* message = AboutMessage.Get()) message->SetActive(false);
}

void SettingsScript::GoHome() {
  if (DataManager* dm = DataManager::DM.Get()) dm->isSubGameBGLastShown = false;
  else
    Log("No DataManager: the navigation flag is not cleared");
  rt().LoadScene("GameScene");
}

void SettingsScript::CloseSettings() { Object()->SetActive(false); }

}  // namespace tovik
