/*
 * Walks the nested boxes of an ISO media file to get the first usable video track's size and
 * length without decoding anything. ReadMp4Header hops over the top-level boxes by seeking, loads
 * only the movie box into memory, and hands each track in it to VideoTrack, which descends with
 * Children and Find. Boxes are views into that one buffer, so the buffer and the box lists must
 * outlive every use of them. Broken structure gives an empty result, not an error.
 */
#include "platform/video/mp4_header.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace tovik {
namespace {

// A header larger than this is not a clip of ours; reading it would cost more than FFmpeg.
constexpr std::uint64_t kMaxHeader = 8u << 20;

// Reads a big-endian number of at most 8 bytes: 00 00 01 02 gives 258. It checks no bounds, so
// callers must know the bytes are there.
std::uint64_t Be(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// One box inside `data`: its type and body.
struct Box {
  std::string_view type;
  // Points into the caller's buffer and owns nothing; size leaves out the box's own 8 or 16 header
  // bytes.
  const std::uint8_t* body = nullptr;
  std::size_t size = 0;
};

// The boxes directly inside a body; stops at the first that runs past its end.
std::vector<Box> Children(const std::uint8_t* data, std::size_t size) {
  std::vector<Box> boxes;
  std::size_t at = 0;
  while (size - at >= 8) {
    std::uint64_t length = Be(data + at, 4);
    std::size_t head = 8;
    // A length of 1 means the real one follows the type as 8 bytes; 0 means the box runs to the
    // end of its parent.
    if (length == 1) {
      if (size - at < 16) break;
      length = Be(data + at + 8, 8);
      head = 16;
    } else if (length == 0) {
      length = size - at;
    }
    // Keeps `at` from passing `size`, so the unsigned subtractions cannot wrap, and makes each
    // pass advance by at least 8 bytes, so the loop ends.
    if (length < head || length > size - at) break;
    boxes.push_back({std::string_view(reinterpret_cast<const char*>(data + at + 4), 4), data + at + head,
                     static_cast<std::size_t>(length - head)});
    at += length;
  }
  return boxes;
}

// The first match, as a pointer into `boxes`: the list must be a named variable that outlives it,
// not a temporary.
const Box* Find(const std::vector<Box>& boxes, std::string_view type) {
  for (const Box& b : boxes) {
    if (b.type == type) return &b;
  }
  return nullptr;
}

// The movie's timescale, from mvhd.
std::uint64_t MovieTimescale(const Box& mvhd) {
  if (mvhd.size < 20) return 0;
  // Version 1 has 8-byte times before the timescale, version 0 has 4-byte ones, hence offset 20 or
  // 12. A body too short gives 0, which makes VideoTrack pass over the edit list.
  return mvhd.body[0] == 1 ? (mvhd.size >= 24 ? Be(mvhd.body + 20, 4) : 0) : Be(mvhd.body + 12, 4);
}

// Empty for a track that is not video or lacks a needed box; the caller then tries the next track.
std::optional<Mp4Header> VideoTrack(const Box& trak, std::uint64_t movieScale) {
  const auto inTrak = Children(trak.body, trak.size);
  const Box* mdia = Find(inTrak, "mdia");
  if (mdia == nullptr) return std::nullopt;
  const auto inMdia = Children(mdia->body, mdia->size);
  const Box* hdlr = Find(inMdia, "hdlr");
  if (hdlr == nullptr || hdlr->size < 12 || std::memcmp(hdlr->body + 8, "vide", 4) != 0) return std::nullopt;
  const Box* mdhd = Find(inMdia, "mdhd");
  const Box* minf = Find(inMdia, "minf");
  if (mdhd == nullptr || minf == nullptr) return std::nullopt;
  const auto inMinf = Children(minf->body, minf->size);
  const Box* stbl = Find(inMinf, "stbl");
  if (stbl == nullptr) return std::nullopt;
  const auto inStbl = Children(stbl->body, stbl->size);
  const Box* stsd = Find(inStbl, "stsd");
  // The first sample entry: version and flags, entry count, then a visual sample entry whose
  // width and height sit 24 bytes into its body.
  if (stsd == nullptr || stsd->size < 8) return std::nullopt;
  const auto entries = Children(stsd->body + 8, stsd->size - 8);
  if (entries.empty() || entries[0].size < 28) return std::nullopt;
  Mp4Header header;
  header.width = static_cast<int>(Be(entries[0].body + 24, 2));
  header.height = static_cast<int>(Be(entries[0].body + 26, 2));

  // Length: the edit list's when there is one (it trims the decoder's delay), else the media's.
  if (const Box* edts = Find(inTrak, "edts")) {
    const auto inEdts = Children(edts->body, edts->size);
    const Box* elst = Find(inEdts, "elst");
    if (elst != nullptr && elst->size >= 8 && movieScale > 0) {
      const bool wide = elst->body[0] == 1;
      // An entry is length, media time and a 4-byte rate: 8+8+4 bytes when wide, else 4+4+4.
      const std::size_t entry = wide ? 20 : 12;
      const std::uint64_t count = Be(elst->body + 4, 4);
      // Dividing, not multiplying, keeps a huge count from overflowing. A 20-byte narrow list has
      // room for (20-8)/12 = 1 entry; a count of 2 falls through to the media's length.
      if (count > 0 && count <= (elst->size - 8) / entry) {
        std::uint64_t total = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
          const std::uint8_t* e = elst->body + 8 + i * entry;
          const std::uint64_t length = Be(e, wide ? 8 : 4);
          const std::uint64_t mediaTime = Be(e + (wide ? 8 : 4), wide ? 8 : 4);
          // A media time of -1 marks an empty edit, which shows no media and so is not counted. At
          // a movie scale of 1000, an empty 500 and a real 4000 give 4.0 seconds.
          const bool empty = wide ? mediaTime == UINT64_MAX : mediaTime == 0xFFFFFFFFu;
          if (!empty) total += length;
        }
        header.duration = static_cast<double>(total) / static_cast<double>(movieScale);
        return header;
      }
    }
  }
  const bool wide = mdhd->size >= 1 && mdhd->body[0] == 1;
  if (mdhd->size < (wide ? 32u : 20u)) return std::nullopt;
  // The media has its own timescale, apart from the movie's: 450000 units at 90000 per second are
  // 5 seconds. A scale of 0 leaves the duration 0 but still returns the size.
  const std::uint64_t scale = Be(mdhd->body + (wide ? 20 : 12), 4);
  const std::uint64_t length = Be(mdhd->body + (wide ? 24 : 16), wide ? 8 : 4);
  if (scale > 0) header.duration = static_cast<double>(length) / static_cast<double>(scale);
  return header;
}

}  // namespace

std::optional<Mp4Header> ReadMp4Header(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  // A failed tellg gives -1, clamped to 0 so that it does not become a huge unsigned size; the
  // loop then never runs.
  const std::uint64_t fileSize = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
  std::uint64_t at = 0;
  bool first = true;
  // Top-level boxes: skip the media data (which may come first) and read only the movie box.
  while (fileSize - at >= 8) {
    std::uint8_t head[16];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(head), 8)) return std::nullopt;
    std::uint64_t length = Be(head, 4);
    std::uint64_t headSize = 8;
    if (length == 1) {
      if (!in.read(reinterpret_cast<char*>(head + 8), 8)) return std::nullopt;
      length = Be(head + 8, 8);
      headSize = 16;
    } else if (length == 0) {
      length = fileSize - at;
    }
    const std::string_view type(reinterpret_cast<const char*>(head + 4), 4);
    if (first && type != "ftyp") return std::nullopt;  // not an ISO media file
    first = false;
    if (length < headSize || length > fileSize - at) return std::nullopt;
    if (type == "moov") {
      // Checked before the buffer is allocated, since the length comes straight from the file.
      if (length - headSize > kMaxHeader) return std::nullopt;
      std::vector<std::uint8_t> body(static_cast<std::size_t>(length - headSize));
      // The stream already stands just past the 8 or 16 header bytes, so no seek is needed.
      if (!in.read(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(body.size()))) return std::nullopt;
      const auto inMoov = Children(body.data(), body.size());
      const Box* mvhd = Find(inMoov, "mvhd");
      const std::uint64_t movieScale = mvhd != nullptr ? MovieTimescale(*mvhd) : 0;
      for (const Box& b : inMoov) {
        if (b.type != "trak") continue;
        // Sound tracks come back empty and a zero size is passed over, so a later track can still
        // answer.
        if (auto header = VideoTrack(b, movieScale); header && header->width > 0 && header->height > 0) return header;
      }
      return std::nullopt;
    }
    at += length;
  }
  return std::nullopt;
}

}  // namespace tovik
