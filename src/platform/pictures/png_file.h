#pragma once

#include <filesystem>
#include <string>

struct SDL_Surface;

namespace tovik {

// Writes a surface as a PNG file. False, with the reason, when any byte of it did not reach the
// file (a full disk fails only when the buffered rest is flushed at close).
bool WritePng(SDL_Surface* surface, const std::filesystem::path& file, std::string& error);

}  // namespace tovik
