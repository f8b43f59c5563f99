#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class Material;
template <class T>
class TypeBuilder;

// The child's progress: one mark per unit and character, kept in the preference store and
// cached here, plus the hand-over values between the hub and the game scenes. Survives every
// scene change; a copy in a later scene removes itself.
class DataManager : public Component {
 public:
  static void Describe(TypeBuilder<DataManager>& t);
  static inline Ref<DataManager> DM;

  // The units of the hub and of the flash cards: the one count the C++ names (a test holds it to
  // the content's).
  static constexpr int kUnits = 8;
  // The hub's button after the last unit, which plays the reward video once every unit is won.
  static constexpr int kRewardButton = kUnits + 1;
  // Characters in their fixed game order: Zebra is game 1, Flamingo 2, Lion 3, Elephant 4.
  static constexpr const char* kCharacters[4] = {"Zebra", "Flamingo", "Lion", "Elephant"};

  int currentGameUnit = 0;
  int lastCompletedGameUnit = 0;
  int lastPlayingUnit = 0;
  int nextallowedUnit = 0;
  std::string currentCharacter;
  std::shared_ptr<Material> currentMat;
  std::string ElephantCompleted, ZebraCompleted, LionCompleted, FlamingoCompleted, UnitCompleted;
  bool isSubGameBGLastShown = false;
  bool isUnit1Completed = false, isUnit2Completed = false, isUnit3Completed = false, isUnit4Completed = false,
       isUnit5Completed = false, isUnit6Completed = false, isUnit7Completed = false, isUnit8Completed = false;
  bool isElephant1Completed = false, isFlamingo1Completed = false, isZebra1Completed = false, isLion1Completed = false;
  bool isElephant2Completed = false, isFlamingo2Completed = false, isZebra2Completed = false, isLion2Completed = false;
  bool isElephant3Completed = false, isFlamingo3Completed = false, isZebra3Completed = false, isLion3Completed = false;
  bool isElephant4Completed = false, isFlamingo4Completed = false, isZebra4Completed = false, isLion4Completed = false;
  bool isElephant5Completed = false, isFlamingo5Completed = false, isZebra5Completed = false, isLion5Completed = false;
  bool isElephant6Completed = false, isFlamingo6Completed = false, isZebra6Completed = false, isLion6Completed = false;
  bool isElephant7Completed = false, isFlamingo7Completed = false, isZebra7Completed = false, isLion7Completed = false;
  bool isElephant8Completed = false, isFlamingo8Completed = false, isZebra8Completed = false, isLion8Completed = false;

  void Awake() override;
  void Start() override;

  void LoadData();
  void LoadUnit1Data() { LoadUnitData(1); }
  void LoadUnit2Data() { LoadUnitData(2); }
  void LoadUnit3Data() { LoadUnitData(3); }
  void LoadUnit4Data() { LoadUnitData(4); }
  void LoadUnit5Data() { LoadUnitData(5); }
  void LoadUnit6Data() { LoadUnitData(6); }
  void LoadUnit7Data() { LoadUnitData(7); }
  void LoadUnit8Data() { LoadUnitData(8); }
  void SetGameData(std::string code);

  // Unit by unit, the store keys of its four games' marks, in game order.
  static std::vector<std::vector<std::string>> ProgressKeysByUnit();

  // Lookups by number for the hub and the markers; false outside 1..kUnits and for other names.
  bool IsUnitCompleted(int unit) const;
  bool IsCharacterCompleted(int unit, const std::string& character) const;

 private:
  void LoadUnitData(int unit);
  void ApplyUnitRule(int unit);
  bool& UnitFlag(int unit);
  bool& CharacterMark(int unit, int character);
  const bool& CharacterMark(int unit, int character) const;
};

}  // namespace tovik
