#pragma once

#include <string>
#include <string_view>

struct SDL_Surface;

namespace tovik {

// Decodes the bytes of a baseline or progressive JPEG file (grey, YCbCr or RGB) into a new RGBA32
// surface, opaque. Nothing, with the reason, for a damaged file; the caller owns the surface.
SDL_Surface* DecodeJpeg(std::string_view bytes, std::string& error);

}  // namespace tovik
