#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/field_traits.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class Sprite;
template <class T>
class TypeBuilder;

// A small panel an adult passes at once and a child who cannot read does not: it asks in
// writing, never aloud, for three numbers out of a keypad of nine ("Tap seven, two, then
// five."), a chance of one in 729 for a child tapping at random. A wrong key asks new numbers; `closeAfterWrong` wrong keys in a row close the gate, so a
// child tapping at random lands back on the settings panel. Holding a key does nothing more than
// tapping it. Passing hides the gate and runs `onPassed`; the cancel buttons and the back key
// close it.
class ParentalGate : public Component {
 public:
  static void Describe(TypeBuilder<ParentalGate>& t);

  static constexpr size_t kNumbers = 3;
  int closeAfterWrong = 3;
  Ref<SceneObject> Question;           // a text
  std::vector<Ref<SceneObject>> Dots;  // one a number asked, lit as each is entered
  std::shared_ptr<const Sprite> DotOff;
  std::shared_ptr<const Sprite> DotOn;
  std::vector<CallBinding> onPassed;

  void OnEnable() override;
  void Update() override;
  // A key of the keypad, 1 to 9.
  void Choose(int number);
  void Cancel();

  // The numbers asked, as "7 2 5".
  std::string Asked() const;
  int Entered() const { return entered_; }

 private:
  void Ask();
  void ShowDots();
  std::vector<int> asked_;
  int entered_ = 0;
  int wrong_ = 0;
};

}  // namespace tovik
