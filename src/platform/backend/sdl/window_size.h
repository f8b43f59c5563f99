#pragma once

namespace tovik {

struct WindowSize {
  int w = 0, h = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The first window's size on a screen whose usable area (panels and docks left out) is
// `usableW` x `usableH`: in the scenes' 16:9, about four fifths of that area across or down, and
// no smaller than 1280x720 unless the area itself is.
WindowSize DefaultWindowSize(int usableW, int usableH);

}  // namespace tovik
