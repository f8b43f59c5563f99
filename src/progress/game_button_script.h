#pragma once

#include <memory>

#include "platform/scene/component.h"

namespace tovik {

class Sprite;
template <class T>
class TypeBuilder;

// A unit button of the hub's list: locked, open or completed, from the progress marks of every
// frame. Button 9 stands for the end reward video. Presses are the hub's; this only shows.
class GameButtonScript : public Component {
 public:
  static void Describe(TypeBuilder<GameButtonScript>& t);

  int unitname = 0;
  std::shared_ptr<const Sprite> EnabledSprite;
  std::shared_ptr<const Sprite> DisabledSprite;
  bool isDisabled = true;
  bool isAllCompleted = false;
  bool isUnitCompleted = false;

  void Start() override;
  void Update() override;

 private:
  void Open();
  void ShowLook();
  bool warned_ = false;
};

}  // namespace tovik
