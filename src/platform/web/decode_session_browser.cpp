// The video sessions of the browser build: the browser's own decoder plays the clip in a video
// element of the page, with its sound, kept on the player's clock; each picture it shows is read
// back and handed on as the YUV frame the rest of the runtime draws. The page's script
// (web/app.js) keeps the elements.
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/log/log.h"
#include "platform/video/decode_session.h"

EM_JS(int, tovik_video_open, (const char* path, int withSound), {
  return Module.tovikPage.videoOpen(UTF8ToString(path), !!withSound);
});
// 0 opening, 1 ready, 2 failed (the reason written to `why`'s buffer is not kept: it is logged).
EM_JS(int, tovik_video_status, (int id), { return Module.tovikPage.videoStatus(id); });
EM_JS(char*, tovik_video_problem, (int id), { return allocateUTF8(Module.tovikPage.videoProblem(id)); });
// Follows `time` (seconds into the clip); writes the picture shown into `rgba` when it is a new
// one of this size and gives its time, else -1. The size is read with tovik_video_size.
EM_JS(double, tovik_video_picture, (int id, double time, std::uint8_t* rgba, int width, int height), {
  return Module.tovikPage.videoPicture(id, time, rgba, width, height);
});
EM_JS(int, tovik_video_size, (int id), { return Module.tovikPage.videoSize(id); });
EM_JS(double, tovik_video_end, (int id), { return Module.tovikPage.videoEnd(id); });
EM_JS(void, tovik_video_close, (int id), { Module.tovikPage.videoClose(id); });
EM_JS(void, tovik_video_volume, (int id, float volume), { Module.tovikPage.videoVolume(id, volume); });

namespace tovik {

namespace {

struct Element {
  int id = 0;
  bool failed = false;
  std::vector<std::uint8_t> rgba;
};
// The page's element of each open session.
std::map<const DecodeSession*, Element> elements;

// An RGBA picture in the planar YUV 4:2:0 a streaming texture takes, with the coefficients SDL
// uses for a picture of that size.
struct Yuv {
  std::vector<std::uint8_t> y, u, v;
};

void Release(void* owner) { delete static_cast<Yuv*>(owner); }

VideoFrame ToFrame(const std::vector<std::uint8_t>& rgba, int w, int h, double time) {
  auto* out = new Yuv;
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  out->y.resize(static_cast<size_t>(w) * h);
  out->u.resize(static_cast<size_t>(cw) * ch);
  out->v.resize(static_cast<size_t>(cw) * ch);
  const bool hd = SDL_GetYUVConversionModeForResolution(w, h) == SDL_YUV_CONVERSION_BT709;
  // Studio range, as video is.
  const float kr = hd ? 0.2126f : 0.299f, kb = hd ? 0.0722f : 0.114f, kg = 1 - kr - kb;
  for (int row = 0; row < h; ++row) {
    const std::uint8_t* p = rgba.data() + static_cast<size_t>(row) * w * 4;
    std::uint8_t* y = out->y.data() + static_cast<size_t>(row) * w;
    for (int x = 0; x < w; ++x, p += 4) y[x] = static_cast<std::uint8_t>(16.5f + 219.f / 255.f * (kr * p[0] + kg * p[1] + kb * p[2]));
  }
  for (int row = 0; row < ch; ++row) {
    for (int x = 0; x < cw; ++x) {
      float r = 0, g = 0, b = 0;
      int n = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const int sx = std::min(w - 1, 2 * x + dx), sy = std::min(h - 1, 2 * row + dy);
          const std::uint8_t* p = rgba.data() + (static_cast<size_t>(sy) * w + sx) * 4;
          r += p[0], g += p[1], b += p[2], ++n;
        }
      r /= n, g /= n, b /= n;
      const float luma = kr * r + kg * g + kb * b;
      out->u[static_cast<size_t>(row) * cw + x] = static_cast<std::uint8_t>(128.5f + 224.f / 255.f * (b - luma) / (2 * (1 - kb)));
      out->v[static_cast<size_t>(row) * cw + x] = static_cast<std::uint8_t>(128.5f + 224.f / 255.f * (r - luma) / (2 * (1 - kr)));
    }
  }
  VideoFrame::Planes planes;
  planes.data[0] = out->y.data();
  planes.data[1] = out->u.data();
  planes.data[2] = out->v.data();
  planes.pitch[0] = w;
  planes.pitch[1] = planes.pitch[2] = cw;
  planes.width = w;
  planes.height = h;
  return VideoFrame(planes, out, &Release, time, 0.0);
}

}  // namespace

DecodeSession::DecodeSession(std::filesystem::path path, std::shared_ptr<AudioStream> sound)
    : path(std::move(path)), sound(std::move(sound)) {
  // The element plays the sound itself: nothing comes through the mixer, and the player follows
  // its own clock, which the element is kept on.
  if (this->sound) this->sound->End();
  elements[this].id = tovik_video_open(this->path.c_str(), this->sound != nullptr);
}

DecodeSession::~DecodeSession() {
  tovik_video_close(elements[this].id);
  elements.erase(this);
}

DecodeSession::Status DecodeSession::GetStatus() const {
  Element& e = elements[this];
  const int status = tovik_video_status(e.id);
  if (status == 2 && !e.failed) {
    e.failed = true;
    char* why = tovik_video_problem(e.id);
    LogOnce(path.string(), "Video " + path.string() + " cannot be played: " + why);
    std::free(why);
  }
  return status == 0 ? Status::Opening : status == 1 ? Status::Ready
                                                     : Status::Failed;
}

void DecodeSession::SetVolume(float volume) { tovik_video_volume(elements[this].id, volume); }

// A page cannot wait: a fixed-step run is not made in the browser.
void DecodeSession::WaitUntilOpened() {}
void DecodeSession::WaitForSound(int /*frames*/) {}

bool DecodeSession::PicturesDone() const { return tovik_video_end(elements[this].id) >= 0; }

double DecodeSession::PicturesEnd() const { return std::max(0.0, tovik_video_end(elements[this].id)); }

VideoFrame DecodeSession::TakeDue(double time, bool /*wait*/) {
  Element& e = elements[this];
  const int size = tovik_video_size(e.id);
  const int w = size >> 16, h = size & 0xffff;
  if (w <= 0 || h <= 0) return {};
  e.rgba.resize(static_cast<size_t>(w) * h * 4);
  const double shown = tovik_video_picture(e.id, time, e.rgba.data(), w, h);
  if (shown < 0) return {};
  return ToFrame(e.rgba, w, h, shown);
}

// What the media plugin would call on its worker: the browser decodes instead.
void DecodeSession::Run() {}
std::size_t DecodeSession::Room() const { return 0; }
bool DecodeSession::PushPicture(VideoFrame) { return false; }
bool DecodeSession::PushSound(const float*, int) { return false; }
void DecodeSession::SetPicturesEnd(double) {}
void DecodeSession::Fail(const std::string&) {}
void DecodeSession::Log(const std::string& line, bool once) {
  if (once) LogOnce(path.string(), line);
  else
    tovik::Log(line);
}

}  // namespace tovik
