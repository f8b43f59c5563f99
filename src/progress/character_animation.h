#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/types.h"
#include "platform/scene/component.h"

namespace tovik {

class Material;
template <class T>
class TypeBuilder;

// One of the four characters, drawn by the sprite or image on the same object through a shared
// material whose "_CustomColorMultiplier" tints and fades it. While shown it bobs gently with a
// little squash, so it feels alive. The motion only moves and scales the object around wherever
// it is put (tweens and layout still apply); the colour belongs to the caller alone.
class CharacterAnimation : public Component {
 public:
  static void Describe(TypeBuilder<CharacterAnimation>& t);
  static constexpr const char* kColorProperty = "_CustomColorMultiplier";

  // Given to the sprite or image of this object; when unset, theirs is used.
  std::shared_ptr<Material> material;
  // The height of the bob as a share of the drawn height, and of the squash as a share of size.
  float bounce = 0.03f;
  float squash = 0.025f;
  float period = 1.6f;  // seconds per bob
  float phase = 0;      // seconds, so characters side by side do not move in step
  // On every showing, draw the character being played (progress store), in full colour.
  bool followCurrentCharacter = false;

  Material* GetMaterial() const { return material.get(); }
  // Sets the whole colour multiplier; without a material it writes one line and does nothing.
  void SetColorMultiplier(Color c);
  // White when there is no material or the colour was never set.
  Color ColorMultiplier() const;
  // Draws Picture(name) with the material "<name>Material".
  void ShowCharacter(std::string name);
  // A character's picture: "Characters/Zebra".
  static std::string Picture(std::string_view name);

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // The size the motion moves around: the one last set on the object (by a tween, a layout or a
  // fit), without the squash.
  Vec3 RestScale() const;

  // The offset (share of the drawn height) and scale factors the motion gives at a time.
  struct Pose {
    float lift;
    Vec2 scale;
  };
  Pose PoseAt(double seconds) const;

 private:
  void ShareMaterial();
  void Apply(const Pose& pose);
  void Rest();
  Vec3 Position() const;
  float DrawnHeight(Vec3 restScale) const;

  bool posed_ = false;
  Vec3 restPosition_, restScale_{1, 1, 1};
  Vec3 writtenPosition_, writtenScale_;
};

}  // namespace tovik
