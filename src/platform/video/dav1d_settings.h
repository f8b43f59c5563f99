#pragma once

#include <dav1d/dav1d.h>

namespace tovik {

// How the clips' AV1 decoder runs (the app's, and the browser benchmark's copy of it): one
// thread, one picture in flight. A 720p clip decodes many times faster than it plays, and the
// first picture comes out as soon as its data is in.
inline Dav1dSettings ClipDav1dSettings() {
  Dav1dSettings settings;
  dav1d_default_settings(&settings);
  settings.n_threads = 1;
  settings.max_frame_delay = 1;
  settings.logger.callback = nullptr;
  return settings;
}

}  // namespace tovik
