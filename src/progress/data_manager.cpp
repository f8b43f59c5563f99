#include "progress/data_manager.h"

#include "platform/pictures/material.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/single_instance.h"
#include "platform/store/preference_store.h"

namespace tovik {

namespace {

using Mark = bool DataManager::*;

// Indexed by unit - 1. The members stay separate because Describe registers each under its own
// name.
constexpr Mark kUnitFlags[DataManager::kUnits] = {
    &DataManager::isUnit1Completed, &DataManager::isUnit2Completed, &DataManager::isUnit3Completed,
    &DataManager::isUnit4Completed, &DataManager::isUnit5Completed, &DataManager::isUnit6Completed,
    &DataManager::isUnit7Completed, &DataManager::isUnit8Completed};

// [unit - 1][character in game order: Zebra, Flamingo, Lion, Elephant]
constexpr Mark kCharacterMarks[DataManager::kUnits][4] = {
    {&DataManager::isZebra1Completed, &DataManager::isFlamingo1Completed, &DataManager::isLion1Completed, &DataManager::isElephant1Completed},
    {&DataManager::isZebra2Completed, &DataManager::isFlamingo2Completed, &DataManager::isLion2Completed, &DataManager::isElephant2Completed},
    {&DataManager::isZebra3Completed, &DataManager::isFlamingo3Completed, &DataManager::isLion3Completed, &DataManager::isElephant3Completed},
    {&DataManager::isZebra4Completed, &DataManager::isFlamingo4Completed, &DataManager::isLion4Completed, &DataManager::isElephant4Completed},
    {&DataManager::isZebra5Completed, &DataManager::isFlamingo5Completed, &DataManager::isLion5Completed, &DataManager::isElephant5Completed},
    {&DataManager::isZebra6Completed, &DataManager::isFlamingo6Completed, &DataManager::isLion6Completed, &DataManager::isElephant6Completed},
    {&DataManager::isZebra7Completed, &DataManager::isFlamingo7Completed, &DataManager::isLion7Completed, &DataManager::isElephant7Completed},
    {&DataManager::isZebra8Completed, &DataManager::isFlamingo8Completed, &DataManager::isLion8Completed, &DataManager::isElephant8Completed}};

// Same order as kCharacters, so an index found here also selects the name and the mark.
constexpr char kCodeLetters[4] = {'Z', 'F', 'L', 'E'};

// CharacterKey(3, 2) gives "isLion3Completed". The string is both the field name in Describe and
// the preference key, so changing its form would lose touch with saved progress.
std::string CharacterKey(int unit, int character) {
  return "is" + std::string(DataManager::kCharacters[character]) + std::to_string(unit) + "Completed";
}
std::string UnitKey(int unit) { return "isUnit" + std::to_string(unit) + "Completed"; }

// "U3L3" -> unit 3, Lion; false for anything that is not one of the 32 codes.
bool ParseCode(const std::string& code, int& unit, int& character) {
  if (code.size() != 4 || code[0] != 'U' || code[1] < '1' || code[1] > '0' + DataManager::kUnits) return false;
  for (int c = 0; c < 4; ++c)
    if (code[2] == kCodeLetters[c] && code[3] == '1' + c) {
      unit = code[1] - '0';
      character = c;
      return true;
    }
  return false;
}

}  // namespace

std::vector<std::vector<std::string>> DataManager::ProgressKeysByUnit() {
  std::vector<std::vector<std::string>> keys(kUnits);
  for (int u = 1; u <= kUnits; ++u)
    for (int c = 0; c < 4; ++c) keys[u - 1].push_back(CharacterKey(u, c));
  return keys;
}

void DataManager::Describe(TypeBuilder<DataManager>& t) {
  t.Field("currentGameUnit", &DataManager::currentGameUnit)
      .Field("lastCompletedGameUnit", &DataManager::lastCompletedGameUnit)
      .Field("lastPlayingUnit", &DataManager::lastPlayingUnit)
      .Field("nextallowedUnit", &DataManager::nextallowedUnit)
      .Field("currentCharacter", &DataManager::currentCharacter)
      .Field("currentMat", &DataManager::currentMat)
      .Field("ElephantCompleted", &DataManager::ElephantCompleted)
      .Field("ZebraCompleted", &DataManager::ZebraCompleted)
      .Field("LionCompleted", &DataManager::LionCompleted)
      .Field("FlamingoCompleted", &DataManager::FlamingoCompleted)
      .Field("UnitCompleted", &DataManager::UnitCompleted)
      .Field("isSubGameBGLastShown", &DataManager::isSubGameBGLastShown);
  static const char* const unitNames[kUnits] = {"isUnit1Completed", "isUnit2Completed", "isUnit3Completed",
                                                "isUnit4Completed", "isUnit5Completed", "isUnit6Completed",
                                                "isUnit7Completed", "isUnit8Completed"};
  for (int u = 0; u < kUnits; ++u) t.Field(unitNames[u], kUnitFlags[u]);
  // Declared per unit as Elephant, Flamingo, Zebra, Lion.
  static const std::vector<std::string> markNames = [] {
    std::vector<std::string> names;
    for (int u = 1; u <= kUnits; ++u)
      for (int c : {3, 1, 0, 2}) names.push_back(CharacterKey(u, c));
    return names;
  }();
  // Names and members are walked in the same order, so i pairs them: i = 5 is the second unit's
  // second entry, "isFlamingo2Completed". The static list keeps the c_str pointers valid after
  // this call.
  size_t i = 0;
  for (int u = 0; u < kUnits; ++u)
    for (int c : {3, 1, 0, 2}) t.Field(markNames[i++].c_str(), kCharacterMarks[u][c]);
  t.Op("LoadData", &DataManager::LoadData)
      .Op("LoadUnit1Data", &DataManager::LoadUnit1Data)
      .Op("LoadUnit2Data", &DataManager::LoadUnit2Data)
      .Op("LoadUnit3Data", &DataManager::LoadUnit3Data)
      .Op("LoadUnit4Data", &DataManager::LoadUnit4Data)
      .Op("LoadUnit5Data", &DataManager::LoadUnit5Data)
      .Op("LoadUnit6Data", &DataManager::LoadUnit6Data)
      .Op("LoadUnit7Data", &DataManager::LoadUnit7Data)
      .Op("LoadUnit8Data", &DataManager::LoadUnit8Data)
      .Op("SetGameData", &DataManager::SetGameData);
}
TOVIK_COMPONENT(DataManager);

void DataManager::Awake() { ClaimSingleInstance(DM, this); }

void DataManager::Start() {
  // Only the instance that holds DM after Awake reads the store.
  if (DM.Get() == this) LoadData();
}

// These accessors do no range check: unit must be 1 to 8 and character 0 to 3.
bool& DataManager::UnitFlag(int unit) { return this->*kUnitFlags[unit - 1]; }
bool& DataManager::CharacterMark(int unit, int character) { return this->*kCharacterMarks[unit - 1][character]; }
const bool& DataManager::CharacterMark(int unit, int character) const {
  return this->*kCharacterMarks[unit - 1][character];
}

bool DataManager::IsUnitCompleted(int unit) const {
  // The range test comes first, because the table lookup after it is unchecked.
  return unit >= 1 && unit <= kUnits && this->*kUnitFlags[unit - 1];
}

bool DataManager::IsCharacterCompleted(int unit, const std::string& character) const {
  if (unit < 1 || unit > kUnits) return false;
  for (int c = 0; c < 4; ++c)
    if (character == kCharacters[c]) return CharacterMark(unit, c);
  return false;
}

void DataManager::LoadData() {
  PreferenceStore& prefs = rt().Prefs();
  lastCompletedGameUnit = prefs.GetInt("LastGameUnit", 0);
  lastPlayingUnit = prefs.GetInt("LastPlayingUnit", 0);
  // Units load in rising order, so the highest complete one has the last word: with units 1 and 2
  // complete, lastCompletedGameUnit ends as 2 and nextallowedUnit as 3. The stored value read
  // above stays only if no unit is complete.
  for (int u = 1; u <= kUnits; ++u) LoadUnitData(u);
}

void DataManager::LoadUnitData(int unit) {
  PreferenceStore& prefs = rt().Prefs();
  // These strings are shared by all units and hold the unit loaded last, which is unit 8 after
  // LoadData. Use the marks for lookups.
  ElephantCompleted = prefs.GetString(CharacterKey(unit, 3), "false");
  ZebraCompleted = prefs.GetString(CharacterKey(unit, 0), "false");
  LionCompleted = prefs.GetString(CharacterKey(unit, 2), "false");
  FlamingoCompleted = prefs.GetString(CharacterKey(unit, 1), "false");
  UnitCompleted = prefs.GetString(UnitKey(unit), "false");
  // Only the exact text "true" sets a mark; a missing key reads as "false".
  CharacterMark(unit, 3) = ElephantCompleted == "true";
  CharacterMark(unit, 0) = ZebraCompleted == "true";
  CharacterMark(unit, 2) = LionCompleted == "true";
  CharacterMark(unit, 1) = FlamingoCompleted == "true";
  ApplyUnitRule(unit);
}

void DataManager::ApplyUnitRule(int unit) {
  bool all = true;
  for (int c = 0; c < 4; ++c) all = all && CharacterMark(unit, c);
  // Needs all four marks. The flag is raised here but not lowered when a mark is missing.
  if (all) {
    UnitFlag(unit) = true;
    lastCompletedGameUnit = unit;
    // Completing unit 8 gives 9, one past the last unit, so readers of this value must allow for
    // it.
    nextallowedUnit = unit + 1;
    rt().Prefs().SetString(UnitKey(unit), "true");
  } else if (unit == 1) {
    // Unit 1 is open from the start. An unfinished later unit changes nothing, which leaves the
    // result of the units before it.
    nextallowedUnit = 1;
  }
}

void DataManager::SetGameData(std::string code) {
  int unit = 0, character = 0;
  // A code that does not parse writes no mark, but the unit rules below still run.
  if (ParseCode(code, unit, character)) {
    rt().Prefs().SetString(CharacterKey(unit, character), "true");
    rt().Prefs().SetInt("LastPlayingUnit", currentGameUnit);
    CharacterMark(unit, character) = true;
  }
  // Runs over every unit, not just the one in the code, to end on the highest complete one.
  // Replaying unit 1 with units 1 and 2 complete first gives a next unit of 2, then 3.
  for (int u = 1; u <= kUnits; ++u) ApplyUnitRule(u);
}

}  // namespace tovik
