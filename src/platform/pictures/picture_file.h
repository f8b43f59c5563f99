#pragma once

#include <filesystem>
#include <memory>
#include <string>

struct SDL_Surface;

namespace tovik {

class Sprite;

// The loader of pictures: a PNG file of the content into a Sprite. Safe on any thread;
// each reads one file and nothing else.

// The file's pixels as an RGBA32 surface, or null and why in `problem` (the Sprite's decoder).
SDL_Surface* DecodePictureFile(const std::filesystem::path& file, std::string& problem);
// A picture whose pixels are decoded when first needed: only its header is read now, so a file
// that is no picture at all is refused at once. Null and why on failure.
// `density` is the file's pixels per pixel of the picture's laid-out size.
std::shared_ptr<const Sprite> OpenPicture(const std::filesystem::path& file, std::string name, std::string& problem,
                                          int density = 1);
// The same, decoded now (ahead of its scene).
std::shared_ptr<const Sprite> DecodePicture(const std::filesystem::path& file, std::string name, std::string& problem,
                                            int density = 1);
// OpenPicture, with a failure logged once for the file.
std::shared_ptr<const Sprite> LoadPicture(const std::filesystem::path& file, std::string name, int density = 1);

}  // namespace tovik
