#include "platform/pictures/sprite.h"

#include <SDL.h>

#include <algorithm>
#include <thread>

#include "platform/core/threads.h"
#include "platform/log/log.h"
#include "platform/pictures/drawn_copies.h"

namespace tovik {

namespace fs = std::filesystem;

namespace {
// Whether every pixel is opaque; the opacity of each kept in `keep` unless it is.
bool ScanAlpha(const SDL_Surface* s, std::vector<unsigned char>* keep) {
  if (!s) return false;
  if (keep) keep->resize(static_cast<size_t>(s->w) * s->h);
  const int shift = s->format->Ashift;
  uint32_t all = 255;
  for (int y = 0; y < s->h; ++y) {
    // Whole pixels and a plain loop, which the compiler turns into vector code.
    const auto* __restrict row = reinterpret_cast<const uint32_t*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    if (keep) {
      unsigned char* __restrict out = keep->data() + static_cast<size_t>(y) * s->w;
      for (int x = 0; x < s->w; ++x) {
        const uint32_t a = (row[x] >> shift) & 255;
        out[x] = static_cast<unsigned char>(a);
        all &= a;
      }
    } else {
      for (int x = 0; x < s->w; ++x) all &= (row[x] >> shift) & 255;
    }
  }
  // A wholly opaque picture, a background, keeps none.
  if (all == 255 && keep) std::vector<unsigned char>().swap(*keep);
  return all == 255;
}
}  // namespace

Sprite::Sprite(std::string name, SDL_Surface* rgba) : name_(std::move(name)), surface_(rgba), serial_(NewPictureSerial()) {
  width_ = rgba ? rgba->w : 0;
  height_ = rgba ? rgba->h : 0;
  // Kept now: its pixels may go into a texture, and it has no file to read them again from.
  opaque_ = ScanAlpha(rgba, &alpha_);
  alphaRead_ = true;
}

Sprite::Sprite(std::string name, fs::path file, int width, int height, Decoder decoder, bool declaredOpaque, int density)
    : name_(std::move(name)), declaredOpaque_(declaredOpaque), width_(width), height_(height), density_(std::max(1, density)), file_(std::move(file)), decoder_(decoder), serial_(NewPictureSerial()) {
  decoded_.store(false, std::memory_order_relaxed);
}

Sprite::Sprite(std::string name, fs::path file, SDL_Surface* rgba, Decoder decoder, int density)
    : name_(std::move(name)), surface_(rgba), width_(rgba ? rgba->w : 0), height_(rgba ? rgba->h : 0), density_(std::max(1, density)), file_(std::move(file)), decoder_(decoder), serial_(NewPictureSerial()) {
  opaque_ = ScanAlpha(rgba, nullptr);
}

void Sprite::KeepAlpha() const {
  std::lock_guard lock(decoding_);
  if (alphaRead_) return;
  alphaRead_ = true;
  if (surface_) {
    ScanAlpha(surface_, &alpha_);
    return;
  }
  if (SDL_Surface* again = ReadFile()) {
    ScanAlpha(again, &alpha_);
    SDL_FreeSurface(again);
  }
}

SDL_Surface* Sprite::ReadFile() const {
  if (!decoder_) return nullptr;
  std::string problem;
  SDL_Surface* rgba = decoder_(file_, problem);
  if (rgba && (rgba->w != width_ || rgba->h != height_)) {
    // Scenes were laid out with the header's size: a picture of another size is damaged.
    problem = "Picture could not be read: " + file_.string() + ": its size differs from its header";
    SDL_FreeSurface(rgba);
    rgba = nullptr;
  }
  if (!rgba) LogOnce(file_.string(), problem);
  return rgba;
}

void Sprite::Decode() const {
  if (Decoded()) return;
  std::lock_guard lock(decoding_);
  if (Decoded()) return;
  SDL_Surface* rgba = ReadFile();
  surface_ = rgba;
  opaque_ = ScanAlpha(rgba, nullptr);
  decoded_.store(true, std::memory_order_release);
}

void Sprite::DecodeAll(std::vector<const Sprite*> sprites) {
  std::erase_if(sprites, [](const Sprite* s) { return !s || s->Decoded(); });
  std::sort(sprites.begin(), sprites.end());
  sprites.erase(std::unique(sprites.begin(), sprites.end()), sprites.end());
  // Largest first, so one big picture does not start last.
  std::sort(sprites.begin(), sprites.end(), [](const Sprite* a, const Sprite* b) {
    return static_cast<long>(a->width_) * a->height_ > static_cast<long>(b->width_) * b->height_;
  });
  constexpr unsigned kMaxWorkers = 4;
  const unsigned workers = static_cast<unsigned>(
      std::min<size_t>({sprites.size(), kMaxWorkers, Cores()}));
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < sprites.size(); i = next++) sprites[i]->Decode();
  };
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work);
  work();
  for (auto& t : threads) t.join();
}

Sprite::~Sprite() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (surface_) SDL_FreeSurface(surface_);
}

bool Sprite::Opaque() const {
  Decode();
  return opaque_;
}

SDL_Surface* Sprite::Pixels() const {
  Decode();
  if (released_.load(std::memory_order_acquire)) Restore();
  return surface_;
}

const Sprite::Outline* Sprite::TracedOutline(int alphaThreshold) const {
  const auto it = outlines_.find(alphaThreshold);
  return it == outlines_.end() ? nullptr : &it->second;
}

void Sprite::KeepTracedOutline(int alphaThreshold, Outline outline) const {
  outlines_.insert_or_assign(alphaThreshold, std::move(outline));
}

bool Sprite::HoldsPixels() const { return Decoded() && !released_.load(std::memory_order_acquire) && surface_; }

bool Sprite::ReleasePixels() const {
  if (!Decoded()) return false;
  std::lock_guard lock(decoding_);
  if (readAgain_ >= 2 || released_.load(std::memory_order_relaxed) || !surface_ || !decoder_ || file_.empty() || texture_) return false;
  SDL_FreeSurface(surface_);
  surface_ = nullptr;
  released_.store(true, std::memory_order_release);
  return true;
}

void Sprite::Restore() const {
  std::lock_guard lock(decoding_);
  if (!released_.load(std::memory_order_relaxed)) return;
  // Changed or gone since: it draws nothing, as a picture that could not be decoded at first.
  surface_ = ReadFile();
  ++readAgain_;
  released_.store(false, std::memory_order_release);
}

int Sprite::AlphaAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  Decode();
  if (opaque_) return 255;
  if (!alphaRead_) KeepAlpha();
  // A picture that could not be decoded has no pixel at all.
  if (alpha_.empty()) return 0;
  int most = 0;
  for (int py = y * density_; py < std::min(height_, (y + 1) * density_); ++py)
    for (int px = x * density_; px < std::min(width_, (x + 1) * density_); ++px)
      most = std::max<int>(most, alpha_[static_cast<size_t>(py) * width_ + px]);
  return most;
}

SDL_Texture* Sprite::Texture(SDL_Renderer* renderer) const {
  if (texture_ && textureOwner_ == renderer) return texture_;
  Decode();
  if (released_.load(std::memory_order_acquire)) Restore();
  if (!surface_) return nullptr;  // not decodable, or its pixels went into the texture of another renderer
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = MakeTexture(renderer, surface_, serial_);
  textureOwner_ = renderer;
  if (!texture_) return nullptr;
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
  SDL_FreeSurface(surface_);
  surface_ = nullptr;
  return texture_;
}

}  // namespace tovik
