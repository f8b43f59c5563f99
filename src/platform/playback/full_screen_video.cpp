#include "platform/playback/full_screen_video.h"

#include "platform/log/log.h"
#include "platform/playback/video_player.h"
#include "platform/playback/video_surface.h"
#include "platform/scene/scene_object.h"

namespace tovik::full_screen_video {
namespace {

void ShowSurface(VideoPlayer& player, bool shown) {
  if (VideoSurface* surface = player.Object()->Get<VideoSurface>()) {
    surface->SetEnabled(shown);
    surface->raycastTarget = shown;
  }
}

}  // namespace

void Show(VideoPlayer& player) {
  player.SetEnabled(true);
  ShowSurface(player, true);
}

Routine PrepareThenPlay(Ref<VideoPlayer> player, PrepareLog log) {
  if (!player) co_return;
  player->Prepare();
  while (player && !player->IsPrepared()) {
    if (log == PrepareLog::EachFrame) Log("Preparing Video");
    co_await NextFrame{};
  }
  if (!player || !player->Enabled()) co_return;
  if (log == PrepareLog::EachFrame) Log("Done Preparing Video");
  player->Play();
}

void StopAndHide(VideoPlayer& player) {
  player.Stop();
  player.SetEnabled(false);
  player.ClearOutputImage();
  ShowSurface(player, false);
}

}  // namespace tovik::full_screen_video
