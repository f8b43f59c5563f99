#include "platform/ui/translation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/pictures/fonts.h"
#include "platform/ui/text.h"
#include "shell/parent_texts.h"
#include "support/app_runtime.h"

namespace tovik {
namespace {

// The home screen's texts (its settings panel and exit prompt among them) as shown, by their
// English; the child's, never translated, marked "child: ".
void Speak(const char* language) {
  setenv("LANGUAGE", language, 1);
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  StartTranslations(TOVIK_TEST_LOCALE_DIR);
}

std::map<std::string, std::string> SettingsTexts(const char* language) {
  Speak(language);
  testing::AppRuntime app;
  EXPECT_TRUE(app.Load("GameScene"));
  std::map<std::string, std::string> shown;
  app.rt->GetWorld().ForEach([&](SceneObject& o) {
    if (const Text* t = o.Get<Text>(); t && !t->text.empty()) {
      shown[(t->translate ? "" : "child: ") + t->text] = t->Shown();
    }
  });
  return shown;
}

TEST(Translation, TheGrownUpsTextsFollowTheDesktopsLanguageAndFallBackToEnglish) {
  const auto english = SettingsTexts("sv");  // no catalogue: English
  const auto french = SettingsTexts("fr");
  const auto german = SettingsTexts("de_AT:de");  // no Austrian catalogue: the German one
  ASSERT_EQ(english.count("Settings"), 1u);
  EXPECT_EQ(french.at("Settings"), "Réglages");
  EXPECT_EQ(german.at("Settings"), "Einstellungen");
  EXPECT_EQ(french.at("Leave Tovik?"), "Quitter Tovik\u00a0?");
  EXPECT_EQ(german.at("Cancel"), "Abbrechen");
  EXPECT_EQ(german.at("Music"), "Musik");
  for (const auto& [name, text] : english) {
    ASSERT_EQ(french.count(name), 1u) << name;
    EXPECT_EQ(text, name.substr(name.starts_with("child: ") ? 7 : 0)) << "English is shown as written";
    if (name.starts_with("child: ")) {
      EXPECT_EQ(french.at(name), text) << "a child's text was translated";
      EXPECT_EQ(german.at(name), text) << "a child's text was translated";
    }
  }
  EXPECT_GE(english.size(), 6u);
}

TEST(Translation, ADamagedCatalogueOrThePlainCLocaleLeavesTheTextsEnglish) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "fr/LC_MESSAGES");
  std::ofstream(dir / "fr/LC_MESSAGES/tovik.mo") << "not a catalogue";
  Speak("fr");
  StartTranslations(dir.Path());
  EXPECT_EQ(Translate("Settings"), "Settings");
  EXPECT_EQ(TranslationLanguage(), "");
  Speak("fr");
  EXPECT_EQ(Translate("Settings"), "Réglages");
  setenv("LANG", "C", 1);  // LANGUAGE does not count under the plain C locale
  StartTranslations(TOVIK_TEST_LOCALE_DIR);
  EXPECT_EQ(Translate("Settings"), "Settings");
}

TEST(Translation, TheGatesQuestionIsASentenceOfTheParentsLanguage) {
  struct Case {
    const char* language;
    const char* question;
  };
  const Case cases[] = {
      {"sv", "Tap seven, two, then five."},
      {"fr", "Touchez sept, deux, puis cinq."},
      {"pl", "Dotknij: siedem, dwa, potem pięć."},
      {"ja", "七、二、五の順にタップしてください。"},
  };
  for (const Case& c : cases) {
    Speak(c.language);
    EXPECT_EQ(parent_texts::GateQuestion({7, 2, 5}), c.question) << c.language;
  }
}

TEST(Translation, ChineseAndJapaneseLettersAreDrawnInTheCjkFont) {
  struct Case {
    const char* text;
    bool cjk;
  };
  const Case cases[] = {
      {"Settings", false}, {"Réglages", false}, {"Dotknij: pięć", false}, {"Altyazılar", false}, {"Quitter Tovik\u00a0?", false}, {"设置", true}, {"Tovik を終了しますか？", true}, {"音楽", true}, {"ＯＫ", true},  // full-width forms
  };
  for (const Case& c : cases) EXPECT_EQ(Fonts::NeedsCjk(c.text), c.cjk) << c.text;
}

}  // namespace
}  // namespace tovik
