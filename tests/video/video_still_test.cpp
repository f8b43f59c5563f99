#include "platform/video/video_still.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zstd.h>

#include <cstdint>
#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_test_util.h"
#include "platform/app/app_runner.h"
#include "platform/audio/mixer.h"
#include "platform/log/log.h"
#include "platform/video/video_decoder.h"
#include "platform/playback/video_player.h"
#include "support/app_runtime.h"
#include "support/app_script.h"
#include "support/media_files.h"

namespace tovik {
namespace {

constexpr int kStep = audio::kFramesPerStep;
constexpr double kDt = 1.0 / 60.0;

// The content build's layout: magic, width, height, the video's byte size and fingerprint, then the
// planes in one zstd frame that states their size, with its checksum.
std::string StillBytes(std::uint32_t width, std::uint32_t height, std::uint64_t videoBytes, std::uint64_t videoPrint,
                       const std::vector<std::uint8_t>& planes) {
  std::string out = "TVSTILL2";
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((width >> (8 * i)) & 0xff));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((height >> (8 * i)) & 0xff));
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((videoBytes >> (8 * i)) & 0xff));
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((videoPrint >> (8 * i)) & 0xff));
  std::string z(ZSTD_compressBound(planes.size()), '\0');
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
  const std::size_t packed = ZSTD_compress2(cctx, z.data(), z.size(), planes.data(), planes.size());
  ZSTD_freeCCtx(cctx);
  return out + z.substr(0, ZSTD_isError(packed) ? 0 : packed);
}

std::string StillOf(const std::filesystem::path& video, std::uint32_t width, std::uint32_t height,
                    const std::vector<std::uint8_t>& planes) {
  return StillBytes(width, height, std::filesystem::file_size(video), VideoFingerprint(video).value_or(0), planes);
}

// The bytes of a test file: a pattern that differs from one position to the next.
std::string Pattern(std::size_t size, int salt = 0) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 31 + 7 + salt) & 0xff);
  return out;
}

// Y, U and V planes of one flat colour, the chroma rounded up as the decoder's are.
std::vector<std::uint8_t> Planes(int width, int height, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  const std::size_t luma = static_cast<std::size_t>(width) * height;
  const std::size_t chroma = static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2);
  std::vector<std::uint8_t> p(luma + 2 * chroma, y);
  std::fill(p.begin() + luma, p.begin() + luma + chroma, u);
  std::fill(p.begin() + luma + chroma, p.end(), v);
  return p;
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(VideoStill, ReadsThePlanesAsStoredAndRefusesAStillThatIsDamagedOrOfAnotherVideo) {
  test::TempDir dir;
  const auto video = dir / "clip.webm";
  const std::string videoBytes = Pattern(200000);
  Write(video, videoBytes);
  const std::uint64_t print = VideoFingerprint(video).value();
  // An odd size, so the rounded-up chroma is read where the decoder's would be.
  const auto good = Planes(5, 3, 81, 90, 240);
  const std::string goodBytes = StillBytes(5, 3, 200000, print, good);

  VideoFrame frame = LoadVideoStill([&] {
    Write(dir / "good.still", goodBytes);
    return dir / "good.still";
  }(),
                                    video);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame.Width(), 5);
  EXPECT_EQ(frame.Height(), 3);
  EXPECT_EQ(frame.Time(), 0.0);
  const int pitches[3] = {5, 3, 3};
  const int rows[3] = {3, 2, 2};
  const std::uint8_t values[3] = {81, 90, 240};
  for (int plane = 0; plane < 3; ++plane) {
    ASSERT_EQ(frame.Pitch(plane), pitches[plane]);
    for (int i = 0; i < pitches[plane] * rows[plane]; ++i) ASSERT_EQ(frame.Plane(plane)[i], values[plane]) << plane;
  }

  const struct {
    const char* name;
    std::string bytes;
  } damaged[] = {
      {"empty", ""},
      {"header cut short", goodBytes.substr(0, 20)},
      {"the older layout", "TVSTILL1" + goodBytes.substr(8)},
      {"no pixels", StillBytes(0, 3, 200000, print, {})},
      {"a size no clip has", StillBytes(100000, 3, 200000, print, good)},
      {"taken from a video of another byte size", StillBytes(5, 3, 199999, print, good)},
      {"taken from another video of this byte size", StillBytes(5, 3, 200000, print ^ 1, good)},
      {"fewer pixels than its size", StillBytes(5, 3, 200000, print, Planes(5, 2, 81, 90, 240))},
      {"more pixels than its size", StillBytes(5, 3, 200000, print, Planes(6, 3, 81, 90, 240))},
      {"a size far larger than its picture", StillBytes(4000, 4000, 200000, print, good)},
      {"bytes after the pixels", goodBytes + "tail"},
      {"far more bytes than its pictures could pack into", goodBytes + std::string(1 << 20, 'x')},
      {"pixels cut short", goodBytes.substr(0, goodBytes.size() - 6)},
      {"a flipped byte in the stream", [&] {
         std::string b = goodBytes;
         b[40] = static_cast<char>(b[40] ^ 0x5a);
         return b;
       }()},
  };
  LogCapture log;
  int index = 0;
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.name);
    const auto path = dir / ("damaged" + std::to_string(index++) + ".still");
    Write(path, c.bytes);
    log.Clear();
    EXPECT_FALSE(LoadVideoStill(path, video));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(path.string()), std::string::npos) << log.Lines()[0];
    EXPECT_FALSE(LoadVideoStill(path, video));
    EXPECT_EQ(log.Lines().size(), 1u) << "a damaged still is named once";
  }
  // The video re-made at the same byte size: its index at either end differs.
  Write(dir / "same-size.still", goodBytes);
  for (const std::size_t at : {std::size_t{10}, videoBytes.size() - 10}) {
    SCOPED_TRACE(at);
    std::string changed = videoBytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    Write(video, changed);
    EXPECT_FALSE(LoadVideoStill(dir / "same-size.still", video));
  }
  Write(video, videoBytes);
  EXPECT_TRUE(LoadVideoStill(dir / "same-size.still", video));

  log.Clear();
  EXPECT_FALSE(LoadVideoStill(dir / "missing.still", video));
  EXPECT_FALSE(LoadVideoStill(dir / "good.still", dir / "missing.webm"));
  ASSERT_EQ(log.Lines().size(), 1u) << "no still is no fault, a still without its video is";
  EXPECT_NE(log.Lines()[0].find("good.still"), std::string::npos);

  // Neither a FIFO nor a device is opened, and each is named once.
  log.Clear();
  ASSERT_EQ(mkfifo((dir / "fifo.still").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.still");
  for (const char* name : {"fifo.still", "zero.still"}) {
    EXPECT_FALSE(LoadVideoStill(dir / name, video));
    EXPECT_FALSE(LoadVideoStill(dir / name, video));
  }
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_NE(log.Lines()[0].find("fifo.still is not used: it is not a regular file"), std::string::npos) << log.Lines()[0];
}

// The content build computes the same fingerprint (values from tools/content/video_stills.py on
// the same bytes): short files, padding to whole words, and files longer than both spans.
TEST(VideoStill, TheFingerprintAgreesWithTheContentBuilds) {
  test::TempDir dir;
  const struct {
    std::size_t size;
    std::uint64_t print;
  } cases[] = {
      {0, 0xcbf29ce484222325ull},
      {13, 0x16baa43b9baa72dbull},
      {70001, 0x32e1404ca496b938ull},
      {150001, 0x40b13c7080fc4325ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    Write(dir / "video", Pattern(c.size));
    EXPECT_EQ(VideoFingerprint(dir / "video"), std::optional<std::uint64_t>(c.print));
  }
  EXPECT_EQ(VideoFingerprint(dir / "missing"), std::nullopt);
}

// A clip whose content has a still of a flat colour, unlike any of its decoded pictures.
class VideoStillPlayback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new test::TempDir;
    ready = test::MakeVideo(*dir / "clip.webm", 160, 90, 1.0);
    if (ready) {
      Write(*dir / "clip.still", StillOf(*dir / "clip.webm", 160, 90, Planes(160, 90, 200, 30, 40)));
      Write(*dir / "stale.still", StillBytes(160, 90, 1, 0, Planes(160, 90, 200, 30, 40)));
    }
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(ready) << "ffmpeg could not make the test clip"; }

  static std::shared_ptr<const VideoClip> Clip(const char* still) {
    return VideoClip::Load(*dir / "clip.webm", "clip", *dir / still);
  }
  static bool ShowsStill(const VideoFrame& f) { return f && f.Plane(0)[0] == 200 && f.Plane(1)[0] == 30; }

  void Step(VideoDecoder& decoder) {
    decoder.BeforeMix(kStep);
    std::vector<float> block(kStep * 2);
    mixer.Mix(block.data(), kStep);
    rms.push_back(test::Rms(block.data(), kStep * 2));
    decoder.Update(kDt, kStep);
  }

  static inline test::TempDir* dir = nullptr;
  static inline bool ready = false;
  Mixer mixer;
  std::vector<double> rms;
};

// Fixed-step runs: the step that plays the clip shows its still without waiting for the decoder;
// the next waits for it, and the clip's time, pictures and sound start there together.
TEST_F(VideoStillPlayback, TheStillShowsForTheStepThatOpensTheClipAndTheClipStartsAfterIt) {
  VideoDecoder decoder({.mixer = &mixer, .deterministic = true});
  decoder.SetClip(Clip("clip.still"));
  decoder.Play();
  EXPECT_TRUE(ShowsStill(decoder.Frame()));
  EXPECT_FALSE(decoder.IsPlaying());
  Step(decoder);
  EXPECT_TRUE(ShowsStill(decoder.Frame()));
  EXPECT_FALSE(decoder.IsPlaying());
  EXPECT_EQ(decoder.Time(), 0.0);

  Step(decoder);
  ASSERT_TRUE(decoder.IsPlaying());
  EXPECT_FALSE(ShowsStill(decoder.Frame()));
  EXPECT_EQ(decoder.Frame().Time(), 0.0);
  EXPECT_EQ(decoder.Time(), 0.0);
  for (int step = 1; step <= 6; ++step) {
    Step(decoder);
    EXPECT_DOUBLE_EQ(decoder.Time(), step * kDt);
  }
  EXPECT_LT(rms[0], 1e-6) << "no sound while the still shows";
  EXPECT_GT(rms.back(), 0.05) << "the clip's tone plays once it started";
}

// Where the still would change nothing or cannot be trusted, the clip opens as it always did:
// prepared the moment it is asked (as prepare-then-play routines do), or playing at once.
TEST_F(VideoStillPlayback, AskingWhetherPreparedOrAStaleStillKeepsTheOpeningAsBefore) {
  {
    SCOPED_TRACE("prepared, then asked in the same step");
    VideoDecoder decoder({.mixer = &mixer, .deterministic = true});
    decoder.SetClip(Clip("clip.still"));
    decoder.Prepare();
    EXPECT_TRUE(ShowsStill(decoder.Frame()));
    ASSERT_TRUE(decoder.IsPrepared());
    decoder.Play();
    EXPECT_TRUE(decoder.IsPlaying());
    EXPECT_FALSE(ShowsStill(decoder.Frame()));
  }
  for (const char* still : {"stale.still", "missing.still"}) {
    SCOPED_TRACE(still);
    VideoDecoder decoder({.mixer = &mixer, .deterministic = true});
    decoder.SetClip(Clip(still));
    decoder.Play();
    EXPECT_TRUE(decoder.IsPlaying());
    ASSERT_TRUE(decoder.Frame());
    EXPECT_FALSE(ShowsStill(decoder.Frame()));
  }
}

// The real content: the intro's first frame is its still, drawn before any decoding, and the
// decoder's first picture that follows it is the same to the last pixel.
TEST(IntroStill, TheIntroOpensOnItsStillAndTheDecodedFirstPictureIsTheSame) {
  const auto content = testing::BuiltContent();
  if (!content) GTEST_SKIP() << "needs the built content (TOVIK_CONTENT)";
  testing::AppRuntime app(*content, 320, 180);
  ASSERT_TRUE(app.Load(kFirstScene));
  const auto pixels = [&] {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < 180; ++y)
      for (int x = 0; x < 320; ++x) out.push_back(app.backend->PixelAt(x, y));
    return out;
  };
  app.Frames(1);
  VideoPlayer* intro = app.rt->GetWorld().FindFirst<VideoPlayer>(true);
  ASSERT_NE(intro, nullptr);
  EXPECT_FALSE(intro->IsPlaying()) << "the first frame waits for no decoder";
  const auto first = pixels();
  const auto lit = std::count_if(first.begin(), first.end(), [](std::uint32_t p) {
    return (p >> 24) > 32 || ((p >> 16) & 0xff) > 32 || ((p >> 8) & 0xff) > 32;
  });
  EXPECT_GT(lit, static_cast<long>(first.size() / 2)) << "the intro's picture, not black";
  app.Frames(1);
  ASSERT_TRUE(intro->IsPlaying());
  EXPECT_EQ(intro->Time(), 0.0);
  EXPECT_TRUE(pixels() == first) << "the decoded first picture differs from its still";
}

}  // namespace
}  // namespace tovik
