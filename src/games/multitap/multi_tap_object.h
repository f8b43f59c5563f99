#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class MultiTapGameController;
class Sprite;
template <class T>
class TypeBuilder;

// One picture of the multiple-tap game's row: it shows a random picture of the scene's folder
// and judges a tap against the prompt.
class MultiTapObject : public Component {
 public:
  static void Describe(TypeBuilder<MultiTapObject>& t);

  // Every scene's folder, by the unit being played; testing mode uses one fixed folder.
  static std::string PictureFolder(int unit, bool testing);

  Ref<MultiTapGameController> script;
  bool isCorrect = false;
  bool isTesting = false;
  std::string name;
  std::vector<std::shared_ptr<const Sprite>> sprites;
  int previousone = 0;

  void Start() override;
  bool HandlesPointer() const override { return true; }
  void OnPointerDown(const PointerEvent&) override { SelectObject(); }

  void ChangeSprite();
  void SelectObject();
  void ScaleOut();

  static constexpr float kGrow = 1.1f;
  static constexpr float kGrowSeconds = 0.5f;

 private:
  bool toldTooFew_ = false;
};

}  // namespace tovik
