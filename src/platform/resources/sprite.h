#pragma once

#include <cstdint>
#include <memory>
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
class Sprite {
 public:
  static constexpr float kPixelsPerUnit = 100;
  // Takes ownership of an RGBA surface.
  Sprite(std::string name, SDL_Surface* rgba);
  ~Sprite();
  Sprite(const Sprite&) = delete;
  Sprite& operator=(const Sprite&) = delete;

  const std::string& Name() const { return name_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Opacity 0..255 of a pixel (x right, y down from the top-left corner); 0 outside.
  int AlphaAt(int x, int y) const;
  // No pixel of it is transparent at all.
  bool Opaque() const { return opaque_; }
  // The texture for this renderer, made on first use.
  SDL_Texture* Texture(SDL_Renderer* renderer) const;
  // The decoded pixels (RGBA32), until a texture takes them over.
  SDL_Surface* Pixels() const { return surface_; }
  // Never shared by two pictures, even at one address after another.
  uintptr_t Serial() const { return serial_; }

 private:
  std::string name_;
  mutable SDL_Surface* surface_;
  std::vector<unsigned char> alpha_;
  bool opaque_ = false;
  int width_ = 0, height_ = 0;
  uintptr_t serial_;
  mutable SDL_Texture* texture_ = nullptr;
  mutable SDL_Renderer* textureOwner_ = nullptr;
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
