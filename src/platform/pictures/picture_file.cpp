#include "platform/pictures/picture_file.h"

#include <SDL.h>

#include <fstream>
#include <optional>
#include <utility>

#include "platform/log/log.h"
#include "platform/pictures/picture_header.h"
#include "platform/pictures/png_decoder.h"
#include "platform/pictures/sprite.h"
#include "platform/system/regular_file.h"

namespace tovik {

namespace fs = std::filesystem;

namespace {
// Larger than any picture of the content: a file this big is not read into memory at all.
constexpr std::size_t kMaxPictureFileBytes = 64u << 20;
}  // namespace

std::shared_ptr<const Sprite> LoadPicture(const fs::path& file, std::string name, int density) {
  std::string problem;
  auto sprite = OpenPicture(file, std::move(name), problem, density);
  if (!sprite) LogOnce(file.string(), problem);
  return sprite;
}

namespace {
// The whole file, or nothing and why; never one larger than any picture of the content.
std::optional<std::string> ReadPictureFile(const fs::path& file, std::string& problem) {
  system::FileRead r = system::ReadRegularFile(file, kMaxPictureFileBytes);
  if (r.status == system::FileRead::Status::Read) return std::move(r.bytes);
  problem = "Picture could not be read: " + file.string() + ": " +
            (r.status == system::FileRead::Status::Missing ? std::string("no such file") : r.problem);
  return std::nullopt;
}

// The file's bytes and what its header says, or nothing and why.
std::optional<std::pair<std::string, PictureHeader>> ReadPicture(const fs::path& file, std::string& problem) {
  auto data = ReadPictureFile(file, problem);
  if (!data) return std::nullopt;
  const auto header = ReadPictureHeader(*data, problem);
  if (!header) {
    problem = "Picture could not be read: " + file.string() + ": " + problem;
    return std::nullopt;
  }
  return std::pair{std::move(*data), *header};
}
}  // namespace

SDL_Surface* DecodePictureFile(const fs::path& file, std::string& problem) {
  const auto picture = ReadPicture(file, problem);
  if (!picture) return nullptr;
  const auto& [data, header] = *picture;
  SDL_Surface* rgba = DecodePng(data, problem);
  if (!rgba) problem = "Picture could not be read: " + file.string() + ": " + problem;
  return rgba;
}

std::shared_ptr<const Sprite> DecodePicture(const fs::path& file, std::string name, std::string& problem, int density) {
  SDL_Surface* rgba = DecodePictureFile(file, problem);
  return rgba ? std::make_shared<const Sprite>(std::move(name), file, rgba, &DecodePictureFile, density) : nullptr;
}

std::shared_ptr<const Sprite> OpenPicture(const fs::path& file, std::string name, std::string& problem, int density) {
  // Only the header is read now: a file that is no picture at all is refused at once, as before.
  const auto picture = ReadPicture(file, problem);
  if (!picture) return nullptr;
  const PictureHeader& header = picture->second;
  return std::make_shared<const Sprite>(std::move(name), file, header.width, header.height, &DecodePictureFile,
                                        header.opaque, density);
}

}  // namespace tovik
