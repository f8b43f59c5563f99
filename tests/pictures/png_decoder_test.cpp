#include "platform/pictures/png_decoder.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <csetjmp>
#include <string>
#include <vector>

namespace tovik {
namespace {

// A picture of every colour type, written by libpng's own encoder from samples chosen here, so the
// decoded pixels are known without decoding: the test never asks one decoder to judge itself.
struct Kind {
  const char* name;
  int colorType;
  int bitDepth;
  bool interlaced = false;
  bool transparency = false;  // a tRNS chunk: palette alphas, or one transparent grey or colour
  int filter = 0;             // one row filter for every row (PNG_FILTER_...), or libpng's choice
};

constexpr int kW = 13, kH = 11;  // odd sides, wide enough that each interlace pass has pixels

int Channels(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
  }
}

// Spread over the sample range, with low bytes that differ from the high ones at 16 bits.
unsigned Sample(int x, int y, int c, int bitDepth) {
  const unsigned v = (x * 2654435761u) ^ (y * 40503u) ^ (c * 97u) ^ ((x + y) * 31u);
  return (v >> 7) & ((1u << bitDepth) - 1);
}

struct Png {
  std::string bytes;
  std::vector<std::array<unsigned char, 4>> rgba;  // what a decoder must give, row by row
};

// Eight bits from a sample: low depths stretch over 0..255, 16 bits keep the high byte.
unsigned char To8(unsigned v, int bitDepth) {
  if (bitDepth == 16) return static_cast<unsigned char>(v >> 8);
  return static_cast<unsigned char>(v * 255 / ((1u << bitDepth) - 1));
}

void AppendBytes(png_structp png, png_bytep data, size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

bool Encode(const Kind& k, const std::vector<std::vector<unsigned char>>& rows, const std::vector<png_color>& palette,
            const std::vector<png_byte>& paletteAlpha, const png_color_16* transparent, std::string& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(const_cast<png_bytep>(r.data()));
  bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    if (k.filter) png_set_filter(png, PNG_FILTER_TYPE_BASE, k.filter);
    png_set_IHDR(png, info, kW, kH, k.bitDepth, k.colorType, k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!paletteAlpha.empty())
      png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
    if (transparent) png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16p>(transparent));
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return ok;
}

Png Make(const Kind& k) {
  Png out;
  const int channels = Channels(k.colorType);
  const int sampleBytes = k.bitDepth == 16 ? 2 : 1;
  std::vector<png_color> palette;
  std::vector<png_byte> paletteAlpha;
  if (k.colorType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < (1 << k.bitDepth); ++i)
      palette.push_back({static_cast<png_byte>(i * 37 + 5), static_cast<png_byte>(i * 91 + 3), static_cast<png_byte>(255 - i * 53)});
    // Fewer alphas than entries: the entries past them are opaque.
    if (k.transparency)
      for (int i = 0; i < (1 << k.bitDepth) / 2 + 1; ++i) paletteAlpha.push_back(static_cast<png_byte>(i * 29));
  }
  // The picture's first pixel is its transparent colour, so it and every pixel equal to it vanish.
  png_color_16 transparent{};
  const bool keyed = k.transparency && k.colorType != PNG_COLOR_TYPE_PALETTE;
  if (keyed) {
    if (channels == 1) transparent.gray = static_cast<png_uint_16>(Sample(0, 0, 0, k.bitDepth));
    else {
      transparent.red = static_cast<png_uint_16>(Sample(0, 0, 0, k.bitDepth));
      transparent.green = static_cast<png_uint_16>(Sample(0, 0, 1, k.bitDepth));
      transparent.blue = static_cast<png_uint_16>(Sample(0, 0, 2, k.bitDepth));
    }
  }

  std::vector<std::vector<unsigned char>> rows(kH, std::vector<unsigned char>(kW * channels * sampleBytes));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      unsigned s[4];
      for (int c = 0; c < channels; ++c) s[c] = Sample(x, y, c, k.bitDepth);
      // Samples are packed from the high bits at depths below 8, big-endian at 16.
      if (k.bitDepth < 8) {
        const int bit = x * k.bitDepth;
        rows[y][bit / 8] |= static_cast<unsigned char>(s[0] << (8 - k.bitDepth - bit % 8));
      } else {
        for (int c = 0; c < channels; ++c) {
          unsigned char* at = &rows[y][(x * channels + c) * sampleBytes];
          if (sampleBytes == 2) at[0] = static_cast<unsigned char>(s[c] >> 8), at[1] = static_cast<unsigned char>(s[c]);
          else
            at[0] = static_cast<unsigned char>(s[c]);
        }
      }
      std::array<unsigned char, 4> px{};
      switch (k.colorType) {
        case PNG_COLOR_TYPE_PALETTE:
          px = {palette[s[0]].red, palette[s[0]].green, palette[s[0]].blue,
                s[0] < paletteAlpha.size() ? paletteAlpha[s[0]] : png_byte{255}};
          break;
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA: {
          const unsigned char g = To8(s[0], k.bitDepth);
          px = {g, g, g, channels == 2 ? To8(s[1], k.bitDepth) : static_cast<unsigned char>(255)};
          if (keyed && s[0] == transparent.gray) px[3] = 0;
          break;
        }
        default:
          px = {To8(s[0], k.bitDepth), To8(s[1], k.bitDepth), To8(s[2], k.bitDepth),
                channels == 4 ? To8(s[3], k.bitDepth) : static_cast<unsigned char>(255)};
          if (keyed && s[0] == transparent.red && s[1] == transparent.green && s[2] == transparent.blue) px[3] = 0;
      }
      out.rgba.push_back(px);
    }
  if (!Encode(k, rows, palette, paletteAlpha, keyed ? &transparent : nullptr, out.bytes)) out.bytes.clear();
  return out;
}

const Kind kKinds[] = {
    {"palette 8", PNG_COLOR_TYPE_PALETTE, 8},
    {"palette 8 with alphas", PNG_COLOR_TYPE_PALETTE, 8, false, true},
    {"palette 4 with alphas", PNG_COLOR_TYPE_PALETTE, 4, false, true},
    {"palette 2", PNG_COLOR_TYPE_PALETTE, 2},
    {"palette 1 interlaced", PNG_COLOR_TYPE_PALETTE, 1, true},
    {"grey 1", PNG_COLOR_TYPE_GRAY, 1},
    {"grey 2", PNG_COLOR_TYPE_GRAY, 2},
    {"grey 4 with a transparent grey", PNG_COLOR_TYPE_GRAY, 4, false, true},
    {"grey 8", PNG_COLOR_TYPE_GRAY, 8},
    {"grey 16 interlaced", PNG_COLOR_TYPE_GRAY, 16, true},
    {"grey and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {"grey and alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
    {"RGB 8", PNG_COLOR_TYPE_RGB, 8},
    {"RGB 8 with a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, true},
    {"RGB 16", PNG_COLOR_TYPE_RGB, 16},
    {"RGB 8 interlaced", PNG_COLOR_TYPE_RGB, 8, true},
    {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
    {"RGBA 8 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
    {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
    // The content's kinds, each row filter on its own: they are unfiltered by code of our own.
    {"RGBA 8, rows unfiltered", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_FILTER_NONE},
    {"RGBA 8, rows by their left", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_FILTER_SUB},
    {"RGBA 8, rows by the row above", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_FILTER_UP},
    {"RGBA 8, rows by the mean", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_FILTER_AVG},
    {"RGBA 8, rows by Paeth", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_FILTER_PAETH},
    {"palette 8, rows by their left", PNG_COLOR_TYPE_PALETTE, 8, false, true, PNG_FILTER_SUB},
    {"palette 8, rows by the row above", PNG_COLOR_TYPE_PALETTE, 8, false, true, PNG_FILTER_UP},
    {"palette 8, rows by the mean", PNG_COLOR_TYPE_PALETTE, 8, false, true, PNG_FILTER_AVG},
    {"palette 8, rows by Paeth", PNG_COLOR_TYPE_PALETTE, 8, false, true, PNG_FILTER_PAETH},
};

std::vector<std::array<unsigned char, 4>> PixelsOf(SDL_Surface* s) {
  std::vector<std::array<unsigned char, 4>> out;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      const auto* p = static_cast<const unsigned char*>(s->pixels) + y * s->pitch + x * 4;
      out.push_back({p[0], p[1], p[2], p[3]});
    }
  return out;
}

TEST(PngDecoder, EveryColourTypeDepthAndInterlacingDecodesToThePixelsItWasWrittenFrom) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const Png png = Make(k);
    ASSERT_FALSE(png.bytes.empty());
    std::string error;
    SDL_Surface* ours = DecodePng(png.bytes, error);
    ASSERT_NE(ours, nullptr) << error;
    EXPECT_EQ(ours->format->format, SDL_PIXELFORMAT_RGBA32);
    EXPECT_EQ(std::make_pair(ours->w, ours->h), std::make_pair(kW, kH));
    EXPECT_EQ(PixelsOf(ours), png.rgba);
    SDL_FreeSurface(ours);
  }
}

// Every byte of the file is under a chunk checksum or is the signature, so any damage is refused
// with a reason, however few bytes it changes; so is a file cut anywhere short of its end.
TEST(PngDecoder, AFileDamagedOrCutAnywhereIsRefusedWithAReason) {
  for (const Kind& k : {kKinds[1], kKinds[16], kKinds[17], kKinds[23]}) {
    SCOPED_TRACE(k.name);
    const std::string good = Make(k).bytes;
    ASSERT_FALSE(good.empty());
    for (size_t at = 0; at < good.size(); ++at) {
      for (const std::string& bad : {good.substr(0, at), std::string(good).replace(at, 1, 1, good[at] ^ 0x10)}) {
        std::string error;
        SDL_Surface* s = DecodePng(bad, error);
        EXPECT_EQ(s, nullptr) << "byte " << at << " of " << good.size();
        EXPECT_FALSE(error.empty()) << "byte " << at;
        SDL_FreeSurface(s);
      }
    }
  }
}

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}
// A chunk as a file holds it: length, type, data and its checksum.
std::string Chunk(const std::string& type, const std::string& data) {
  return Be32(static_cast<uint32_t>(data.size())) + type + data + Be32(Crc32(type + data));
}

// A chunk's length comes before its bytes: a file of a few bytes that declares a long palette,
// profile or text must be refused on the length alone, not have its declared size allocated.
TEST(PngDecoder, AChunkLongerThanTheLimitIsRefusedOnItsDeclaredLength) {
  const std::string head = std::string("\x89PNG\r\n\x1a\n", 8) +
                           Chunk("IHDR", Be32(16) + Be32(16) + std::string{'\x08', '\x02', 0, 0, 0});
  for (const char* type : {"sPLT", "iCCP", "zTXt", "tEXt", "iTXt", "eXIf", "prVt"}) {
    for (uint32_t declared : {0x69000000u, 0x7FFFFFFFu, static_cast<uint32_t>(kMaxPngChunkBytes + 1)}) {
      SCOPED_TRACE(std::string(type) + ", " + std::to_string(declared) + " bytes");
      const std::string file = head + Be32(declared) + type + "name\0\x08" + std::string(8, 'x');
      std::string error;
      SDL_Surface* s = DecodePng(file, error);
      EXPECT_EQ(s, nullptr);
      EXPECT_NE(error.find("a " + std::string(type) + " chunk declares " + std::to_string(declared) + " bytes, more than"),
                std::string::npos)
          << error;
      SDL_FreeSurface(s);
    }
  }
  // Text well under the limit is no reason to refuse a picture.
  Png png = Make(kKinds[1]);
  ASSERT_FALSE(png.bytes.empty());
  png.bytes.insert(33, Chunk("tEXt", "Comment" + std::string(1, '\0') + std::string(200000, 'c')));
  std::string error;
  SDL_Surface* s = DecodePng(png.bytes, error);
  ASSERT_NE(s, nullptr) << error;
  EXPECT_EQ(PixelsOf(s), png.rgba);
  SDL_FreeSurface(s);
}

}  // namespace
}  // namespace tovik
