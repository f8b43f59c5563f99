/*
 * Checks how progress is worked out from 32 character marks, four for each of eight units, kept as
 * strings in the preference store. A DataManager started over stored marks must find the complete
 * units, the last of them and the next unit allowed. SetGameData then turns a game code into one
 * mark and brings those results up to date. The unit keys in the store are a product of the marks
 * and are not trusted as input.
 */
#include "progress/data_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/store/preference_store.h"
#include "support/app_runtime.h"

namespace tovik {
namespace {

using testing::AppRuntime;
using Stored = std::map<std::string, std::string>;

// The order matters: the initial and the position plus one form the end of a game code, so Lion at
// index 2 gives L3.
const char* const kNames[4] = {"Zebra", "Flamingo", "Lion", "Elephant"};

std::string CharKey(const char* name, int unit) { return "is" + std::string(name) + std::to_string(unit) + "Completed"; }
std::string UnitKey(int unit) { return "isUnit" + std::to_string(unit) + "Completed"; }

// Writes the four character marks but not the unit key, so completion has to be derived from them.
void CompleteUnit(Stored& s, int unit) {
  for (const char* n : kNames) s[CharKey(n, unit)] = "true";
}

// A progress store started over a preference file holding `stored`.
DataManager* StartOver(AppRuntime& app, const Stored& stored) {
  // The store is filled before the component is added, so the marks are there when it loads; the
  // frame after that gives it time to do so.
  for (const auto& [k, v] : stored) app.rt->Prefs().SetString(k, v);
  auto* dm = app.rt->GetWorld().CreateObject("DataManager")->Add<DataManager>();
  app.Frames(1);
  return dm;
}

TEST(DataManagerTest, LoadDataWorksOutUnitsFromTheCharacterMarks) {
  struct Case {
    const char* what;
    Stored stored;
    int nextAllowed;
    int lastCompleted;
    std::vector<int> completeUnits;
  };
  // three has units 1 and 2 complete and lacks Elephant in unit 3; four is a copy with that mark
  // added. unitKeyOnly claims unit 4 complete by its unit key while Lion is marked false.
  Stored three, four, unit2Only, unitKeyOnly, all, lastGame;
  for (const char* n : {"Zebra", "Flamingo", "Lion"}) three[CharKey(n, 3)] = "true";
  CompleteUnit(three, 1);
  CompleteUnit(three, 2);
  four = three;
  four[CharKey("Elephant", 3)] = "true";
  CompleteUnit(unit2Only, 2);
  CompleteUnit(unitKeyOnly, 4);
  unitKeyOnly[CharKey("Lion", 4)] = "false";
  unitKeyOnly[UnitKey(4)] = "true";
  for (int u = 1; u <= 8; ++u) CompleteUnit(all, u);
  Stored unit8 = {};
  CompleteUnit(unit8, 8);
  Stored wrongCase;
  CompleteUnit(wrongCase, 1);
  wrongCase[CharKey("Zebra", 1)] = "True";

  // The next unit is the highest complete one plus one, whatever gaps lie below: unit 2 alone
  // gives 3, unit 8 alone gives 9, and no complete unit gives 1.
  const std::vector<Case> cases = {
      {"fresh", {}, 1, 0, {}},
      {"three of four in unit 3", three, 3, 2, {1, 2}},
      {"four of four in unit 3", four, 4, 3, {1, 2, 3}},
      {"unit 2 without unit 1", unit2Only, 3, 2, {2}},
      {"unit key true, a character false", unitKeyOnly, 1, 0, {}},
      {"every unit", all, 9, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"only unit 8", unit8, 9, 8, {8}},
      {"\"True\" is not true", wrongCase, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppRuntime app;
    DataManager* dm = StartOver(app, c.stored);
    EXPECT_EQ(dm->nextallowedUnit, c.nextAllowed);
    EXPECT_EQ(dm->lastCompletedGameUnit, c.lastCompleted);
    for (int u = 1; u <= 8; ++u) {
      const bool complete = std::find(c.completeUnits.begin(), c.completeUnits.end(), u) != c.completeUnits.end();
      EXPECT_EQ(dm->IsUnitCompleted(u), complete) << "unit " << u;
      // Only complete units write their key; a stored key is never taken back.
      const std::string expected = complete ? "true" : (c.stored.contains(UnitKey(u)) ? c.stored.at(UnitKey(u)) : "");
      // For the unit 4 claim this expects "true" in the store even though IsUnitCompleted says
      // false.
      EXPECT_EQ(app.rt->Prefs().GetString(UnitKey(u), ""), expected) << "unit " << u;
    }
  }
}

TEST(DataManagerTest, LastGameUnitAndLastPlayingUnitAreRead) {
  AppRuntime app;
  app.rt->Prefs().SetInt("LastGameUnit", 5);
  app.rt->Prefs().SetInt("LastPlayingUnit", 6);
  DataManager* dm = StartOver(app, {});
  EXPECT_EQ(dm->lastCompletedGameUnit, 5);  // no unit complete: the stored value stays
  EXPECT_EQ(dm->lastPlayingUnit, 6);
  EXPECT_EQ(dm->currentGameUnit, 0);
  EXPECT_EQ(dm->currentCharacter, "");
  EXPECT_FALSE(dm->isSubGameBGLastShown);
}

TEST(DataManagerTest, SetGameDataRecordsCompletionsAndOpensTheNextUnit) {
  AppRuntime app;
  Stored s;
  CompleteUnit(s, 1);
  CompleteUnit(s, 2);
  DataManager* dm = StartOver(app, s);
  PreferenceStore& prefs = app.rt->Prefs();
  ASSERT_EQ(dm->nextallowedUnit, 3);
  // LastPlayingUnit is taken from this field, not from the unit in the code, which the repeated
  // call below brings out by setting it to 0.
  dm->currentGameUnit = 3;
  for (const char* code : {"U3Z1", "U3F2", "U3L3"}) dm->SetGameData(code);
  EXPECT_EQ(prefs.GetString("isZebra3Completed", ""), "true");
  EXPECT_EQ(prefs.GetString("isFlamingo3Completed", ""), "true");
  EXPECT_EQ(prefs.GetString("isLion3Completed", ""), "true");
  EXPECT_TRUE(dm->isLion3Completed);
  // Three marks of four must not write the unit key or move the next unit; the fourth, U3E4, does
  // both.
  EXPECT_FALSE(prefs.HasKey("isUnit3Completed"));
  EXPECT_EQ(dm->nextallowedUnit, 3);
  EXPECT_EQ(prefs.GetInt("LastPlayingUnit", -1), 3);

  dm->SetGameData("U3E4");
  EXPECT_EQ(prefs.GetString("isUnit3Completed", ""), "true");
  EXPECT_TRUE(dm->isUnit3Completed);
  EXPECT_EQ(dm->nextallowedUnit, 4);
  EXPECT_EQ(dm->lastCompletedGameUnit, 3);

  // The same code again: only "LastPlayingUnit" follows the unit being played.
  const auto before = prefs.Entries();
  dm->currentGameUnit = 0;
  dm->SetGameData("U3E4");
  auto after = prefs.Entries();
  for (auto& [k, v] : after) {
    if (k == "LastPlayingUnit") continue;
    // Each entry afterwards must have existed with the same value before. With the equal count
    // below, that means no key was added, lost or changed apart from the one skipped.
    EXPECT_TRUE(std::find(before.begin(), before.end(), std::pair(k, v)) != before.end()) << k;
  }
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(prefs.GetInt("LastPlayingUnit", -1), 0);

  // Survives a relaunch: the marks come back from the store.
  app.Restart();
  // The map is empty this time, so the marks can only come from what was saved before the restart.
  dm = StartOver(app, {});
  EXPECT_TRUE(dm->isElephant3Completed);
  EXPECT_EQ(dm->nextallowedUnit, 4);
}

TEST(DataManagerTest, CodesOutsideTheThirtyTwoStoreNothingButTheUnitRuleRuns) {
  AppRuntime app;
  Stored s;
  CompleteUnit(s, 5);
  DataManager* dm = StartOver(app, s);
  PreferenceStore& prefs = app.rt->Prefs();
  dm->currentGameUnit = 2;
  const size_t keys = prefs.Entries().size();
  // The near misses matter most: U3Z2 pairs Zebra with Flamingo's digit, u3l3 differs only in
  // case, and U3L33 has one character too many. A match on part of the code would let some of them
  // through.
  for (const char* code : {"U9Z1", "u3l3", "U3Z2", "U3L", "U0E4", "U3L33", ""}) {
    SCOPED_TRACE(code);
    dm->SetGameData(code);
    // currentGameUnit is 2 here, so a refused code that still recorded the unit being played would
    // create this key.
    EXPECT_FALSE(prefs.HasKey("LastPlayingUnit"));
    EXPECT_EQ(prefs.Entries().size(), keys);
  }
  EXPECT_EQ(dm->nextallowedUnit, 6);
  EXPECT_EQ(dm->lastCompletedGameUnit, 5);

  // Every one of the 32 codes lands on its own key.
  for (int u = 1; u <= 8; ++u)
    for (int c = 0; c < 4; ++c) {
      // Unit 3 with c = 2 gives U3L3: the initial of Lion, then its position counted from 1.
      const std::string code = "U" + std::to_string(u) + std::string(1, kNames[c][0]) + std::to_string(c + 1);
      dm->SetGameData(code);
      EXPECT_EQ(prefs.GetString(CharKey(kNames[c], u), ""), "true") << code;
      EXPECT_TRUE(dm->IsCharacterCompleted(u, kNames[c])) << code;
    }
  // With unit 8 complete the value goes one past the last unit instead of stopping at 8.
  EXPECT_EQ(dm->nextallowedUnit, 9);
  EXPECT_TRUE(dm->isUnit8Completed);
}

}  // namespace
}  // namespace tovik
