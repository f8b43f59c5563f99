#include "platform/pictures/jpeg_decoder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "platform/resources/resources.h"
#include "platform/pictures/sprite.h"
#include "support/test_runtime.h"

namespace tovik {
namespace {

// Flat blocks of 8x8 pixels, each one colour, come back from any JPEG encoder within a level or two
// of that colour: the pixels are known without asking a decoder.
constexpr int kBlocksX = 4, kBlocksY = 3;

struct Colour {
  unsigned char r, g, b;
};

Colour BlockColour(int bx, int by, bool grey) {
  const auto v = [](int n) { return static_cast<unsigned char>((n * 67 + 20) % 236 + 10); };
  const Colour c{v(bx + 4 * by), v(bx * 3 + by + 5), v(by * 7 + bx + 2)};
  return grey ? Colour{c.r, c.r, c.r} : c;
}

struct Encoder {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void EncoderFailed(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Encoder*>(cinfo->err)->jump, 1); }

// Made by libjpeg's own encoder, at full quality and without chroma subsampling.
std::string Encode(bool grey, bool progressive) {
  std::vector<unsigned char> samples;
  const int w = kBlocksX * 8, h = kBlocksY * 8, channels = grey ? 1 : 3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Colour c = BlockColour(x / 8, y / 8, grey);
      samples.push_back(c.r);
      if (!grey) samples.push_back(c.g), samples.push_back(c.b);
    }
  jpeg_compress_struct cinfo{};
  Encoder failure;
  cinfo.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = EncoderFailed;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::string out;
  if (setjmp(failure.jump) == 0) {
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = channels;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    for (int i = 0; i < cinfo.num_components; ++i) cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW row = samples.data() + size_t{cinfo.next_scanline} * w * channels;
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    out.assign(reinterpret_cast<const char*>(buffer), size);
  }
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

TEST(JpegDecoder, ColourGreyAndProgressivePicturesDecodeToOpaqueRgba) {
  struct Case {
    const char* name;
    bool grey, progressive;
  };
  for (const Case& c : {Case{"colour", false, false}, Case{"grey", true, false}, Case{"colour, progressive", false, true}}) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Encode(c.grey, c.progressive);
    ASSERT_FALSE(bytes.empty());
    std::string error;
    SDL_Surface* s = DecodeJpeg(bytes, error);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(s->format->format, SDL_PIXELFORMAT_RGBA32);
    ASSERT_EQ(std::make_pair(s->w, s->h), std::make_pair(kBlocksX * 8, kBlocksY * 8));
    int worst = 0;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        const auto* p = static_cast<const unsigned char*>(s->pixels) + y * s->pitch + x * 4;
        const Colour want = BlockColour(x / 8, y / 8, c.grey);
        worst = std::max({worst, std::abs(p[0] - want.r), std::abs(p[1] - want.g), std::abs(p[2] - want.b)});
        ASSERT_EQ(p[3], 255) << x << "," << y;
      }
    EXPECT_LE(worst, 2);
    SDL_FreeSurface(s);
  }
}

// A cut file would decode with its missing rows filled grey: it is refused instead, as is a file
// that is no JPEG at all.
TEST(JpegDecoder, ACutOrForeignFileIsRefusedWithAReason) {
  const std::string good = Encode(false, false);
  ASSERT_FALSE(good.empty());
  for (const std::string& bad : {good.substr(0, 2), good.substr(0, good.size() / 3), good.substr(0, good.size() - 40),
                                 std::string("\xFF\xD8not a picture"), std::string()}) {
    std::string error;
    SDL_Surface* s = DecodeJpeg(bad, error);
    EXPECT_EQ(s, nullptr) << bad.size() << " bytes";
    EXPECT_FALSE(error.empty()) << bad.size() << " bytes";
    SDL_FreeSurface(s);
  }
}

TEST(JpegDecoder, AJpegFileOfTheContentLoadsAsASprite) {
  testing::TempDir dir;
  std::ofstream(dir.Path() / "Photo.jpg", std::ios::binary) << Encode(false, true);
  Resources r(dir.Path());
  auto sprite = r.LoadSprite("Photo");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(std::make_pair(sprite->Width(), sprite->Height()), std::make_pair(kBlocksX * 8, kBlocksY * 8));
  EXPECT_TRUE(sprite->Opaque());
}

}  // namespace
}  // namespace tovik
