#include "games/frame/game_guide.h"

#include <algorithm>
#include <cmath>

#include "games/frame/game_frame.h"
#include "platform/audio/audio_clip.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/playback/audio_source.h"
#include "platform/random/random.h"
#include "platform/render/camera.h"
#include "platform/resources/resources.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "progress/data_manager.h"
#include "progress/game_manager.h"

namespace tovik {

void GameGuide::Describe(TypeBuilder<GameGuide>& t) {
  t.Field("hintAfter", &GameGuide::hintAfter)
      .Field("Hand", &GameGuide::Hand)
      .Field("Cross", &GameGuide::Cross)
      .Field("praise", &GameGuide::praise)
      .Property("hinting", &GameGuide::Hinting)
      .Op("PlayNext", &GameGuide::PlayNext);
}
TOVIK_COMPONENT(GameGuide);

namespace {
// One showing of the gesture, and how many are shown before the hand goes.
constexpr float kGestureSeconds = 1.6f;
constexpr int kGestures = 2;
constexpr float kCrossSeconds = 0.7f;
// How far a cover is pushed up by the hand, in world units.
constexpr float kLift = 2.2f;

Vec2 ScreenPoint(World& world, const SceneObject& o) {
  if (const RectTransform* r = o.Rect()) {
    const Rect s = r->ScreenRect();
    return {s.x + s.w / 2, s.y + s.h / 2};
  }
  const Camera* camera = Camera::Main(world);
  return camera ? camera->WorldToScreen(o.WorldPosition()) : Vec2{};
}

void SetAlpha(SceneObject* o, float a) {
  if (Image* image = o ? o->Get<Image>() : nullptr) image->color.a = a;
}
}  // namespace

GameFrame* GameGuide::Frame() const { return rt().GetWorld().FindFirst<GameFrame>(); }

AudioSource* GameGuide::Voice() const { return Object()->Get<AudioSource>(); }

void GameGuide::Start() {
  HideHand();
  if (SceneObject* cross = Cross.Get()) cross->SetActive(false);
  AudioSource* voice = Voice();
  if (!voice || !voice->clip) return;
  voice->Play();
  instructionEnds_ = rt().Time() + voice->clip->Duration();
}

float GameGuide::InstructionLeft() const {
  const AudioSource* voice = Voice();
  if (!voice || !voice->IsPlaying()) return 0;
  return static_cast<float>(std::max(0.0, instructionEnds_ - rt().Time()));
}

void GameGuide::Update() {
  const float dt = rt().DeltaTime();
  GameFrame* frame = Frame();
  if (crossShown_ >= 0) {
    crossShown_ += dt;
    SceneObject* cross = Cross.Get();
    SetAlpha(cross, std::max(0.f, 1 - crossShown_ / kCrossSeconds));
    if (cross) cross->SetLocalScale({0.7f + 0.3f * std::min(1.f, crossShown_ * 4), 0.7f + 0.3f * std::min(1.f, crossShown_ * 4), 1});
    if (crossShown_ >= kCrossSeconds) {
      crossShown_ = -1;
      if (cross) cross->SetActive(false);
    }
  }
  if (!frame) return;
  if (frame->won && !praised_) {
    praised_ = true;
    HideHand();
    if (!praise.empty())
      if (AudioSource* voice = Voice()) {
        const int pick = rt().GetRandom().Range(0, static_cast<int>(praise.size()));
        if (auto clip = rt().GetResources().LoadAudioClip(praise[static_cast<size_t>(pick)])) {
          voice->clip = clip;
          voice->Play();
        }
      }
  }
  // A press, a paused game, a win or the instruction still being said: the child is not stuck.
  if (!rt().GetInput().PressedThisFrame().empty() || frame->won || frame->isPaused || InstructionLeft() > 0) {
    idle_ = 0;
    if (hintShown_ >= 0) HideHand();
    return;
  }
  if (hintShown_ >= 0) {
    hintShown_ += dt;
    if (hintShown_ >= kGestureSeconds * kGestures) return HideHand();
    return MoveHand(std::fmod(hintShown_, kGestureSeconds) / kGestureSeconds);
  }
  idle_ += dt;
  if (idle_ >= hintAfter) ShowHint();
}

void GameGuide::ShowHint() {
  idle_ = 0;
  const GameFrame::HintMove move = Frame()->HintNow();
  hintAt_ = move.at;
  hintTo_ = move.to;
  hintLift_ = move.lift;
  if (move.prompt) move.prompt->Play();
  SceneObject* hand = Hand.Get();
  if (!hand || !move.at) return;
  hand->SetActive(true);
  hintShown_ = 0;
  MoveHand(0);
}

void GameGuide::MoveHand(float t) {
  SceneObject* hand = Hand.Get();
  RectTransform* rect = hand ? hand->Rect() : nullptr;
  SceneObject* at = hintAt_.Get();
  if (!rect || !at) return HideHand();
  World& world = rt().GetWorld();
  const Vec2 from = ScreenPoint(world, *at);
  Vec2 to = from;
  if (SceneObject* target = hintTo_.Get()) to = ScreenPoint(world, *target);
  if (hintLift_)
    if (const Camera* camera = Camera::Main(world)) to = camera->WorldToScreen(at->WorldPosition() + Vec3{0, kLift, 0});
  // Press in the first fifth, carry to the end in the middle, let go and rest.
  const float carry = std::clamp((t - 0.2f) / 0.55f, 0.f, 1.f);
  const float eased = carry * carry * (3 - 2 * carry);
  const bool moves = hintTo_.Get() || hintLift_;
  const Vec2 p = moves ? from + (to - from) * eased : from;
  rect->SetScreenPosition(p);
  const float press = moves ? (t < 0.2f || t > 0.8f ? 1 : 0.88f) : (std::fabs(t - 0.5f) < 0.15f ? 0.85f : 1);
  hand->SetLocalScale({press, press, 1});
  SetAlpha(hand, t > 0.9f ? (1 - t) * 10 : 1);
}

void GameGuide::HideHand() {
  hintShown_ = -1;
  if (SceneObject* hand = Hand.Get()) hand->SetActive(false);
}

void GameGuide::ShowWrong() {
  SceneObject* cross = Cross.Get();
  RectTransform* rect = cross ? cross->Rect() : nullptr;
  if (!rect) return;
  cross->SetActive(true);
  rect->SetScreenPosition(rt().GetInput().PointerPosition());
  crossShown_ = 0;
  SetAlpha(cross, 1);
}

void GameGuide::PlayNext() {
  DataManager* dm = DataManager::DM.Get();
  GameManager* gm = GameManager::GM.Get();
  if (!dm || !gm) return Log("The next game needs the DataManager and the GameManager");
  const int unit = std::clamp(dm->currentGameUnit, 1, DataManager::kUnits);
  // The unit's next unfinished character, else the next open unit's first unfinished one.
  for (int u = unit; u <= std::min(DataManager::kUnits, std::max(unit, dm->nextallowedUnit)); ++u)
    for (const char* c : DataManager::kCharacters)
      if (!dm->IsCharacterCompleted(u, c) && (u != unit || c != dm->currentCharacter)) {
        dm->currentGameUnit = u;
        dm->currentCharacter = c;
        dm->currentMat = rt().GetResources().GetMaterial(std::string(c) + "Material");
        return gm->LoadGame(u, c);
      }
  // Everything open is won: the hub shows what is left (the reward, once all are).
  dm->isSubGameBGLastShown = false;
  rt().LoadScene("Games");
}

}  // namespace tovik
