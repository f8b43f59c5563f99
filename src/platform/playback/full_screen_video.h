#pragma once

#include "platform/scene/lifetime.h"
#include "platform/scene/routine.h"

namespace tovik {

class VideoPlayer;

// What every screen that shows a video over the whole screen does the same way (the intro, the
// songs, the flash cards, the hub's reward video): a player with its surface on one object.
namespace full_screen_video {

// The player and its surface are shown, and the surface takes taps, so none reaches the screen
// under the video.
void Show(VideoPlayer& player);

// Whether the preparation is followed in the log, frame by frame ("Preparing Video", then "Done
// Preparing Video" as it starts), as the hub's reward video is.
enum class PrepareLog { Quiet,
                        EachFrame };

// Prepares the player's clip and plays it once prepared, unless the video was closed (its player
// disabled or gone) meanwhile. Started as a routine of the screen, so it stops with the screen.
Routine PrepareThenPlay(Ref<VideoPlayer> player, PrepareLog log = PrepareLog::Quiet);

// The clip stops and its last picture is cleared; the player and the surface are hidden, and the
// surface takes no more taps.
void StopAndHide(VideoPlayer& player);

}  // namespace full_screen_video
}  // namespace tovik
