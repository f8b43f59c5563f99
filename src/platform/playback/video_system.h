#pragma once

#include <vector>

#include "platform/scene/lifetime.h"

namespace tovik {

class AudioSystem;
class Backend;
struct FrameClock;
class VideoPlayer;

// Drives every video player once a frame, after the app's logic: the sound a step mixes is
// decoded, the mixer is pulled, each player shows the picture now due, then end-of-clip
// handlers run. Fixed-step runs wait for the decode workers, so they are the same every time.
class VideoSystem {
 public:
  explicit VideoSystem(bool deterministic) : deterministic(deterministic) {}

  bool Deterministic() const { return deterministic; }
  void Register(VideoPlayer* player);
  void Unregister(VideoPlayer* player);

  void Frame(AudioSystem& audio, Backend& backend, const FrameClock& clock);

 private:
  bool deterministic;
  std::vector<Ref<VideoPlayer>> players;
};

}  // namespace tovik
