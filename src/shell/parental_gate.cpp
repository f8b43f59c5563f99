#include "shell/parental_gate.h"

#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/pictures/sprite.h"
#include "platform/random/random.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "shell/parent_texts.h"

namespace tovik {

void ParentalGate::Describe(TypeBuilder<ParentalGate>& t) {
  t.Field("closeAfterWrong", &ParentalGate::closeAfterWrong)
      .Field("Question", &ParentalGate::Question)
      .Field("Dots", &ParentalGate::Dots)
      .Field("DotOff", &ParentalGate::DotOff)
      .Field("DotOn", &ParentalGate::DotOn)
      .Field("onPassed", &ParentalGate::onPassed)
      .Property("asked", &ParentalGate::Asked)
      .Property("entered", &ParentalGate::Entered)
      .Op("Choose", &ParentalGate::Choose)
      .Op("Cancel", &ParentalGate::Cancel);
}
TOVIK_COMPONENT(ParentalGate);

void ParentalGate::OnEnable() {
  wrong_ = 0;
  Ask();
}

void ParentalGate::Update() {
  if (rt().GetInput().BackPressedThisFrame()) Cancel();
}

void ParentalGate::Ask() {
  Random& random = rt().GetRandom();
  asked_.clear();
  // Each unlike the one before it: "seven, seven" reads like a mistake. The first of all nine
  // keys, each later one of the eight left.
  while (asked_.size() < kNumbers) {
    int n = random.Range(1, asked_.empty() ? 10 : 9);
    if (!asked_.empty() && n >= asked_.back()) ++n;
    asked_.push_back(n);
  }
  entered_ = 0;
  if (SceneObject* q = Question.Get()) {
    if (Text* text = q->Get<Text>()) text->SetText(parent_texts::GateQuestion(asked_));
  } else {
    Log("ParentalGate on " + Object()->Path() + " has no question: it cannot be passed");
  }
  ShowDots();
}

void ParentalGate::Choose(int number) {
  if (!Object()->ActiveInHierarchy() || asked_.empty()) return;
  if (number != asked_[static_cast<size_t>(entered_)]) {
    entered_ = 0;
    if (++wrong_ >= closeAfterWrong) return Cancel();
    return Ask();
  }
  if (++entered_ < static_cast<int>(asked_.size())) return ShowDots();
  Object()->SetActive(false);
  const auto bindings = onPassed;
  for (const auto& b : bindings) b.Run();
}

std::string ParentalGate::Asked() const {
  std::string out;
  for (int n : asked_) out += (out.empty() ? "" : " ") + std::to_string(n);
  return out;
}

void ParentalGate::Cancel() { Object()->SetActive(false); }

void ParentalGate::ShowDots() {
  for (size_t i = 0; i < Dots.size(); ++i)
    if (SceneObject* d = Dots[i].Get())
      if (Image* image = d->Get<Image>()) image->sprite = static_cast<int>(i) < entered_ ? DotOn : DotOff;
}

}  // namespace tovik
