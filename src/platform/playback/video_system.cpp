#include "platform/playback/video_system.h"

#include <algorithm>

#include "platform/audio/audio_system.h"
#include "platform/backend/backend.h"
#include "platform/scene/services.h"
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

void VideoSystem::Frame(AudioSystem& audio, Backend& backend, const FrameClock& clock) {
  std::erase_if(players, [](const Ref<VideoPlayer>& p) { return !p; });
  // Handlers may create or destroy players; this frame serves the ones there now.
  const std::vector<Ref<VideoPlayer>> now = players;
  const int due = audio.FramesDue(clock.time);
  for (auto& p : now)
    if (p) p->BeforeMix(due);
  audio.AdvanceTo(clock.time);
  SDL_Renderer* renderer = backend.Renderer();
  for (auto& p : now)
    if (p) p->Advance(clock.delta, audio.LeadFrames(due), renderer);
  for (auto& p : now)
    if (p) p->RunEndHandlersIfEnded();
}

}  // namespace tovik
