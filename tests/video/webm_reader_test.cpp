#include "platform/video/webm_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/webm_bytes.h"

namespace tovik {
namespace {

using namespace test::webm;

// The segment's info and tracks: a 64x36 AV1 picture track and a stereo Opus one.
Bytes Tracks() {
  const Bytes info = El(0x1549A966, Uint(0x2AD7B1, 1000000) + Float(0x4489, 1500.0));
  const Bytes video = El(0xAE, Uint(0xD7, 1, 1) + Uint(0x83, 1, 1) + El(0x86, "V_AV1") + Uint(0x23E383, 40000000) +
                                   El(0xE0, Uint(0xB0, 64, 2) + Uint(0xBA, 36, 2)));
  const Bytes audio = El(0xAE, Uint(0xD7, 2, 1) + Uint(0x83, 2, 1) + El(0x86, "A_OPUS") + El(0x63A2, "OpusHead") +
                                   Uint(0x56AA, 6500000) + Uint(0x23E383, 20000000) +
                                   El(0xE1, Float(0xB5, 48000.0) + Uint(0x9F, 2, 1)));
  return info + El(0x1654AE6B, video + audio);
}

struct Seen {
  std::uint64_t track;
  std::int64_t time;
  bool key;
  std::string data;
  std::int64_t discardPadding;
  bool operator==(const Seen&) const = default;
};

// Two clusters: the first with a key picture and three Xiph-laced sound frames; the second with a
// block group of two EBML-laced sound frames (the first's size given, the last's what is left)
// and the encoder's padding, then a fixed-laced pair of pictures; cues after them are skipped.
// `live` leaves the segment's and the first cluster's sizes unknown, as a live stream writes them.
Bytes Clip(bool live) {
  const Bytes first = Uint(0xE7, 1000, 2) + El(0xA3, Block(1, 0, 0x80, "", "key!")) +
                      El(0xA3, Block(2, 5, 0x02, Bytes{'\x02', '\x02', '\x03'}, "aabbbcccc"));
  const Bytes group = El(0xA1, Block(2, 0, 0x06, Bytes{'\x01', '\x82'}, "dde")) + Uint(0x75A2, 5000000) + Uint(0xFB, 1, 1);
  const Bytes second = Uint(0xE7, 2000, 2) + El(0xA0, group) + El(0xA3, Block(1, 40, 0x04, Bytes{'\x01'}, "ffgg"));
  const Bytes clusters = (live ? Unknown(0x1F43B675, first) : El(0x1F43B675, first)) + El(0x1F43B675, second) +
                         El(0x1C53BB6B, "cues");
  return Ebml() + (live ? Unknown(0x18538067, Tracks() + clusters) : El(0x18538067, Tracks() + clusters));
}

const std::int64_t ms = 1000000;
const std::vector<Seen> kFrames = {
    {1, 1000 * ms, true, "key!", 0},
    {2, 1005 * ms, false, "aa", 0},
    {2, 1025 * ms, false, "bbb", 0},
    {2, 1045 * ms, false, "cccc", 0},
    // A block group with a reference holds no key frame.
    {2, 2000 * ms, false, "dd", 0},
    {2, 2020 * ms, false, "e", 5 * ms},
    {1, 2040 * ms, false, "ff", 0},
    {1, 2080 * ms, false, "gg", 0},
};

std::vector<Seen> ReadAll(WebmReader& reader) {
  std::vector<Seen> seen;
  WebmReader::Frame f;
  while (reader.Next(f)) seen.push_back({f.track, f.time, f.key, std::string(f.data.begin(), f.data.end()), f.discardPadding});
  return seen;
}

// `bytes` must outlive the reader.
WebmReader Reader(const Bytes& bytes) {
  return WebmReader(WebmReader::MemorySource({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
}

TEST(WebmReader, ReadsTracksAndEveryKindOfBlockAndLacing) {
  for (bool live : {false, true}) {
    SCOPED_TRACE(live ? "sizes unknown" : "sizes known");
    const Bytes bytes = Clip(live);
    WebmReader reader = Reader(bytes);
    ASSERT_TRUE(reader.ReadHeader()) << reader.Error();
    EXPECT_DOUBLE_EQ(reader.Duration(), 1.5);
    ASSERT_EQ(reader.Tracks().size(), 2u);
    const auto* video = reader.Find(WebmReader::Track::Kind::Video);
    const auto* audio = reader.Find(WebmReader::Track::Kind::Audio);
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->codec, "V_AV1");
    EXPECT_EQ(video->width, 64);
    EXPECT_EQ(video->height, 36);
    EXPECT_EQ(audio->codec, "A_OPUS");
    EXPECT_EQ(std::string(audio->codecPrivate.begin(), audio->codecPrivate.end()), "OpusHead");
    EXPECT_EQ(audio->codecDelay, 6500000);
    EXPECT_EQ(audio->channels, 2);
    EXPECT_EQ(audio->sampleRate, 48000.0);

    EXPECT_EQ(ReadAll(reader), kFrames);
    EXPECT_EQ(reader.Error(), "");
  }
}

// Cut anywhere, the reader gives what lies before the cut and says the file is cut short; what
// is not WebM or Matroska at all is named so.
TEST(WebmReader, ACutOrForeignFileEndsWithAReason) {
  for (bool live : {false, true}) {
    SCOPED_TRACE(live ? "sizes unknown" : "sizes known");
    const Bytes bytes = Clip(live);
    for (std::size_t keep = 0; keep < bytes.size(); ++keep) {
      SCOPED_TRACE("cut at " + std::to_string(keep));
      const Bytes cut = bytes.substr(0, keep);
      WebmReader reader = Reader(cut);
      if (!reader.ReadHeader()) {
        // Up to the first cluster's header.
        EXPECT_LT(keep, Ebml().size() + 12 + Tracks().size() + 12) << reader.Error();
        EXPECT_FALSE(reader.Error().empty());
        continue;
      }
      const auto seen = ReadAll(reader);
      ASSERT_LE(seen.size(), kFrames.size());
      EXPECT_TRUE(std::equal(seen.begin(), seen.end(), kFrames.begin()));
      // Where sizes are unknown, a cut between two elements looks like the end.
      if (live) {
        EXPECT_TRUE(reader.Error().empty() || reader.Error() == "cut short") << reader.Error();
      } else if (keep <= bytes.size() - 16) {
        // (The cues, the last 16 bytes, are skipped unread.)
        EXPECT_EQ(reader.Error(), "cut short");
      }
    }
  }
  struct Case {
    Bytes bytes;
    const char* error;
  };
  for (const Case& c : {Case{"", "an empty file"}, Case{"not a video at all", "not a WebM file"},
                        Case{Ebml("mp4x"), "not a WebM file (its type is \"mp4x\")"},
                        Case{Ebml() + El(0x18538067, ""), "no tracks"},
                        // A header of unknown size that begins inside the EBML header and ends past it.
                        Case{Id(0x1A45DFA3) + "\x83\x42\x82\x01" + Bytes(7, '\xFF') + Bytes(40, '\0'),
                             "damaged: an element runs past the one it lies in"}}) {
    WebmReader reader = Reader(c.bytes);
    EXPECT_FALSE(reader.ReadHeader());
    EXPECT_EQ(reader.Error(), c.error);
  }
}

// Sizes that lie: an element longer than the one it lies in, laces that add up to more than
// their block, a block too short for its own header.
TEST(WebmReader, DamagedSizesAreRefusedNotFollowed) {
  const Bytes cluster = Uint(0xE7, 0, 1);
  struct Case {
    const char* name;
    Bytes inside;
  };
  for (const Case& c : {Case{"an element past its cluster", Bytes{'\xA3', '\xFE'} + Bytes(10, 'z')},
                        Case{"laces past their block", El(0xA3, Block(1, 0, 0x02, Bytes{'\x01', '\x09'}, "abc"))},
                        Case{"fixed laces that do not divide", El(0xA3, Block(1, 0, 0x04, Bytes{'\x01'}, "abc"))},
                        Case{"a short block", El(0xA3, Bytes{'\x81', '\x00'})}}) {
    SCOPED_TRACE(c.name);
    // Something after the cluster, so its damage is not mistaken for the file's end.
    const Bytes bytes = Ebml() + El(0x18538067, Tracks() + El(0x1F43B675, cluster + c.inside) + El(0xEC, Bytes(40, '\0')));
    WebmReader reader = Reader(bytes);
    ASSERT_TRUE(reader.ReadHeader()) << reader.Error();
    EXPECT_TRUE(ReadAll(reader).empty());
    EXPECT_NE(reader.Error().find("damaged"), std::string::npos) << reader.Error();
  }
}

// A Video inside a Video, as deep as the file goes, is passed over rather than followed down.
TEST(WebmReader, NestedTrackHeadersAreNotFollowed) {
  Bytes nested;
  for (int i = 0; i < 200000; ++i) nested += "\xE0\xFF";
  const Bytes video = El(0xAE, Uint(0xD7, 1, 1) + Uint(0x83, 1, 1) + El(0x86, "V_AV1") +
                                   El(0xE0, Uint(0xB0, 64, 2) + Uint(0xBA, 36, 2) + nested));
  const Bytes bytes = Ebml() + El(0x18538067, El(0x1654AE6B, video));
  WebmReader reader = Reader(bytes);
  ASSERT_TRUE(reader.ReadHeader()) << reader.Error();
  ASSERT_EQ(reader.Tracks().size(), 1u);
  EXPECT_EQ(reader.Tracks()[0].width, 64);
  EXPECT_EQ(reader.Tracks()[0].height, 36);
}

}  // namespace
}  // namespace tovik
