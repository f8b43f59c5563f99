#include "platform/playback/video_system.h"

#include <algorithm>

#include "platform/audio/audio_system.h"
#include "platform/backend/backend.h"
#include "platform/runtime/runtime.h"
#include "platform/playback/video_player.h"

namespace tovik {

void VideoSystem::Register(VideoPlayer* player) {
  if (player != nullptr && std::none_of(players.begin(), players.end(), [&](auto& p) { return p == player; })) {
    players.emplace_back(player);
  }
}

void VideoSystem::Unregister(VideoPlayer* player) {
  std::erase_if(players, [&](const Ref<VideoPlayer>& p) { return !p || p == player; });
}

void VideoSystem::Frame(Runtime& rt) {
  std::erase_if(players, [](const Ref<VideoPlayer>& p) { return !p; });
  // Handlers may create or destroy players; this frame serves the ones there now.
  const std::vector<Ref<VideoPlayer>> now = players;
  AudioSystem& audio = rt.GetAudio();
  const int due = audio.FramesDue(rt.Time());
  for (auto& p : now)
    if (p) p->BeforeMix(due);
  audio.AdvanceTo(rt.Time());
  SDL_Renderer* renderer = rt.GetBackend().Renderer();
  for (auto& p : now)
    if (p) p->Advance(rt.DeltaTime(), audio.LeadFrames(due), renderer);
  for (auto& p : now)
    if (p) p->RunEndHandlersIfEnded();
}

}  // namespace tovik
