#include "progress/game_button_script.h"

#include <cctype>

#include "platform/log/log.h"
#include "platform/pictures/sprite.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/image.h"
#include "progress/data_manager.h"

namespace tovik {

void GameButtonScript::Describe(TypeBuilder<GameButtonScript>& t) {
  t.Field("unitname", &GameButtonScript::unitname)
      .Field("EnabledSprite", &GameButtonScript::EnabledSprite)
      .Field("DisabledSprite", &GameButtonScript::DisabledSprite)
      .Field("isDisabled", &GameButtonScript::isDisabled)
      .Field("isAllCompleted", &GameButtonScript::isAllCompleted)
      .Field("isUnitCompleted", &GameButtonScript::isUnitCompleted);
}
TOVIK_COMPONENT(GameButtonScript);

namespace {
void ShowChild(SceneObject* button, size_t index, bool shown) {
  if (SceneObject* child = button->Child(index)) child->SetActive(shown);
}
}  // namespace

void GameButtonScript::Start() {
  const std::string& name = Object()->Name();
  if (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) unitname = name.back() - '0';
  else
    Log("Unit button " + Object()->Path() + " has no unit digit at the end of its name");
  isDisabled = true;
  const DataManager* dm = DataManager::DM.Get();
  if (unitname == DataManager::kRewardButton && dm && dm->IsUnitCompleted(DataManager::kUnits)) {
    isDisabled = false;
    isAllCompleted = true;
  }
}

void GameButtonScript::Update() {
  Open();
  ShowLook();
}

// Only ever towards open and completed while the scene lives.
void GameButtonScript::Open() {
  const DataManager* dm = DataManager::DM.Get();
  if (!dm) {
    if (!warned_) Log("No DataManager: unit button " + Object()->Name() + " stays as it is");
    warned_ = true;
    return;
  }
  if (unitname == 1) {
    isDisabled = false;
    isUnitCompleted = dm->IsUnitCompleted(1);
  } else if (unitname >= 2 && unitname <= DataManager::kUnits) {
    if (dm->IsUnitCompleted(unitname - 1)) {
      isDisabled = false;
      isUnitCompleted = dm->IsUnitCompleted(unitname);
    }
  } else if (unitname == DataManager::kRewardButton && dm->IsUnitCompleted(DataManager::kUnits)) {
    isDisabled = false;
    isAllCompleted = true;
  }
}

void GameButtonScript::ShowLook() {
  SceneObject* button = Object();
  Image* image = button->Get<Image>();
  if (isDisabled) {
    if (image) {
      image->color = Color::FromBytes(200, 200, 200, 255);
      image->sprite = DisabledSprite;
    }
    ShowChild(button, 0, false);
  } else {
    if (image) {
      image->color = Color::FromBytes(255, 255, 255, 255);
      image->sprite = EnabledSprite;
    }
    if (isAllCompleted && unitname == DataManager::kRewardButton) {
      ShowChild(button, 0, false);
      ShowChild(button, 1, false);
    }
    if (!isAllCompleted && unitname != DataManager::kRewardButton) ShowChild(button, 0, true);
  }
  ShowChild(button, 2, isUnitCompleted);
}

}  // namespace tovik
