#include "platform/pictures/drawn_copies.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#if TOVIK_LIBYUV
#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#endif

#include "platform/core/threads.h"
#include "platform/pictures/draw_context.h"
#include "platform/pictures/sprite.h"

namespace tovik {

namespace {

// Never 0, and never used twice: a new texture may get a freed one's address, never its serial.
std::atomic<uintptr_t> nextSerial{1};

constexpr unsigned kMaxWorkers = 4;
// A picture read for its copy of more bytes than this is read while no other such is.
constexpr long kLargeSource = 2L << 20;
// Below this many new pixels in a frame, starting threads costs more than it saves.
constexpr long kPixelsPerWorker = 256 * 256;

uintptr_t SerialOf(SDL_Texture* texture) { return reinterpret_cast<uintptr_t>(SDL_GetTextureUserData(texture)); }

// The picture a command draws: its pixels (a sprite's own, or its texture's if it has one), their
// serial and size; no serial if there is nothing a copy can be made from.
struct Source {
  uintptr_t serial = 0;
  int w = 0, h = 0;
  SDL_Surface* pixels = nullptr;    // a sprite's decoded pixels
  SDL_Texture* texture = nullptr;   // or a readable texture
  const Sprite* pending = nullptr;  // or a sprite whose pixels are read as its copy is made
  bool opaque = false;
};

Source SourceOf(const DrawCommand& c, SDL_Renderer* renderer) {
  Source s;
  SDL_Texture* texture = c.texture;
  if (!texture && c.sprite) {
    const Sprite& sp = *c.sprite;
    if (sp.HoldsPixels()) return {sp.Serial(), sp.PixelWidth(), sp.PixelHeight(), sp.Pixels(), nullptr, nullptr, sp.Opaque()};
    // Nothing is decoded unless a copy is made.
    if (sp.PixelsPending()) return {sp.Serial(), sp.PixelWidth(), sp.PixelHeight(), nullptr, nullptr, &sp, false};
    // Its texture took the pixels; none if it could not be decoded.
    texture = sp.Texture(renderer);
  }
  if (!texture || !(s.serial = SerialOf(texture))) return {};
  s.texture = texture;
  s.opaque = c.sprite ? c.sprite->Opaque() : c.opaque;
  SDL_QueryTexture(texture, nullptr, nullptr, &s.w, &s.h);
  return s;
}

uint32_t TintOf(const DrawCommand& c) {
  return (uint32_t(c.r) << 24) | (uint32_t(c.g) << 16) | (uint32_t(c.b) << 8) | c.a;
}

// Each job has surfaces of its own: SDL counts locks in the surface, and workers sharing one
// would race on the count.
struct Job {
  SDL_Surface* from = nullptr;  // over the picture's own pixels
  SDL_Surface* to = nullptr;    // over the copy's locked pixels
  uint32_t tint = 0xffffffff;
  const Sprite* owner = nullptr;  // the sprite whose pixels `from` shows
  bool pending = false;           // its pixels are read first, here
  bool release = false;           // and let go once the copy is made
  bool opaque = false;            // of the copy
  bool ok = false;
  std::tuple<uintptr_t, int, int, uint32_t> key;
};

// Channel times tint over 255, truncated, as SDL's tinting blend does before it blends; rows
// [y0, y1) only, so one large picture is shared out.
void MultiplyTint(SDL_Surface* s, uint32_t tint, int y0, int y1) {
  const SDL_PixelFormat* f = s->format;
  const uint32_t mod[4] = {tint >> 24, (tint >> 16) & 255, (tint >> 8) & 255, tint & 255};
  const int shift[4] = {f->Rshift, f->Gshift, f->Bshift, f->Ashift};
  // One table per channel, holding the product already in place.
  uint32_t table[4][256];
  for (int i = 0; i < 4; ++i)
    for (uint32_t v = 0; v < 256; ++v) table[i][v] = (v * mod[i] / 255) << shift[i];
  // A fade, the usual tint, changes the opacity alone.
  const bool opacityOnly = mod[0] == 255 && mod[1] == 255 && mod[2] == 255;
  const uint32_t colours = ~(uint32_t{255} << shift[3]);
  for (int y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    if (opacityOnly) {
      for (int x = 0; x < s->w; ++x) row[x] = (row[x] & colours) | table[3][(row[x] >> shift[3]) & 255];
      continue;
    }
    for (int x = 0; x < s->w; ++x) {
      const uint32_t p = row[x];
      row[x] = table[0][(p >> shift[0]) & 255] | table[1][(p >> shift[1]) & 255] | table[2][(p >> shift[2]) & 255] |
               table[3][(p >> shift[3]) & 255];
    }
  }
}

bool Scale(SDL_Surface* from, SDL_Surface* to) {
  if (from->w == to->w && from->h == to->h) {
    for (int y = 0; y < to->h; ++y)
      std::memcpy(static_cast<Uint8*>(to->pixels) + y * to->pitch, static_cast<const Uint8*>(from->pixels) + y * from->pitch,
                  static_cast<size_t>(to->w) * 4);
    return true;
  }
  // The filter SDL's software renderer scales with, so the copy is the picture SDL would draw.
  return SDL_SoftStretchLinear(from, nullptr, to, nullptr) == 0;
}

// Reads the picture if it waits for this, scales it into the copy, and lets it go if it may.
void MakeCopy(Job& job) {
  if (job.pending) {
    SDL_Surface* p = job.owner->Pixels();
    if (!p) {
      // It could not be read (that is logged once): it draws nothing, as it would by itself.
      for (int y = 0; y < job.to->h; ++y) std::memset(static_cast<Uint8*>(job.to->pixels) + y * job.to->pitch, 0, static_cast<size_t>(job.to->w) * 4);
      job.tint = 0xffffffff;
      job.ok = true;
      return;
    }
    job.opaque = job.owner->Opaque() && (job.tint & 255) == 255;
    if (p->format->format == job.to->format->format)
      job.from = SDL_CreateRGBSurfaceWithFormatFrom(p->pixels, p->w, p->h, 32, p->pitch, p->format->format);
    if (!job.from) return;
  }
  job.ok = Scale(job.from, job.to);
  if (job.release && job.ok) {
    SDL_FreeSurface(job.from);
    job.from = nullptr;
    job.owner->ReleasePixels();
  }
}

// Runs task(i) for i in [0, count) on up to `workers` threads, this one included.
template <class Task>
void ShareOut(size_t count, unsigned workers, const Task& task) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < count; i = next++) task(i);
  };
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < workers && i < count; ++i) threads.emplace_back(work);
  work();
  for (auto& t : threads) t.join();
}

void RunAll(std::vector<Job>& jobs) {
  if (jobs.empty()) return;
  long pixels = 0;
  for (const Job& j : jobs)
    pixels += static_cast<long>(j.to->w) * j.to->h + (j.pending ? static_cast<long>(j.owner->PixelWidth()) * j.owner->PixelHeight() : 0);
  const unsigned workers = static_cast<unsigned>(std::min<long>(
      {kMaxWorkers, static_cast<long>(Cores()), std::max(1L, pixels / kPixelsPerWorker)}));
  // Largest first, so one big picture does not start last.
  std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.to->w * a.to->h > b.to->w * b.to->h; });
  // Two large pictures are never read at once: their copies already stand beside them.
  std::mutex mutex;
  std::condition_variable done;
  std::vector<bool> taken(jobs.size(), false);
  bool largeBusy = false;
  auto large = [](const Job& j) { return j.pending && static_cast<long>(j.owner->PixelWidth()) * j.owner->PixelHeight() * 4 > kLargeSource; };
  auto work = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      size_t pick = jobs.size();
      bool left = false;
      for (size_t i = 0; i < jobs.size() && pick == jobs.size(); ++i) {
        if (taken[i]) continue;
        left = true;
        if (!large(jobs[i]) || !largeBusy) pick = i;
      }
      if (!left) return;
      if (pick == jobs.size()) {
        done.wait(lock);
        continue;
      }
      taken[pick] = true;
      const bool isLarge = large(jobs[pick]);
      largeBusy = largeBusy || isLarge;
      lock.unlock();
      MakeCopy(jobs[pick]);
      lock.lock();
      if (isLarge) {
        largeBusy = false;
        done.notify_all();
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < workers && i < jobs.size(); ++i) threads.emplace_back(work);
  work();
  for (auto& t : threads) t.join();
  struct Band {
    Job* job;
    int y0, y1;
  };
  std::vector<Band> bands;
  for (Job& j : jobs) {
    if (!j.ok || j.tint == 0xffffffff) continue;
    const int rows = std::max(1, static_cast<int>(kPixelsPerWorker / 4 / std::max(1, j.to->w)));
    for (int y = 0; y < j.to->h; y += rows) bands.push_back({&j, y, std::min(j.to->h, y + rows)});
  }
  ShareOut(bands.size(), workers, [&](size_t i) { MultiplyTint(bands[i].job->to, bands[i].job->tint, bands[i].y0, bands[i].y1); });
}

// The pixels of a locked streaming texture.
struct Locked {
  SDL_Texture* texture;
  void* pixels;
  int pitch;
};

// A surface over the pixels of a picture or a locked texture; the pixels stay where they are.
SDL_Surface* Over(void* pixels, int pitch, SDL_Texture* texture) {
  Uint32 format = 0;
  int w = 0, h = 0;
  if (SDL_QueryTexture(texture, &format, nullptr, &w, &h) != 0) return nullptr;
  return SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, pitch, format);
}

// Pixels of a streaming texture, locked until Unlock; null pixels if it cannot be locked.
Locked Lock(SDL_Texture* texture, std::vector<Locked>& locked) {
  for (const Locked& l : locked)
    if (l.texture == texture) return l;
  Locked l{texture, nullptr, 0};
  if (SDL_LockTexture(texture, nullptr, &l.pixels, &l.pitch) != 0) return {texture, nullptr, 0};
  locked.push_back(l);
  return l;
}

}  // namespace

bool SoftwareRenderer(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

uintptr_t NewPictureSerial() { return nextSerial++; }

SDL_Texture* MakeTexture(SDL_Renderer* renderer, SDL_Surface* pixels, uintptr_t serial) {
  const Uint32 format = pixels->format->format;
  if (!SoftwareRenderer(renderer) || SDL_BYTESPERPIXEL(format) != 4 || !SDL_ISPIXELFORMAT_ALPHA(format))
    return SDL_CreateTextureFromSurface(renderer, pixels);
  // Streaming: the software renderer hands out its own pixels when one is locked, so copies can
  // be made from them without keeping a second copy of the picture.
  SDL_Texture* t = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, pixels->w, pixels->h);
  if (!t) return nullptr;
  if (SDL_UpdateTexture(t, nullptr, pixels->pixels, pixels->pitch) != 0) {
    SDL_DestroyTexture(t);
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureUserData(t, reinterpret_cast<void*>(serial ? serial : NewPictureSerial()));
  return t;
}

DrawnCopies::DrawnCopies() {
  // SDL finds the processor's features on first use; done here, not on a worker.
  SDL_HasSSE2();
}

DrawnCopies::~DrawnCopies() {
  for (auto& [_, copy] : copies_) SDL_DestroyTexture(copy.texture);
}

namespace {
// How a texture's 32-bit pixels stand to an output's: the same colours in the same bytes, alpha
// (or nothing) last; red and blue swapped; or neither.
enum class Bytes { Same,
                   Swapped,
                   Other };
Bytes BytesOf(Uint32 texture, Uint32 out) {
  const bool argbOut = out == SDL_PIXELFORMAT_ARGB8888 || out == SDL_PIXELFORMAT_RGB888;
  const bool abgrOut = out == SDL_PIXELFORMAT_ABGR8888 || out == SDL_PIXELFORMAT_BGR888;
  if (texture == SDL_PIXELFORMAT_ARGB8888) return argbOut ? Bytes::Same : abgrOut ? Bytes::Swapped
                                                                                  : Bytes::Other;
  if (texture == SDL_PIXELFORMAT_ABGR8888) return abgrOut ? Bytes::Same : argbOut ? Bytes::Swapped
                                                                                  : Bytes::Other;
  return Bytes::Other;
}
}  // namespace

bool DrawInto(SDL_Surface* out, SDL_Texture* texture, const SDL_Rect& dst, const SDL_Rect& clip, bool blend) {
#if TOVIK_LIBYUV
  Uint32 format = 0;
  int access = 0, w = 0, h = 0;
  if (!out || !texture || SDL_QueryTexture(texture, &format, &access, &w, &h) != 0 ||
      access != SDL_TEXTUREACCESS_STREAMING || w != dst.w || h != dst.h) {
    return false;
  }
  const Bytes bytes = BytesOf(format, out->format->format);
  if (bytes == Bytes::Other) return false;
  const SDL_Rect bounds{0, 0, out->w, out->h};
  SDL_Rect inside;
  if (!SDL_IntersectRect(&dst, &clip, &inside) || !SDL_IntersectRect(&inside, &bounds, &inside)) return true;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
  thread_local std::vector<Uint8> row;
  row.resize(static_cast<size_t>(inside.w) * 4);
  for (int y = inside.y; y < inside.y + inside.h; ++y) {
    const auto* from = static_cast<const Uint8*>(pixels) + (y - dst.y) * pitch + (inside.x - dst.x) * 4;
    auto* to = static_cast<Uint8*>(out->pixels) + y * out->pitch + inside.x * 4;
    if (!blend) {
      if (bytes == Bytes::Same) std::memcpy(to, from, row.size());
      else
        libyuv::ABGRToARGB(from, 0, to, 0, inside.w, 1);
      continue;
    }
    if (bytes == Bytes::Swapped) {
      libyuv::ABGRToARGB(from, 0, row.data(), 0, inside.w, 1);
      from = row.data();
    }
    // The blend takes colours already multiplied by their alpha; the picture keeps them plain.
    libyuv::ARGBAttenuate(from, 0, row.data(), 0, inside.w, 1);
    libyuv::ARGBBlend(row.data(), 0, to, 0, to, 0, inside.w, 1);
  }
  SDL_UnlockTexture(texture);
  return true;
#else
  (void)out, (void)texture, (void)dst, (void)clip, (void)blend;
  return false;
#endif
}

bool DrawnAsCopy(const DrawCommand& c, int w, int h) {
  // A flipped copy goes through SDL's rotating path, which scales on its own.
  if ((!c.texture && !c.sprite) || c.flip != SDL_FLIP_NONE) return false;
  // The size SDL's software renderer draws it at: it truncates the rectangle.
  const int dw = static_cast<int>(c.dst.w), dh = static_cast<int>(c.dst.h);
  const bool tinted = c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255;
  // Drawn larger than it is too: SDL's software renderer would otherwise make a blended picture's
  // scaled pixels anew in a buffer of the drawn size on every frame, which on a dense screen costs
  // more than the rest of the frame.
  return dw > 0 && dh > 0 && (dw != w || dh != h || tinted);
}

void DrawnCopies::Substitute(SDL_Renderer* renderer, const std::vector<DrawCommand>& commands,
                             std::vector<DrawCommand>& out) {
  out = commands;
  for (auto& [_, copy] : copies_) copy.used = false;
  std::vector<Job> jobs;
  std::vector<Locked> locked;
  std::vector<Key> made;
  std::vector<std::pair<DrawCommand*, Key>> substituted;
  std::map<const Sprite*, int> drawnAsItself, copiesMade;
  for (DrawCommand& c : out) {
    if (!c.texture && !c.sprite) continue;
    const bool bySprite = !c.texture;
    if (bySprite && !DrawnAsCopy(c, c.sprite->PixelWidth(), c.sprite->PixelHeight())) {
      ++drawnAsItself[c.sprite];
      continue;
    }
    const Source source = SourceOf(c, renderer);
    if (!source.serial || !DrawnAsCopy(c, source.w, source.h)) {
      if (bySprite) ++drawnAsItself[c.sprite];
      continue;
    }
    const int w = static_cast<int>(c.dst.w), h = static_cast<int>(c.dst.h);
    const uint32_t tint = TintOf(c);
    const Key key{source.serial, w, h, tint};
    auto [it, fresh] = copies_.try_emplace(key);
    if (fresh) {
      Job job;
      job.key = key;
      job.tint = tint;
      job.opaque = source.opaque && (tint & 255) == 255;
      Uint32 format = 0;
      if (source.pending) {
        job.owner = source.pending;
        job.pending = true;
        format = SDL_PIXELFORMAT_RGBA32;  // what pictures decode to
      } else if (source.pixels) {
        job.owner = c.sprite;
        job.from = SDL_CreateRGBSurfaceWithFormatFrom(source.pixels->pixels, source.w, source.h, 32,
                                                      source.pixels->pitch, source.pixels->format->format);
      } else if (const Locked l = Lock(source.texture, locked); l.pixels) {
        job.from = Over(l.pixels, l.pitch, source.texture);
      }
      if (job.from) format = job.from->format->format;
      SDL_Texture* copy = format ? SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, w, h) : nullptr;
      if (const Locked l = copy ? Lock(copy, locked) : Locked{}; l.pixels) job.to = Over(l.pixels, l.pitch, copy);
      if (!job.to) {
        if (copy) SDL_DestroyTexture(copy);  // destroying a texture unlocks it
        std::erase_if(locked, [&](const Locked& l) { return l.texture == copy; });
        SDL_FreeSurface(job.from);
        copies_.erase(it);
        if (bySprite) ++drawnAsItself[c.sprite];
        continue;
      }
      it->second.texture = copy;
      if (job.owner) ++copiesMade[job.owner];
      jobs.push_back(job);
      made.push_back(key);
    }
    it->second.used = true;
    substituted.emplace_back(&c, key);
    c.texture = it->second.texture;
    c.dst.w = static_cast<float>(w);
    c.dst.h = static_cast<float>(h);
    c.r = c.g = c.b = c.a = 255;
  }
  // A picture drawn only through the one copy this frame makes needs its own pixels no more.
  for (Job& j : jobs)
    j.release = j.owner && copiesMade[j.owner] == 1 && !drawnAsItself.contains(j.owner);
  RunAll(jobs);
  for (const Job& j : jobs) {
    SDL_FreeSurface(j.from);
    SDL_FreeSurface(j.to);
  }
  for (const Locked& l : locked) SDL_UnlockTexture(l.texture);
  if (std::any_of(jobs.begin(), jobs.end(), [](const Job& j) { return !j.ok; })) {
    // Rare (SDL refused to scale): this frame is drawn as SDL would, from the pictures themselves.
    for (const Key& key : made) copies_[key].used = false;
    out = commands;
  } else {
    for (const Job& j : jobs) copies_[j.key].opaque = j.opaque;
    for (auto& [c, key] : substituted) c->opaque = copies_[key].opaque;
  }
  DropUnused();
}

void DrawnCopies::DropUnused() {
  for (auto it = copies_.begin(); it != copies_.end();) {
    if (it->second.used) {
      ++it;
    } else {
      SDL_DestroyTexture(it->second.texture);
      it = copies_.erase(it);
    }
  }
}

}  // namespace tovik
