#include "platform/pictures/png_decoder.h"

#include <SDL.h>
#include <libdeflate.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/pictures/picture_header.h"

namespace tovik {
namespace {

struct Input {
  const unsigned char* data;
  size_t size;
  size_t at = 0;
  char error[200] = "";
};

void ReadBytes(png_structp png, png_bytep out, size_t count) {
  auto* in = static_cast<Input*>(png_get_io_ptr(png));
  if (count > in->size - in->at) png_error(png, "the file ends early");
  std::memcpy(out, in->data + in->at, count);
  in->at += count;
}

[[noreturn]] void Fail(png_structp png, png_const_charp message) {
  auto* in = static_cast<Input*>(png_get_error_ptr(png));
  std::snprintf(in->error, sizeof in->error, "%s", message);
  png_longjmp(png, 1);
}

// Warnings are about chunks that change nothing we draw (colour profiles, text).
void Ignore(png_structp, png_const_charp) {}

// libpng expands a palette a pixel at a time; a table of the 256 colours does it several times
// faster. Entries past the palette are opaque black, as libpng gives them.
void ExpandPalette(png_structp png, png_infop info, png_const_bytep indices, png_bytep rgba, size_t count) {
  unsigned char table[256][4];
  for (auto& entry : table) entry[0] = entry[1] = entry[2] = 0, entry[3] = 255;
  png_colorp palette = nullptr;
  int colours = 0;
  if (png_get_PLTE(png, info, &palette, &colours) == 0) png_error(png, "palette picture without a palette");
  for (int i = 0; i < colours && i < 256; ++i)
    table[i][0] = palette[i].red, table[i][1] = palette[i].green, table[i][2] = palette[i].blue;
  png_bytep alphas = nullptr;
  int transparent = 0;
  if (png_get_tRNS(png, info, &alphas, &transparent, nullptr) != 0)
    for (int i = 0; i < transparent && i < 256; ++i) table[i][3] = alphas[i];
  for (size_t k = 0; k < count; ++k) std::memcpy(rgba + 4 * k, table[indices[k]], 4);
}

// Everything that must survive a longjmp out of libpng lives in the caller, and nothing here has a
// destructor, so an error unwinds nothing.
void Decode(png_structp png, png_infop info, SDL_Surface* volatile& surface) {
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const bool palette = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  if (palette) {
    png_set_packing(png);
  } else {
    // Low bit depths and a tRNS chunk become 8-bit channels with alpha.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * (palette ? 1 : 4)) png_error(png, "unexpected row layout");

  surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(width), static_cast<int>(height), 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) png_error(png, "out of memory");
  if (surface->pitch != static_cast<int>(width) * 4) png_error(png, "unexpected surface layout");
  auto* pixels = static_cast<png_bytep>(surface->pixels);
  // A palette's indices go in the last quarter of the surface itself: expanded from the first
  // pixel on, each colour lands on indices already read, so no other buffer is needed.
  const size_t pitch = palette ? width : static_cast<size_t>(surface->pitch);
  png_bytep rows = palette ? pixels + size_t{width} * height * 3 : pixels;
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, rows + y * pitch, nullptr);
  png_read_end(png, nullptr);
  if (palette) ExpandPalette(png, info, rows, pixels, size_t{width} * height);
}

// The content's pictures (8-bit RGBA, or 8-bit palette, not interlaced) are inflated whole by
// libdeflate, several times faster than the streaming zlib inflate under libpng, which is most of
// the time a picture takes. Anything else, and anything not exactly as expected (a damaged chunk,
// a short stream), is left to libpng, which decodes every kind and says why it refuses a file.
namespace whole {

// The inflated picture is held whole while it is unfiltered: only pictures up to this size.
constexpr size_t kMaxInflatedBytes = size_t{3} << 20;

uint32_t Be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

int Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b
                                             : c;
}

// One row of `bytes` bytes, `bpp` bytes a pixel: `in` filtered, `prev` the row above unfiltered
// (zeros for the first), `out` may be `in` itself.
void UnfilterRow(int filter, const unsigned char* in, const unsigned char* prev, unsigned char* out, size_t bytes, size_t bpp) {
  switch (filter) {
    case 0:
      if (out != in) std::memcpy(out, in, bytes);
      return;
    case 1:
      for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(in[i] + (i >= bpp ? out[i - bpp] : 0));
      return;
    case 2:
      for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(in[i] + prev[i]);
      return;
    case 3:
      for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(in[i] + (((i >= bpp ? out[i - bpp] : 0) + prev[i]) >> 1));
      return;
    default:
      for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(in[i] + Paeth(i >= bpp ? out[i - bpp] : 0, prev[i], i >= bpp ? prev[i - bpp] : 0));
  }
}

#ifdef __SSE2__
__m128i Load4(const unsigned char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}
void Store4(unsigned char* p, __m128i v) {
  const int32_t x = _mm_cvtsi128_si32(v);
  std::memcpy(p, &x, 4);
}

// Four bytes a pixel, the four channels of one pixel side by side: Sub, Average and Paeth depend
// on the pixel to the left, so they go a pixel at a time.
void UnfilterRow4(int filter, const unsigned char* in, const unsigned char* prev, unsigned char* out, size_t bytes) {
  const __m128i zero = _mm_setzero_si128();
  switch (filter) {
    case 1: {
      __m128i a = zero;
      for (size_t i = 0; i < bytes; i += 4) Store4(out + i, a = _mm_add_epi8(Load4(in + i), a));
      return;
    }
    case 2: {
      size_t i = 0;
      for (; i + 16 <= bytes; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i))));
      for (; i < bytes; ++i) out[i] = static_cast<unsigned char>(in[i] + prev[i]);
      return;
    }
    case 3: {
      const __m128i one = _mm_set1_epi8(1);
      __m128i a = zero;
      for (size_t i = 0; i < bytes; i += 4) {
        const __m128i b = Load4(prev + i);
        // (a + b) / 2 rounded down: the rounded-up average less the bit the sum lost.
        const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        Store4(out + i, a = _mm_add_epi8(Load4(in + i), mean));
      }
      return;
    }
    case 4: {
      // In 16-bit lanes: pa = |b - c|, pb = |a - c|, pc = |a + b - 2c|; the nearest of a, b, c.
      __m128i a = zero, c = zero;
      for (size_t i = 0; i < bytes; i += 4) {
        const __m128i b = _mm_unpacklo_epi8(Load4(prev + i), zero);
        const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
        const __m128i sum = _mm_add_epi16(bc, ac);
        const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
        const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
        const __m128i pc = _mm_max_epi16(sum, _mm_sub_epi16(zero, sum));
        const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        const __m128i isA = _mm_cmpeq_epi16(pa, least), isB = _mm_cmpeq_epi16(pb, least);
        const __m128i bOrC = _mm_or_si128(_mm_and_si128(isB, b), _mm_andnot_si128(isB, c));
        const __m128i nearest = _mm_or_si128(_mm_and_si128(isA, a), _mm_andnot_si128(isA, bOrC));
        const __m128i x = _mm_add_epi8(Load4(in + i), _mm_packus_epi16(nearest, zero));
        Store4(out + i, x);
        a = _mm_unpacklo_epi8(x, zero);
        c = b;
      }
      return;
    }
    default:
      UnfilterRow(filter, in, prev, out, bytes, 4);
  }
}
#endif

SDL_Surface* Decode(std::string_view bytes) {
  static const unsigned char kSignature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 8 + 25 || std::memcmp(data, kSignature, 8) != 0) return nullptr;
  uint32_t width = 0, height = 0;
  int colorType = -1;
  const unsigned char *palette = nullptr, *alphas = nullptr;
  size_t paletteBytes = 0, alphaCount = 0;
  std::vector<unsigned char> compressed;
  bool ended = false, inIdat = false, idatDone = false;
  for (size_t at = 8; !ended;) {
    if (bytes.size() - at < 12) return nullptr;
    const uint32_t length = Be32(data + at);
    if (length > bytes.size() - at - 12) return nullptr;
    const unsigned char* type = data + at + 4;
    const unsigned char* body = data + at + 8;
    if (libdeflate_crc32(0, type, length + 4) != Be32(body + length)) return nullptr;
    const bool first = at == 8;
    at += 12 + size_t{length};
    if (first != (std::memcmp(type, "IHDR", 4) == 0)) return nullptr;
    if (inIdat && std::memcmp(type, "IDAT", 4) != 0) inIdat = false, idatDone = true;
    if (first) {
      if (length != 13) return nullptr;
      width = Be32(body), height = Be32(body + 4);
      const int depth = body[8];
      colorType = body[9];
      if (depth != 8 || (colorType != 6 && colorType != 3) || body[10] != 0 || body[11] != 0 || body[12] != 0) return nullptr;
      if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide) return nullptr;
    } else if (std::memcmp(type, "PLTE", 4) == 0) {
      if (palette || !compressed.empty() || length % 3 != 0 || length == 0 || length > 256 * 3) return nullptr;
      palette = body, paletteBytes = length;
    } else if (std::memcmp(type, "tRNS", 4) == 0) {
      if (colorType != 3 || !palette || alphas || !compressed.empty() || length > paletteBytes / 3) return nullptr;
      alphas = body, alphaCount = length;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      if (idatDone || (colorType == 3 && !palette)) return nullptr;
      inIdat = true;
      compressed.insert(compressed.end(), body, body + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      ended = true;
    } else if (!(type[0] & 0x20)) {
      return nullptr;  // a critical chunk of some other kind
    }
  }
  if (compressed.empty()) return nullptr;

  const size_t bpp = colorType == 6 ? 4 : 1;
  const size_t rowBytes = size_t{width} * bpp;
  const size_t inflatedBytes = (rowBytes + 1) * height;
  if (inflatedBytes > kMaxInflatedBytes) return nullptr;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(width), static_cast<int>(height), 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return nullptr;
  auto* pixels = static_cast<unsigned char*>(surface->pixels);
  const size_t pixelBytes = size_t{width} * height * 4;
  // A palette's rows, a quarter of the size, go at the end of the surface itself: expanded from
  // the first on, each colour lands on rows already read, so no other buffer is needed.
  std::unique_ptr<unsigned char[]> own(bpp == 4 ? new (std::nothrow) unsigned char[inflatedBytes] : nullptr);
  unsigned char* raw = bpp == 4 ? own.get() : pixels + pixelBytes - inflatedBytes;
  libdeflate_decompressor* inflater = raw && surface->pitch == static_cast<int>(width) * 4 ? libdeflate_alloc_decompressor() : nullptr;
  size_t got = 0;
  const libdeflate_result result =
      inflater ? libdeflate_zlib_decompress(inflater, compressed.data(), compressed.size(), raw, inflatedBytes, &got) : LIBDEFLATE_BAD_DATA;
  if (inflater) libdeflate_free_decompressor(inflater);
  bool ok = result == LIBDEFLATE_SUCCESS && got == inflatedBytes;
  for (uint32_t y = 0; ok && y < height; ++y) ok = raw[y * (rowBytes + 1)] <= 4;
  if (!ok) {
    SDL_FreeSurface(surface);
    return nullptr;
  }
  const std::vector<unsigned char> zeros(rowBytes, 0);
  if (bpp == 4) {
    for (uint32_t y = 0; y < height; ++y) {
      const unsigned char* in = raw + y * (rowBytes + 1);
      const unsigned char* prev = y ? pixels + (y - 1) * rowBytes : zeros.data();
#ifdef __SSE2__
      UnfilterRow4(in[0], in + 1, prev, pixels + y * rowBytes, rowBytes);
#else
      UnfilterRow(in[0], in + 1, prev, pixels + y * rowBytes, rowBytes, 4);
#endif
    }
    return surface;
  }
  // Every row is unfiltered before any is expanded: a row's colours reach into the rows above it.
  for (uint32_t y = 0; y < height; ++y) {
    unsigned char* row = raw + y * (rowBytes + 1) + 1;
    UnfilterRow(row[-1], row, y ? row - rowBytes - 1 : zeros.data(), row, rowBytes, 1);
  }
  // Entries past the palette are opaque black, as libpng gives them.
  unsigned char table[256][4];
  for (auto& entry : table) entry[0] = entry[1] = entry[2] = 0, entry[3] = 255;
  for (size_t i = 0; i < paletteBytes / 3; ++i) std::memcpy(table[i], palette + 3 * i, 3);
  for (size_t i = 0; i < alphaCount; ++i) table[i][3] = alphas[i];
  for (uint32_t y = 0; y < height; ++y) {
    const unsigned char* row = raw + y * (rowBytes + 1) + 1;
    unsigned char* out = pixels + y * rowBytes * 4;
    for (size_t x = 0; x < rowBytes; ++x) std::memcpy(out + 4 * x, table[row[x]], 4);
  }
  return surface;
}

}  // namespace whole

// libpng allocates a chunk's declared length before it reads the bytes: a few bytes that declare
// a gigabyte-long palette would cost the gigabyte. The whole file is here, so every chunk is held
// to what the file has, and all but the pixels to the chunk limit, before libpng sees one.
std::string CheckChunkLengths(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t at = 8; at + 8 <= bytes.size();) {
    const uint32_t length = whole::Be32(data + at);
    const std::string type(bytes.substr(at + 4, 4));
    if (length > bytes.size() - at - 8)
      return "a " + type + " chunk declares " + std::to_string(length) + " bytes, more than the file holds";
    if (length > kMaxPngChunkBytes && type != "IDAT")
      return "a " + type + " chunk declares " + std::to_string(length) + " bytes, more than " +
             std::to_string(kMaxPngChunkBytes >> 20) + " MB";
    if (type == "IEND") break;
    at += 12 + size_t{length};
  }
  return {};
}
}  // namespace

SDL_Surface* DecodePng(std::string_view bytes, std::string& error) {
  if (SDL_Surface* surface = whole::Decode(bytes)) return surface;
  if (bytes.size() >= 8) {
    if (std::string problem = CheckChunkLengths(bytes); !problem.empty()) {
      error = std::move(problem);
      return nullptr;
    }
  }
  Input in{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, Fail, Ignore);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "out of memory";
    return nullptr;
  }
  png_set_read_fn(png, &in, ReadBytes);
  // Called on its own (the fuzz target), the decoder still refuses what the header check would.
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  // What a compressed text or profile inflates to is held to the same limit.
  png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
  // Text, palettes and unknown chunks are kept until the picture is done: only so many.
  png_set_chunk_cache_max(png, kMaxPngKeptChunks);
  // Every chunk's CRC covers its bytes, the compressed picture included, so the zlib stream's own
  // checksum would only check the same bytes again, at the cost of a pass over every pixel.
  // Debian 13's libpng is built without the option.
#ifdef PNG_IGNORE_ADLER32
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  // A damaged chunk of any kind refuses the picture, rather than showing it changed (a tRNS chunk
  // dropped would show a cut-out picture on a white box).
  png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
  SDL_Surface* volatile surface = nullptr;
  if (setjmp(png_jmpbuf(png)) == 0) {
    Decode(png, info, surface);
  } else {
    SDL_FreeSurface(surface);
    surface = nullptr;
    error = in.error;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return surface;
}

}  // namespace tovik
