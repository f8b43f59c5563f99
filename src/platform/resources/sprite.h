#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace tovik {

class Resources;
template <class R>
struct ResourceLoader;

// A picture loaded from the content. World sprites are 100 pixels per world unit.
// A picture may be handed out before its pixels are decoded: its size is known from the file's
// header, and whatever first needs its pixels or opacity (on the main thread) waits for them.
class Sprite {
 public:
  static constexpr float kPixelsPerUnit = 100;
  // RGBA pixels with their opacity worked out, or none and why.
  struct Decoded {
    SDL_Surface* rgba = nullptr;
    std::vector<unsigned char> alpha;
    bool opaque = false;
    std::string problem;
  };
  // Safe on any thread; takes ownership of the surface.
  static Decoded Scan(SDL_Surface* rgba);
  class Pending;

  // Takes ownership of an RGBA surface.
  Sprite(std::string name, SDL_Surface* rgba);
  // Pixels still being decoded, of a picture of this size.
  Sprite(std::string name, int width, int height, std::shared_ptr<Pending> pending);
  ~Sprite();
  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;

  const std::string& Name() const { return name_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Opacity 0..255 of a pixel (x right, y down from the top-left corner); 0 outside.
  int AlphaAt(int x, int y) const;
  // No pixel of it is transparent at all.
  bool Opaque() const { return Ready().opaque_; }
  // The texture for this renderer, made on first use.
  SDL_Texture* Texture(SDL_Renderer* renderer) const;
  // The decoded pixels (RGBA32), until a texture takes them over.
  SDL_Surface* Pixels() const { return Ready().surface_; }
  // Never shared by two pictures, even at one address after another.
  uintptr_t Serial() const { return serial_; }

 private:
  // This picture with its pixels in place.
  const Sprite& Ready() const {
    if (pending_) Adopt();
    return *this;
  }
  void Adopt() const;

  std::string name_;
  mutable SDL_Surface* surface_ = nullptr;
  mutable std::vector<unsigned char> alpha_;
  mutable bool opaque_ = false;
  mutable std::shared_ptr<Pending> pending_;
  int width_ = 0, height_ = 0;
  uintptr_t serial_;
  mutable SDL_Texture* texture_ = nullptr;
  mutable SDL_Renderer* textureOwner_ = nullptr;
};

// The decoding of one picture's pixels, done once by whoever comes first: a worker, or the picture
// that needs them before any worker got to it; anyone else waits for it.
class Sprite::Pending {
 public:
  explicit Pending(std::function<Decoded()> decode) : decode_(std::move(decode)) {}
  ~Pending();
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  // Decodes, unless that is under way, done or no longer wanted.
  void Run();
  // The pixels, decoded here if nobody has started on them; given out once.
  Decoded Take();
  // Nobody wants the pixels any more: a worker that has not started skips them.
  void Drop();

 private:
  enum class State { Queued, Running, Finished, Gone };
  std::mutex mutex_;
  std::condition_variable finished_;
  State state_ = State::Queued;
  std::function<Decoded()> decode_;
  Decoded result_;
};

template <>
struct ResourceLoader<Sprite> {
  static std::shared_ptr<const Sprite> Load(Resources& resources, const std::string& path);
};

// A text asset loaded whole.
class TextAsset {
 public:
  TextAsset(std::string name, std::string text) : name_(std::move(name)), text_(std::move(text)) {}
  const std::string& Name() const { return name_; }
  const std::string& Text() const { return text_; }

 private:
  std::string name_, text_;
};

template <>
struct ResourceLoader<TextAsset> {
  static std::shared_ptr<const TextAsset> Load(Resources& resources, const std::string& path);
};

}  // namespace tovik
