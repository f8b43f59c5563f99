// Times a windowed start the way a person sees it: starts a command on the X display named by
// DISPLAY and captures its window's pixels from the server over and over, until more than 1 % of
// them differ from what that part of the screen showed before the command started. Prints the
// milliseconds from just before the start to that capture, or "none" when no frame came in time.
// With --until-still MS it goes on watching until the window has not changed for MS, and prints
// three figures: the first frame, the last change before that rest (the screen complete), and the
// longest stretch without a change in the first --moving S seconds after the first frame (how long
// a moving picture stood still).
//
//   first_frame_capture [--timeout S] [--until-still MS [--moving S]] -- COMMAND [ARGS...]
//
// The server draws requests in order, so a capture shows everything a client sent before it: a
// frame the app has handed over but the server has not drawn is not counted yet.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A shared-memory image of one part of the screen, so a capture is one copy inside the server
// and costs it no more than that part.
class Capture {
 public:
  Capture(Display* d, int w, int h) : d_(d), w_(w), h_(h) {
    const int s = DefaultScreen(d);
    image_ = XShmCreateImage(d, DefaultVisual(d, s), DefaultDepth(d, s), ZPixmap, nullptr, &shm_, w_, h_);
    if (!image_) return;
    shm_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * h_, IPC_CREAT | 0600);
    if (shm_.shmid < 0) return;
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    ok_ = XShmAttach(d, &shm_) && image_->bits_per_pixel == 32;
    XSync(d, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
  }
  ~Capture() {
    if (ok_) XShmDetach(d_, &shm_);
    if (shm_.shmaddr) shmdt(shm_.shmaddr);
    if (image_) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  bool Ok() const { return ok_; }
  bool Take(int x, int y) { return XShmGetImage(d_, DefaultRootWindow(d_), image_, x, y, AllPlanes); }
  uint32_t Pixel(int x, int y) const {
    return *reinterpret_cast<const uint32_t*>(image_->data + static_cast<size_t>(y) * image_->bytes_per_line + x * 4) &
           0xffffffu;
  }
  int Width() const { return w_; }
  int Height() const { return h_; }
  size_t Bytes() const { return static_cast<size_t>(image_->bytes_per_line) * h_; }
  bool Differs(const std::vector<char>& other) const {
    return other.size() != Bytes() || std::memcmp(other.data(), image_->data, Bytes()) != 0;
  }
  void CopyTo(std::vector<char>& out) const { out.assign(image_->data, image_->data + Bytes()); }

 private:
  Display* d_;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  int w_ = 0, h_ = 0;
  bool ok_ = false;
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

std::set<Window> TopLevels(Display* d) {
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  std::set<Window> out;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
    out.insert(children, children + n);
    XFree(children);
  }
  return out;
}

// The largest shown window that was not there before the start: the app's own.
bool FindNewWindow(Display* d, const std::set<Window>& before, Rect& out) {
  bool found = false;
  for (Window w : TopLevels(d)) {
    if (before.count(w)) continue;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 16 || a.height < 16) continue;
    if (found && a.width * a.height <= out.w * out.h) continue;
    out = {a.x, a.y, a.width, a.height};
    found = true;
  }
  return found;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // a window may go between two requests

constexpr double kNoCapture = -2;

struct Watch {
  double stillMs = 0;  // 0: stop at the first frame
  double movingS = 2;
};

struct Seen {
  double first = -1, last = -1, longestStill = 0;
  // The screen stood still from the last change until `now` (ms from the start).
  void Still(double now, const Watch& watch) {
    const double end = std::min(now, first + watch.movingS * 1e3);
    longestStill = std::max(longestStill, end - last);
  }
};

// Milliseconds to the first changed capture (-1 when none came, kNoCapture when nothing could
// run), and with a watch the rest of what was seen.
Seen TimeFirstFrame(Display* d, char** command, double timeout, const Watch& watch) {
  const int screen = DefaultScreen(d);
  Capture whole(d, DisplayWidth(d, screen), DisplayHeight(d, screen));
  if (!whole.Ok() || !whole.Take(0, 0)) {
    std::fprintf(stderr, "first_frame_capture: the screen cannot be captured (MIT-SHM, 32-bit pixels)\n");
    return {kNoCapture};
  }
  const int sw = whole.Width(), sh = whole.Height();
  std::vector<uint32_t> before(static_cast<size_t>(sw) * sh);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) before[static_cast<size_t>(y) * sw + x] = whole.Pixel(x, y);
  const std::set<Window> windowsBefore = TopLevels(d);

  const double t0 = NowMs();
  const pid_t child = fork();
  if (child == 0) {
    execvp(command[0], command);
    std::perror("first_frame_capture: exec");
    _exit(127);
  }
  if (child < 0) {
    std::perror("first_frame_capture: fork");
    return {kNoCapture};
  }
  Seen seen;
  std::vector<char> previous;
  Rect win;
  std::unique_ptr<Capture> part;
  while (NowMs() - t0 < timeout * 1e3) {
    if (waitpid(child, nullptr, WNOHANG) == child) break;
    // Requests of ours delay the app's own in the server: ask a few times a millisecond only.
    usleep(300);
    if (!part) {
      if (!FindNewWindow(d, windowsBefore, win)) continue;
      // Only the part of the window on the screen is seen, and compared.
      const int x0 = std::max(0, win.x), y0 = std::max(0, win.y);
      const int x1 = std::min(sw, win.x + win.w), y1 = std::min(sh, win.y + win.h);
      if (x1 <= x0 || y1 <= y0) break;
      win = {x0, y0, x1 - x0, y1 - y0};
      part = std::make_unique<Capture>(d, win.w, win.h);
      if (!part->Ok()) return {kNoCapture};
    }
    if (!part->Take(win.x, win.y)) continue;
    const double at = NowMs();
    if (seen.first >= 0) {
      if (part->Differs(previous)) {
        seen.Still(at - t0, watch);
        seen.last = at - t0;
        part->CopyTo(previous);
      } else if (at - t0 - seen.last >= watch.stillMs) {
        break;
      }
      // Frames come tens of milliseconds apart: a few captures each are enough.
      usleep(3000);
      continue;
    }
    long changed = 0;
    for (int y = 0; y < win.h; ++y)
      for (int x = 0; x < win.w; ++x)
        if (part->Pixel(x, y) != before[static_cast<size_t>(y + win.y) * sw + x + win.x]) ++changed;
    if (changed * 100 > static_cast<long>(win.w) * win.h) {
      seen.first = seen.last = at - t0;
      if (watch.stillMs <= 0) break;
      part->CopyTo(previous);
    }
  }
  if (seen.first >= 0) seen.Still(NowMs() - t0, watch);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  // A screen still changing at the timeout never came to rest.
  if (watch.stillMs > 0 && seen.first >= 0 && NowMs() - t0 >= timeout * 1e3) seen.last = -1;
  return seen;
}

}  // namespace

int main(int argc, char** argv) {
  double timeout = 20;
  Watch watch;
  int i = 1;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) timeout = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--until-still") == 0 && i + 1 < argc)
      watch.stillMs = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--moving") == 0 && i + 1 < argc)
      watch.movingS = std::atof(argv[++i]);
    else if (std::strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    } else {
      std::fprintf(stderr, "usage: first_frame_capture [--timeout S] [--until-still MS [--moving S]] -- COMMAND [ARGS...]\n");
      return 2;
    }
  }
  if (i >= argc) {
    std::fprintf(stderr, "first_frame_capture: no command\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "first_frame_capture: no X display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  const Seen seen = TimeFirstFrame(d, argv + i, timeout, watch);
  XCloseDisplay(d);
  if (seen.first == kNoCapture) return 2;
  if (seen.first < 0) std::printf("none\n");
  else if (watch.stillMs <= 0)
    std::printf("%.1f\n", seen.first);
  else if (seen.last < 0)
    std::printf("%.1f none %.1f\n", seen.first, seen.longestStill);
  else
    std::printf("%.1f %.1f %.1f\n", seen.first, seen.last, seen.longestStill);
  return 0;
}
