#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/types.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace tovik {

// A picture loaded from the content. World sprites are 100 pixels per world unit, counted at the
// picture's density: a picture drawn for dense screens holds `density` pixels for each pixel of
// its size, so it lays out as its ordinary copy does and is only sharper.
// A picture read from a file is decoded only when something first needs its pixels (drawing it,
// its opacity): a scene's hidden panels and the pictures it only might show cost no memory.
class Sprite {
 public:
  static constexpr float kPixelsPerUnit = 100;
  // Gives the file's pixels as an RGBA32 surface, or null and why. Safe on any thread.
  using Decoder = SDL_Surface* (*)(const std::filesystem::path& file, std::string& problem);
  // Takes ownership of an RGBA surface.
  Sprite(std::string name, SDL_Surface* rgba);
  // A picture of this size, decoded from the file when first needed; `declaredOpaque` when the
  // file's header already says no pixel is transparent.
  Sprite(std::string name, std::filesystem::path file, int width, int height, Decoder decoder,
         bool declaredOpaque = false, int density = 1);
  // A picture decoded already (ahead of its scene), that can read its file again if need be.
  Sprite(std::string name, std::filesystem::path file, SDL_Surface* rgba, Decoder decoder, int density = 1);
  ~Sprite();
  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;

  const std::string& Name() const { return name_; }
  // Its size as laid out: its pixels over its density.
  int Width() const { return (width_ + density_ / 2) / density_; }
  int Height() const { return (height_ + density_ / 2) / density_; }
  int PixelWidth() const { return width_; }
  int PixelHeight() const { return height_; }
  int Density() const { return density_; }
  // Opacity 0..255 at a point of its laid-out size (x right, y down from the top-left corner):
  // the most opaque of the pixels there; 0 outside.
  int AlphaAt(int x, int y) const;
  // No pixel of it is transparent at all.
  bool Opaque() const;
  // The same, without decoding it when its file's header already says so. A picture that then
  // fails to decode is not opaque after all: Opaque() says so once it is decoded.
  bool OpaqueBeforeDecoding() const { return Decoded() ? opaque_ : declaredOpaque_ || Opaque(); }
  // The texture for this renderer, made on first use.
  SDL_Texture* Texture(SDL_Renderer* renderer) const;
  // The decoded pixels (RGBA32), until a texture takes them over; read again if they were let go.
  SDL_Surface* Pixels() const;
  // Its decoded pixels are in memory now: Pixels() gives them without decoding.
  bool HoldsPixels() const;
  // Reading its pixels would decode it: not decoded yet, or let go.
  bool PixelsPending() const { return !Decoded() || released_.load(std::memory_order_acquire); }
  // Software drawing keeps copies at the size a picture is drawn, so the picture's own pixels can
  // go: read again from its file if it is ever drawn another way. A picture that changed size
  // once (a layout settling) goes again; one read twice (a picture that changes size or tint
  // time and again) keeps them from then on. Whether they went. Safe on any thread for
  // pictures no other thread uses.
  bool ReleasePixels() const;
  // Its pixels were decoded, or failed to be (a failure is logged once, and it draws nothing).
  bool Decoded() const { return decoded_.load(std::memory_order_acquire); }
  // Decodes what is not decoded yet, several pictures at a time: a frame showing new pictures
  // waits for the largest, not for them all in turn.
  static void DecodeAll(std::vector<const Sprite*> sprites);
  // Never shared by two pictures, even at one address after another.
  uintptr_t Serial() const { return serial_; }
  // Outlines traced from its opacity, by threshold: the colliders of the several copies of one
  // picture that a scene places (a game's concealers) share one tracing. Main thread only.
  using Outline = std::vector<std::vector<Vec2>>;
  const Outline* TracedOutline(int alphaThreshold) const;
  void KeepTracedOutline(int alphaThreshold, Outline outline) const;

 private:
  void Decode() const;
  void Restore() const;
  // The file's pixels at the header's size, or null with the reason logged once.
  SDL_Surface* ReadFile() const;
  // Keeps the opacity of each pixel, from its pixels or, once a texture took them, its file.
  void KeepAlpha() const;

  std::string name_;
  mutable SDL_Surface* surface_ = nullptr;
  // Only outlines read it, so a picture from a file keeps it only once one is asked for.
  mutable std::vector<unsigned char> alpha_;
  mutable std::map<int, Outline> outlines_;
  mutable bool alphaRead_ = false;
  mutable bool opaque_ = false;
  bool declaredOpaque_ = false;
  int width_ = 0, height_ = 0;  // in pixels
  int density_ = 1;
  std::filesystem::path file_;
  Decoder decoder_ = nullptr;
  mutable std::mutex decoding_;
  mutable std::atomic<bool> decoded_{true};
  mutable std::atomic<bool> released_{false};
  mutable int readAgain_ = 0;
  uintptr_t serial_;
  mutable SDL_Texture* texture_ = nullptr;
  mutable SDL_Renderer* textureOwner_ = nullptr;
};

}  // namespace tovik
