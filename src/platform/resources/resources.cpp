#include "platform/resources/resources.h"

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/audio/audio_clip.h"
#include "platform/log/log.h"
#include "platform/render/drawn_copies.h"
#include "platform/resources/jpeg_decoder.h"
#include "platform/resources/material.h"
#include "platform/resources/picture_header.h"
#include "platform/resources/png_decoder.h"
#include "platform/resources/sprite.h"
#include "platform/video/video_clip.h"
#include "platform/video/video_still.h"

namespace tovik {

namespace fs = std::filesystem;

fs::path Resources::DefaultRoot() {
  std::error_code ec;
  if (const char* env = std::getenv("TOVIK_CONTENT"); env && *env) return env;
  // An installed binary finds the content installed beside it (<prefix>/bin and
  // <prefix>/share/tovik/content), wherever the prefix was moved to; a binary in the build tree
  // finds the build's content.
  if (char* base = SDL_GetBasePath()) {
    fs::path candidate = fs::path(base) / ".." / "share" / "tovik" / "content";
    SDL_free(base);
    if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec);
  }
  if (fs::is_directory(TOVIK_BUILD_CONTENT_DIR, ec)) return TOVIK_BUILD_CONTENT_DIR;
  return TOVIK_INSTALLED_CONTENT_DIR;
}

bool Resources::SafeRelative(std::string_view path) const {
  // Resource paths come from the content, but a path must never leave the content root.
  const fs::path p(path);
  if (p.is_absolute()) return false;
  for (auto& part : p)
    if (part == "..") return false;
  return true;
}

std::optional<fs::path> Resources::Resolve(std::string_view path, std::initializer_list<const char*> extensions) const {
  if (!SafeRelative(path)) return std::nullopt;
  std::error_code ec;
  for (const char* ext : extensions) {
    fs::path p = root_ / (std::string(path) + ext);
    if (fs::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

std::vector<fs::path> Resources::ListFolder(std::string_view folder, std::initializer_list<const char*> extensions) const {
  std::vector<fs::path> out;
  if (!SafeRelative(folder)) return out;
  std::error_code ec;
  const fs::path dir = root_ / std::string(folder);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string ext = it->path().extension().string();
    if (std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; }))
      out.push_back(it->path());
  }
  std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
  return out;
}

std::optional<std::string> Resources::ReadFile(std::string_view relative) const {
  if (!SafeRelative(relative)) return std::nullopt;
  std::ifstream in(root_ / std::string(relative), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Resources::ResourcePathOf(const fs::path& file) const {
  fs::path rel = file.lexically_relative(root_);
  rel.replace_extension();
  return rel.generic_string();
}

namespace {
// Larger than any picture of the content: a file this big is not read into memory at all.
constexpr std::uintmax_t kMaxPictureFileBytes = 64u << 20;
}  // namespace

std::shared_ptr<const Sprite> Resources::LoadSpriteFile(const fs::path& file, std::string name) {
  std::string problem;
  auto sprite = OpenSpriteFile(file, std::move(name), problem);
  if (!sprite) LogOnce(file.string(), problem);
  return sprite;
}

namespace {
// The whole file, or nothing and why; never one larger than any picture of the content.
std::optional<std::string> ReadPictureFile(const fs::path& file, std::string& problem) {
  std::error_code ec;
  const std::uintmax_t bytes = fs::file_size(file, ec);
  if (ec || bytes > kMaxPictureFileBytes) {
    problem = "Picture could not be read: " + file.string() + ": " + (ec ? ec.message() : "larger than 64 MB");
    return std::nullopt;
  }
  std::string data;
  if (std::ifstream in(file, std::ios::binary); in) {
    data.resize(static_cast<size_t>(bytes));
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<size_t>(in.gcount()));
  }
  return data;
}
}  // namespace

SDL_Surface* Resources::DecodePicture(const fs::path& file, std::string& problem) {
  const auto data = ReadPictureFile(file, problem);
  if (!data) return nullptr;
  const auto header = ReadPictureHeader(*data, problem);
  if (!header) {
    problem = "Picture could not be read: " + file.string() + ": " + problem;
    return nullptr;
  }
  // Decoded as the format the header names, so no other decoder ever sees the bytes.
  SDL_Surface* rgba = header->format == PictureHeader::Format::Png ? DecodePng(*data, problem) : DecodeJpeg(*data, problem);
  if (!rgba) problem = "Picture could not be read: " + file.string() + ": " + problem;
  return rgba;
}

std::shared_ptr<const Sprite> Resources::DecodeSpriteFile(const fs::path& file, std::string name, std::string& problem) {
  SDL_Surface* rgba = DecodePicture(file, problem);
  return rgba ? std::make_shared<const Sprite>(std::move(name), file, rgba, &DecodePicture) : nullptr;
}

std::shared_ptr<const Sprite> Resources::OpenSpriteFile(const fs::path& file, std::string name, std::string& problem) {
  // Only the header is read now: a file that is no picture at all is refused at once, as before.
  const auto data = ReadPictureFile(file, problem);
  if (!data) return nullptr;
  const auto header = ReadPictureHeader(*data, problem);
  if (!header) {
    problem = "Picture could not be read: " + file.string() + ": " + problem;
    return nullptr;
  }
  return std::make_shared<const Sprite>(std::move(name), file, header->width, header->height, &DecodePicture,
                                        header->opaque);
}

std::shared_ptr<const Sprite> Resources::LoadSprite(std::string_view path) {
  if (auto it = sprites_.find(path); it != sprites_.end())
    if (auto live = it->second.lock()) return live;
  if (unreadablePictures_.contains(path)) return nullptr;
  auto file = Resolve(path, {".png", ".jpg"});
  if (!file) {
    LogOnce("sprite:" + std::string(path), "Missing sprite: " + std::string(path));
    return nullptr;
  }
  auto sprite = LoadSpriteFile(*file, std::string(path));
  // Like a sound, a picture that failed is not decoded again at every scene that shows it.
  if (sprite) sprites_.insert_or_assign(std::string(path), sprite);
  else
    unreadablePictures_.emplace(path);
  return sprite;
}

std::vector<std::shared_ptr<const Sprite>> Resources::LoadSprites(std::string_view folder) {
  std::vector<std::shared_ptr<const Sprite>> out;
  auto files = ListFolder(folder, {".png", ".jpg"});
  if (files.empty()) LogOnce("sprites:" + std::string(folder), "No sprites in folder: " + std::string(folder));
  for (auto& f : files)
    if (auto s = LoadSprite(ResourcePathOf(f))) out.push_back(std::move(s));
  return out;
}

std::shared_ptr<const TextAsset> Resources::LoadText(std::string_view path) {
  auto file = Resolve(path, {".txt", ".json"});
  std::optional<std::string> text;
  if (file) text = ReadFile(file->lexically_relative(root_).generic_string());
  if (!text) {
    LogOnce("text:" + std::string(path), "Missing text asset: " + std::string(path));
    return nullptr;
  }
  return std::make_shared<const TextAsset>(std::string(path), std::move(*text));
}

std::shared_ptr<Material> Resources::GetMaterial(std::string_view name) {
  if (auto it = materials_.find(name); it != materials_.end()) return it->second;
  auto m = std::make_shared<Material>(std::string(name));
  materials_.emplace(std::string(name), m);
  return m;
}

std::shared_ptr<const AudioClip> Resources::LoadAudioClip(std::string_view path) {
  if (auto it = audioClips_.find(path); it != audioClips_.end())
    if (auto live = it->second.lock()) return live;
  if (unreadableAudio_.contains(path)) return nullptr;
  auto file = Resolve(path, {".ogg", ".opus", ".wav"});
  if (!file) {
    LogOnce("audio:" + std::string(path), "Missing audio clip: " + std::string(path));
    return nullptr;
  }
  auto clip = AudioClip::Load(*file, std::string(path));
  // A file that failed is not retried (nor logged again) on every load of the scene.
  if (clip) audioClips_.insert_or_assign(std::string(path), clip);
  else
    unreadableAudio_.emplace(path);
  return clip;
}

std::shared_ptr<const VideoClip> Resources::LoadVideoClip(std::string_view path) {
  if (auto file = Resolve(path, {".webm", ".mkv"})) {
    return VideoClip::Load(*file, std::string(path), VideoStillPath(root_, path));
  }
  if (!SafeRelative(path)) {
    Log("Video clip path leaves the content: " + std::string(path));
    return nullptr;
  }
  return VideoClip::Load(root_ / (std::string(path) + ".webm"), std::string(path));
}

std::vector<std::shared_ptr<const VideoClip>> Resources::LoadVideoClips(std::string_view folder) {
  std::vector<std::shared_ptr<const VideoClip>> out;
  auto files = ListFolder(folder, {".webm", ".mkv"});
  if (files.empty()) LogOnce("videos:" + std::string(folder), "No video clips in folder: " + std::string(folder));
  for (auto& f : files) {
    const std::string name = ResourcePathOf(f);
    out.push_back(VideoClip::Load(f, name, VideoStillPath(root_, name)));
  }
  return out;
}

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

Sprite::Sprite(std::string name, fs::path file, int width, int height, Decoder decoder, bool declaredOpaque)
    : name_(std::move(name)), declaredOpaque_(declaredOpaque), width_(width), height_(height), file_(std::move(file)), decoder_(decoder), serial_(NewPictureSerial()) {
  decoded_.store(false, std::memory_order_relaxed);
}

Sprite::Sprite(std::string name, fs::path file, SDL_Surface* rgba, Decoder decoder)
    : name_(std::move(name)), surface_(rgba), width_(rgba ? rgba->w : 0), height_(rgba ? rgba->h : 0), file_(std::move(file)), decoder_(decoder), serial_(NewPictureSerial()) {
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
      std::min<size_t>({sprites.size(), kMaxWorkers, std::max(1u, std::thread::hardware_concurrency())}));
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
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  Decode();
  if (opaque_) return 255;
  if (!alphaRead_) KeepAlpha();
  // A picture that could not be decoded has no pixel at all.
  return alpha_.empty() ? 0 : alpha_[static_cast<size_t>(y) * width_ + x];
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

std::shared_ptr<const Sprite> ResourceLoader<Sprite>::Load(Resources& r, const std::string& path) { return r.LoadSprite(path); }
std::shared_ptr<const TextAsset> ResourceLoader<TextAsset>::Load(Resources& r, const std::string& path) { return r.LoadText(path); }
std::shared_ptr<Material> ResourceLoader<Material>::Load(Resources& r, const std::string& name) { return r.GetMaterial(name); }

Color Material::GetColor(const std::string& property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? Color{} : it->second;
}

Color Material::Multiplier() const {
  Color c;
  for (auto& [_, v] : colors_) c = c * v;
  return c;
}

}  // namespace tovik
