#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct SDL_Surface;

namespace tovik {

// Decodes the bytes of a PNG file of any colour type, bit depth or interlacing into a new RGBA32
// surface (the format sprites keep, so no second conversion follows). Nothing, with the reason,
// for a damaged or truncated file; the caller owns the surface.
SDL_Surface* DecodePng(std::string_view bytes, std::string& error);

// Far above what any picture's profile, palette or text needs; a longer chunk (the pixels aside)
// refuses the picture.
inline constexpr size_t kMaxPngChunkBytes = 4u << 20;
inline constexpr unsigned kMaxPngKeptChunks = 64;

}  // namespace tovik
