#include "platform/resources/resources.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/audio/audio_clip.h"
#include "platform/log/log.h"
#include "platform/render/drawn_copies.h"
#include "platform/resources/material.h"
#include "platform/resources/picture_header.h"
#include "platform/resources/sprite.h"
#include "platform/video/video_clip.h"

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
  auto sprite = DecodeSpriteFile(file, std::move(name), problem);
  if (!sprite) LogOnce(file.string(), problem);
  return sprite;
}

bool Resources::ReadPictureFile(const fs::path& file, std::string& bytes, PictureHeader& header, std::string& problem) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > kMaxPictureFileBytes) {
    problem = "Picture could not be read: " + file.string() + ": " + (ec ? ec.message() : "larger than 64 MB");
    return false;
  }
  if (std::ifstream in(file, std::ios::binary); in) {
    bytes.resize(static_cast<size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
  }
  const auto read = ReadPictureHeader(bytes, problem);
  if (!read) {
    problem = "Picture could not be read: " + file.string() + ": " + problem;
    return false;
  }
  header = *read;
  return true;
}

SDL_Surface* Resources::DecodePicture(const fs::path& file, const std::string& data, const PictureHeader& header,
                                      std::string& problem) {
  // Decoded as the format the header names, so no other decoder ever sees the bytes.
  SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
  SDL_Surface* raw = rw ? IMG_LoadTyped_RW(rw, 1, header.format == PictureHeader::Format::Png ? "PNG" : "JPG") : nullptr;
  if (!raw) {
    problem = "Picture could not be read: " + file.string() + ": " + IMG_GetError();
    return nullptr;
  }
  // A PNG with an alpha channel decodes to RGBA32 already: no need for a second copy.
  SDL_Surface* rgba = raw->format->format == SDL_PIXELFORMAT_RGBA32 ? raw : SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  if (rgba != raw) SDL_FreeSurface(raw);
  if (!rgba) problem = "Picture could not be converted: " + file.string();
  return rgba;
}

std::shared_ptr<const Sprite> Resources::DecodeSpriteFile(const fs::path& file, std::string name, std::string& problem) {
  std::string data;
  PictureHeader header;
  if (!ReadPictureFile(file, data, header, problem)) return nullptr;
  SDL_Surface* rgba = DecodePicture(file, data, header, problem);
  return rgba ? std::make_shared<const Sprite>(std::move(name), rgba) : nullptr;
}

std::shared_ptr<const Sprite> Resources::DeferSpriteFile(const fs::path& file, std::string name, std::string& problem,
                                                         std::shared_ptr<Sprite::Pending>& pending) {
  std::string data;
  PictureHeader header;
  if (!ReadPictureFile(file, data, header, problem)) return nullptr;
  pending = std::make_shared<Sprite::Pending>([file, data = std::move(data), header] {
    std::string why;
    SDL_Surface* rgba = DecodePicture(file, data, header, why);
    Sprite::Decoded d = Sprite::Scan(rgba);
    d.problem = std::move(why);
    return d;
  });
  return std::make_shared<const Sprite>(std::move(name), header.width, header.height, pending);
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
  else unreadablePictures_.emplace(path);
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
  else unreadableAudio_.emplace(path);
  return clip;
}

std::shared_ptr<const VideoClip> Resources::LoadVideoClip(std::string_view path) {
  if (auto file = Resolve(path, {".mp4", ".webm"})) return VideoClip::Load(*file, std::string(path));
  if (!SafeRelative(path)) {
    Log("Video clip path leaves the content: " + std::string(path));
    return nullptr;
  }
  return VideoClip::Load(root_ / (std::string(path) + ".mp4"), std::string(path));
}

std::vector<std::shared_ptr<const VideoClip>> Resources::LoadVideoClips(std::string_view folder) {
  std::vector<std::shared_ptr<const VideoClip>> out;
  auto files = ListFolder(folder, {".mp4", ".webm"});
  if (files.empty()) LogOnce("videos:" + std::string(folder), "No video clips in folder: " + std::string(folder));
  for (auto& f : files) out.push_back(VideoClip::Load(f, ResourcePathOf(f)));
  return out;
}

Sprite::Decoded Sprite::Scan(SDL_Surface* rgba) {
  Decoded d;
  d.rgba = rgba;
  if (!rgba) return d;
  // Only the opacity is kept once the colours are in a texture (outlines are fitted to it), a
  // quarter of the size; a wholly opaque picture, a background, keeps none.
  const int w = rgba->w, h = rgba->h;
  d.alpha.resize(static_cast<size_t>(w) * h);
  const int shift = rgba->format->Ashift;
  uint32_t all = 255;
  for (int y = 0; y < h; ++y) {
    // Whole pixels and a plain loop, which the compiler turns into vector code.
    const auto* __restrict row = reinterpret_cast<const uint32_t*>(static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch);
    unsigned char* __restrict out = d.alpha.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      const uint32_t a = (row[x] >> shift) & 255;
      out[x] = static_cast<unsigned char>(a);
      all &= a;
    }
  }
  if (all == 255) {
    d.opaque = true;
    d.alpha.clear();
    d.alpha.shrink_to_fit();
  }
  return d;
}

Sprite::Sprite(std::string name, SDL_Surface* rgba) : name_(std::move(name)), serial_(NewPictureSerial()) {
  Decoded d = Scan(rgba);
  surface_ = d.rgba;
  alpha_ = std::move(d.alpha);
  opaque_ = d.opaque;
  width_ = rgba ? rgba->w : 0;
  height_ = rgba ? rgba->h : 0;
}

Sprite::Sprite(std::string name, int width, int height, std::shared_ptr<Pending> pending)
    : name_(std::move(name)), pending_(std::move(pending)), width_(width), height_(height), serial_(NewPictureSerial()) {}

void Sprite::Adopt() const {
  Decoded d = pending_->Take();
  pending_.reset();
  // A file whose header read well but whose pixels do not decode shows nothing, said once.
  if (!d.rgba) return LogOnce(name_, d.problem.empty() ? "Picture could not be decoded: " + name_ : d.problem);
  if (d.rgba->w != width_ || d.rgba->h != height_) {
    SDL_FreeSurface(d.rgba);
    return LogOnce(name_, "Picture decoded at another size than its header gives: " + name_);
  }
  surface_ = d.rgba;
  alpha_ = std::move(d.alpha);
  opaque_ = d.opaque;
}

Sprite::Pending::~Pending() {
  if (result_.rgba) SDL_FreeSurface(result_.rgba);
}

void Sprite::Pending::Run() {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Queued) return;
    state_ = State::Running;
  }
  Decoded d = decode_();
  std::lock_guard lock(mutex_);
  result_ = std::move(d);
  // The file's bytes go with it: a picture never shown keeps only its pixels.
  decode_ = nullptr;
  state_ = State::Finished;
  finished_.notify_all();
}

Sprite::Decoded Sprite::Pending::Take() {
  Run();
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return state_ == State::Finished || state_ == State::Gone; });
  state_ = State::Gone;
  return std::exchange(result_, Decoded{});
}

void Sprite::Pending::Drop() {
  std::lock_guard lock(mutex_);
  if (state_ == State::Queued) state_ = State::Gone;
}

Sprite::~Sprite() {
  if (pending_) pending_->Drop();
  if (texture_) SDL_DestroyTexture(texture_);
  if (surface_) SDL_FreeSurface(surface_);
}

int Sprite::AlphaAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  Ready();
  if (opaque_) return 255;
  // Pixels that never decoded are wholly transparent.
  return alpha_.empty() ? 0 : alpha_[static_cast<size_t>(y) * width_ + x];
}

SDL_Texture* Sprite::Texture(SDL_Renderer* renderer) const {
  if (texture_ && textureOwner_ == renderer) return texture_;
  Ready();
  if (!surface_) return nullptr;  // its pixels went into the texture of another renderer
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
