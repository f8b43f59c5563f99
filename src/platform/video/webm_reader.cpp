#include "platform/video/webm_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tovik {
namespace {

// Element ids, with their length marker, as the format writes them.
enum : std::uint32_t {
  kEbml = 0x1A45DFA3,
  kDocType = 0x4282,
  kSegment = 0x18538067,
  kSeekHead = 0x114D9B74,
  kInfo = 0x1549A966,
  kTimecodeScale = 0x2AD7B1,
  kDuration = 0x4489,
  kTracks = 0x1654AE6B,
  kTrackEntry = 0xAE,
  kTrackNumber = 0xD7,
  kTrackType = 0x83,
  kCodecId = 0x86,
  kCodecPrivate = 0x63A2,
  kDefaultDuration = 0x23E383,
  kCodecDelay = 0x56AA,
  kContentEncodings = 0x6D80,
  kVideo = 0xE0,
  kPixelWidth = 0xB0,
  kPixelHeight = 0xBA,
  kAudio = 0xE1,
  kSamplingFrequency = 0xB5,
  kChannels = 0x9F,
  kCluster = 0x1F43B675,
  kTimecode = 0xE7,
  kSimpleBlock = 0xA3,
  kBlockGroup = 0xA0,
  kBlock = 0xA1,
  kBlockDuration = 0x9B,
  kReferenceBlock = 0xFB,
  kDiscardPadding = 0x75A2,
  kCues = 0x1C53BB6B,
  kTags = 0x1254C367,
  kChapters = 0x1043A770,
  kAttachments = 0x1941A469,
};

// Bounds that no real clip comes near, so a damaged size cannot ask for gigabytes.
constexpr std::uint64_t kMaxBlock = 64u << 20;
constexpr std::uint64_t kMaxSmall = 1u << 20;
constexpr std::size_t kMaxTracks = 64;
constexpr std::size_t kMaxLaced = 256;

bool TopLevel(std::uint32_t id) {
  switch (id) {
    case kCluster:
    case kCues:
    case kTags:
    case kChapters:
    case kAttachments:
    case kSeekHead:
    case kInfo:
    case kTracks:
      return true;
    default:
      return false;
  }
}

class FileBytes : public WebmReader::Source {
 public:
  FileBytes(std::FILE* file, std::uint64_t size) : file(file), size(size) {}
  ~FileBytes() override { std::fclose(file); }

  std::size_t Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) override {
    if (offset >= size) return 0;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset));
    if (count >= kCache) return Direct(offset, out, count);
    if (offset < cacheStart || offset + count > cacheStart + cached) {
      // Reads go front to back in small pieces: one read a cache-full serves many.
      cached = Direct(offset, cache, kCache);
      cacheStart = offset;
    }
    std::size_t have = offset + count <= cacheStart + cached ? count : static_cast<std::size_t>(cacheStart + cached - offset);
    std::memcpy(out, cache + (offset - cacheStart), have);
    return have;
  }
  std::uint64_t Size() const override { return size; }

 private:
  static constexpr std::size_t kCache = 64 * 1024;
  std::size_t Direct(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
    return std::fread(out, 1, count, file);
  }

  std::FILE* file;
  std::uint64_t size;
  std::uint8_t cache[kCache];
  std::uint64_t cacheStart = 0;
  std::size_t cached = 0;
};

class MemoryBytes : public WebmReader::Source {
 public:
  explicit MemoryBytes(std::span<const std::uint8_t> bytes) : bytes(bytes) {}
  std::size_t Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) override {
    if (offset >= bytes.size()) return 0;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes.size() - offset));
    std::memcpy(out, bytes.data() + offset, count);
    return count;
  }
  std::uint64_t Size() const override { return bytes.size(); }

 private:
  std::span<const std::uint8_t> bytes;
};

// A variable-length integer at `p` (of `size` bytes): its length, 0 when damaged, -1 when the
// bytes end inside it. `keepMarker` keeps the length bits, as ids are written.
int ReadVint(const std::uint8_t* p, std::size_t size, int maxLength, bool keepMarker, std::uint64_t& value, bool& allOnes) {
  if (size == 0) return -1;
  if (p[0] == 0) return 0;
  const int length = std::countl_zero(p[0]) + 1;
  if (length > maxLength) return 0;
  if (static_cast<std::size_t>(length) > size) return -1;
  value = keepMarker ? p[0] : p[0] & (0xFFu >> length);
  bool ones = ((p[0] | (0xFF00u >> length)) & 0xFFu) == 0xFFu;
  for (int i = 1; i < length; ++i) {
    value = (value << 8) | p[i];
    ones = ones && p[i] == 0xFF;
  }
  allOnes = ones;
  return length;
}

std::uint64_t BigEndian(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t v = 0;
  for (std::uint8_t b : bytes) v = (v << 8) | b;
  return v;
}

}  // namespace

struct WebmReader::Element {
  std::uint32_t id = 0;
  std::uint64_t start = 0;
  std::uint64_t dataStart = 0;
  std::uint64_t end = 0;
  bool unknownSize = false;
  std::uint64_t Size() const { return end - dataStart; }
};

std::unique_ptr<WebmReader::Source> WebmReader::FileSource(const std::filesystem::path& path, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = std::filesystem::exists(path, ec) ? "not a file" : "no such file";
    return nullptr;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = std::string("cannot be opened: ") + std::strerror(errno);
    return nullptr;
  }
  std::uint64_t size = 0;
  if (fseeko(file, 0, SEEK_END) == 0) size = static_cast<std::uint64_t>(std::max<off_t>(ftello(file), 0));
  return std::make_unique<FileBytes>(file, size);
}

std::unique_ptr<WebmReader::Source> WebmReader::MemorySource(std::span<const std::uint8_t> bytes) {
  return std::make_unique<MemoryBytes>(bytes);
}

WebmReader::WebmReader(std::unique_ptr<Source> source) : source(std::move(source)) {}
WebmReader::~WebmReader() = default;

bool WebmReader::Fail(std::string reason) {
  if (error.empty()) error = std::move(reason);
  return false;
}

bool WebmReader::ReadElement(std::uint64_t at, std::uint64_t end, Element& element) {
  std::uint8_t head[12];
  const std::size_t got = source->Read(at, head, sizeof head);
  std::uint64_t id = 0, size = 0;
  bool ones = false;
  const int idLength = ReadVint(head, got, 4, true, id, ones);
  if (idLength <= 0) return Fail(idLength < 0 ? "cut short" : "damaged");
  const int sizeLength = ReadVint(head + idLength, got - idLength, 8, false, size, ones);
  if (sizeLength <= 0) return Fail(sizeLength < 0 ? "cut short" : "damaged");
  element.id = static_cast<std::uint32_t>(id);
  element.start = at;
  element.dataStart = at + idLength + sizeLength;
  element.unknownSize = ones;
  if (element.dataStart > end) return Fail(end >= source->Size() ? "cut short" : "damaged: an element runs past the one it lies in");
  if (ones) {
    element.end = end;
  } else {
    if (size > end - std::min(end, element.dataStart)) {
      // Past the end of a file whose last element holds it is a file cut short.
      return Fail(end >= source->Size() ? "cut short" : "damaged: an element runs past the one it lies in");
    }
    element.end = element.dataStart + size;
  }
  return true;
}

bool WebmReader::ReadBytes(std::uint64_t at, std::uint64_t size, std::vector<std::uint8_t>& out) {
  if (at > source->Size() || size > source->Size() - at) return Fail("cut short");
  out.resize(static_cast<std::size_t>(size));
  if (size == 0) return true;
  if (source->Read(at, out.data(), out.size()) != out.size()) return Fail("cut short");
  return true;
}

const WebmReader::Track* WebmReader::Find(Track::Kind kind) const {
  for (const Track& t : tracks)
    if (t.kind == kind) return &t;
  return nullptr;
}

bool WebmReader::ReadHeader() {
  Element ebml;
  if (!ReadElement(0, source->Size(), ebml) || ebml.id != kEbml || ebml.unknownSize || ebml.Size() > kMaxSmall) {
    error.clear();
    return Fail(source->Size() == 0 ? "an empty file" : "not a WebM file");
  }
  std::string docType;
  std::vector<std::uint8_t> bytes;
  for (std::uint64_t at = ebml.dataStart; at < ebml.end;) {
    Element e;
    if (!ReadElement(at, ebml.end, e)) return false;
    if (e.id == kDocType) {
      if (!ReadBytes(e.dataStart, e.Size(), bytes)) return false;
      docType.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
    }
    at = e.end;
  }
  if (docType != "webm" && docType != "matroska") return Fail("not a WebM file (its type is \"" + docType + "\")");

  Element segment;
  for (std::uint64_t at = ebml.end;; at = segment.end) {
    if (at >= source->Size()) return Fail("cut short: no segment");
    if (!ReadElement(at, std::numeric_limits<std::uint64_t>::max(), segment)) return false;
    if (segment.id == kSegment) break;
    if (segment.unknownSize) return Fail("damaged");
  }
  // A segment of unknown size, as a live stream writes it, lasts to the end of the file.
  segmentEnd = segment.unknownSize ? source->Size() : segment.end;
  bool haveTracks = false;
  for (position = segment.dataStart; position < segmentEnd;) {
    Element e;
    if (!ReadElement(position, segmentEnd, e)) return false;
    if (e.id == kCluster) break;
    if (e.unknownSize) return Fail("damaged");
    if (e.id == kInfo && !ReadInfo(e)) return false;
    if (e.id == kTracks) {
      if (!ReadTracks(e)) return false;
      haveTracks = true;
    }
    position = e.end;
  }
  if (!haveTracks) return Fail(segmentEnd > source->Size() ? "cut short: no tracks" : "no tracks");
  return true;
}

bool WebmReader::ReadInfo(const Element& info) {
  double units = 0.0;
  std::vector<std::uint8_t> bytes;
  for (std::uint64_t at = info.dataStart; at < info.end;) {
    Element e;
    if (!ReadElement(at, info.end, e)) return false;
    at = e.end;
    if (e.id != kTimecodeScale && e.id != kDuration) continue;
    if (e.Size() > 8 || !ReadBytes(e.dataStart, e.Size(), bytes)) return Fail("damaged");
    if (e.id == kTimecodeScale) {
      std::uint64_t scale = BigEndian(bytes);
      // Up to a second a tick; a scale of 0 is a damaged file.
      if (scale == 0 || scale > 1000000000) return Fail("damaged: a time scale of " + std::to_string(scale));
      timecodeScale = static_cast<std::int64_t>(scale);
    } else if (bytes.size() == 4) {
      std::uint32_t raw = static_cast<std::uint32_t>(BigEndian(bytes));
      units = std::bit_cast<float>(raw);
    } else if (bytes.size() == 8) {
      units = std::bit_cast<double>(BigEndian(bytes));
    }
  }
  const double seconds = units * static_cast<double>(timecodeScale) / 1e9;
  duration = std::isfinite(seconds) && seconds > 0 && seconds < 1e7 ? seconds : 0.0;
  return true;
}

bool WebmReader::ReadTracks(const Element& list) {
  for (std::uint64_t at = list.dataStart; at < list.end;) {
    Element e;
    if (!ReadElement(at, list.end, e)) return false;
    at = e.end;
    if (e.id != kTrackEntry) continue;
    if (tracks.size() >= kMaxTracks) return Fail("damaged: more than " + std::to_string(kMaxTracks) + " tracks");
    if (!ReadTrack(e)) return false;
  }
  return true;
}

bool WebmReader::ReadTrack(const Element& entry) {
  Track track;
  int type = 0;
  bool encoded = false;
  std::vector<std::uint8_t> bytes;
  // Walks the entry and its Video and Audio children, which hold only numbers: a Video or Audio
  // nested deeper is skipped, so a damaged file cannot recurse once per two bytes of it.
  auto walk = [&](auto&& self, const Element& parent, bool top) -> bool {
    for (std::uint64_t at = parent.dataStart; at < parent.end;) {
      Element e;
      if (!ReadElement(at, parent.end, e)) return false;
      at = e.end;
      if (e.id == kVideo || e.id == kAudio) {
        if (top && !self(self, e, false)) return false;
        continue;
      }
      if (e.id == kContentEncodings) encoded = true;
      if (e.id == kCodecId || e.id == kCodecPrivate) {
        if (e.Size() > kMaxSmall) return Fail("damaged: a track header of " + std::to_string(e.Size()) + " bytes");
        if (!ReadBytes(e.dataStart, e.Size(), bytes)) return false;
        if (e.id == kCodecId) track.codec.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
        else
          track.codecPrivate = bytes;
        continue;
      }
      const bool number = e.id == kTrackNumber || e.id == kTrackType || e.id == kDefaultDuration || e.id == kCodecDelay ||
                          e.id == kPixelWidth || e.id == kPixelHeight || e.id == kChannels || e.id == kSamplingFrequency;
      if (!number) continue;
      if (e.Size() > 8 || !ReadBytes(e.dataStart, e.Size(), bytes)) return Fail("damaged");
      const std::uint64_t v = BigEndian(bytes);
      const auto clamped = [](std::uint64_t x, std::uint64_t top) { return static_cast<std::int64_t>(std::min(x, top)); };
      switch (e.id) {
        case kTrackNumber: track.number = v; break;
        case kTrackType: type = static_cast<int>(std::min<std::uint64_t>(v, 255)); break;
        case kDefaultDuration: track.defaultDuration = clamped(v, 1000000000000ull); break;
        case kCodecDelay: track.codecDelay = clamped(v, 1000000000000ull); break;
        case kPixelWidth: track.width = static_cast<int>(clamped(v, 1 << 16)); break;
        case kPixelHeight: track.height = static_cast<int>(clamped(v, 1 << 16)); break;
        case kChannels: track.channels = static_cast<int>(clamped(v, 255)); break;
        case kSamplingFrequency:
          track.sampleRate = bytes.size() == 4   ? std::bit_cast<float>(static_cast<std::uint32_t>(v))
                             : bytes.size() == 8 ? std::bit_cast<double>(v)
                                                 : 0.0;
          if (!std::isfinite(track.sampleRate)) track.sampleRate = 0.0;
          break;
      }
    }
    return true;
  };
  if (!walk(walk, entry, true)) return false;
  // A compressed or encrypted track is not one the decoders can take.
  if (!encoded && track.number != 0) {
    track.kind = type == 1 ? Track::Kind::Video : type == 2 ? Track::Kind::Audio
                                                            : Track::Kind::Other;
  }
  tracks.push_back(std::move(track));
  return true;
}

bool WebmReader::ReadGroup(const Element& group) {
  std::int64_t blockDuration = 0, discardPadding = 0;
  bool reference = false;
  Element block;
  bool haveBlock = false;
  std::vector<std::uint8_t> bytes;
  for (std::uint64_t at = group.dataStart; at < group.end;) {
    Element e;
    if (!ReadElement(at, group.end, e)) return false;
    at = e.end;
    if (e.id == kBlock) {
      block = e;
      haveBlock = true;
    } else if (e.id == kReferenceBlock) {
      reference = true;
    } else if (e.id == kBlockDuration || e.id == kDiscardPadding) {
      if (e.Size() > 8 || !ReadBytes(e.dataStart, e.Size(), bytes)) return Fail("damaged");
      std::uint64_t v = BigEndian(bytes);
      if (e.id == kBlockDuration) {
        blockDuration = static_cast<std::int64_t>(std::min<std::uint64_t>(v, 1u << 30)) * timecodeScale;
      } else if (!bytes.empty()) {
        // Signed, in nanoseconds.
        std::int64_t signedValue = static_cast<std::int64_t>(v << (64 - 8 * bytes.size())) >> (64 - 8 * bytes.size());
        discardPadding = std::clamp<std::int64_t>(signedValue, 0, 1000000000);
      }
    }
  }
  if (!haveBlock) return true;
  if (!ReadBlock(block, false, blockDuration, discardPadding)) return false;
  for (Frame& f : pending) f.key = !reference;
  return true;
}

bool WebmReader::ReadBlock(const Element& block, bool simple, std::int64_t blockDuration, std::int64_t discardPadding) {
  if (block.Size() > kMaxBlock) return Fail("damaged: a block of " + std::to_string(block.Size()) + " bytes");
  std::vector<std::uint8_t> bytes;
  if (!ReadBytes(block.dataStart, block.Size(), bytes)) return false;
  std::uint64_t track = 0;
  bool ones = false;
  const int trackLength = ReadVint(bytes.data(), bytes.size(), 8, false, track, ones);
  if (trackLength <= 0 || bytes.size() < static_cast<std::size_t>(trackLength) + 3) return Fail("damaged: a short block");
  std::size_t p = static_cast<std::size_t>(trackLength);
  const auto relative = static_cast<std::int16_t>((bytes[p] << 8) | bytes[p + 1]);
  const std::uint8_t flags = bytes[p + 2];
  p += 3;

  std::int64_t ticks = 0, time = 0;
  if (__builtin_add_overflow(clusterTime, static_cast<std::int64_t>(relative), &ticks) ||
      __builtin_mul_overflow(ticks, timecodeScale, &time)) {
    return Fail("damaged: a time out of range");
  }

  // The sizes of a laced block's frames; one frame fills an unlaced block.
  std::vector<std::size_t> sizes;
  const int lacing = (flags >> 1) & 3;
  if (lacing == 0) {
    sizes.push_back(bytes.size() - p);
  } else {
    if (p >= bytes.size()) return Fail("damaged: a short block");
    const std::size_t count = static_cast<std::size_t>(bytes[p++]) + 1;
    if (count > kMaxLaced) return Fail("damaged: a block of " + std::to_string(count) + " frames");
    std::size_t listed = 0;
    if (lacing == 1) {
      for (std::size_t i = 0; i + 1 < count; ++i) {
        std::size_t size = 0;
        for (;;) {
          if (p >= bytes.size()) return Fail("damaged: a short block");
          const std::uint8_t b = bytes[p++];
          size += b;
          if (b != 255) break;
        }
        sizes.push_back(size);
        listed += size;
      }
    } else if (lacing == 3) {
      std::int64_t size = 0;
      for (std::size_t i = 0; i + 1 < count; ++i) {
        std::uint64_t raw = 0;
        const int n = ReadVint(bytes.data() + p, bytes.size() - p, 8, false, raw, ones);
        if (n <= 0) return Fail("damaged: a short block");
        p += static_cast<std::size_t>(n);
        if (i == 0) {
          size = static_cast<std::int64_t>(std::min<std::uint64_t>(raw, kMaxBlock));
        } else {
          // Each later size is a signed difference to the one before.
          const std::int64_t bias = (std::int64_t{1} << (7 * n - 1)) - 1;
          size += static_cast<std::int64_t>(std::min<std::uint64_t>(raw, kMaxBlock * 2)) - bias;
        }
        if (size < 0 || size > static_cast<std::int64_t>(kMaxBlock)) return Fail("damaged: a laced block");
        sizes.push_back(static_cast<std::size_t>(size));
        listed += static_cast<std::size_t>(size);
      }
    } else {
      const std::size_t rest = bytes.size() - p;
      if (rest % count != 0) return Fail("damaged: a laced block");
      sizes.assign(count - 1, rest / count);
      listed = rest - rest / count;
    }
    if (listed > bytes.size() - p) return Fail("damaged: a laced block");
    sizes.push_back(bytes.size() - p - listed);
  }

  std::int64_t step = 0;
  for (const Track& t : tracks)
    if (t.number == track) step = t.defaultDuration;
  pending.clear();
  pendingNext = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    Frame f;
    f.track = track;
    f.time = time + static_cast<std::int64_t>(i) * step;
    f.duration = sizes.size() == 1 ? blockDuration : step;
    f.key = simple ? (flags & 0x80) != 0 : true;
    if (i + 1 == sizes.size()) f.discardPadding = discardPadding;
    f.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(p), bytes.begin() + static_cast<std::ptrdiff_t>(p + sizes[i]));
    p += sizes[i];
    pending.push_back(std::move(f));
  }
  return true;
}

bool WebmReader::Next(Frame& frame) {
  for (;;) {
    if (pendingNext < pending.size()) {
      frame = std::move(pending[pendingNext++]);
      return true;
    }
    if (!error.empty()) return false;
    if (inCluster && position >= clusterEnd) inCluster = false;
    if (!inCluster) {
      if (position >= segmentEnd) return false;
      Element e;
      if (!ReadElement(position, segmentEnd, e)) return false;
      if (e.id == kCluster) {
        inCluster = true;
        clusterUnknown = e.unknownSize;
        clusterEnd = e.end;
        clusterTime = 0;
        position = e.dataStart;
      } else {
        if (e.unknownSize) return Fail("damaged");
        position = e.end;
      }
      continue;
    }
    Element e;
    if (!ReadElement(position, clusterEnd, e)) return false;
    // A cluster of unknown size ends where the next one (or anything else of the segment) starts.
    if (clusterUnknown && TopLevel(e.id)) {
      inCluster = false;
      continue;
    }
    if (e.unknownSize) return Fail("damaged");
    position = e.end;
    if (e.id == kTimecode) {
      std::vector<std::uint8_t> bytes;
      if (e.Size() > 8 || !ReadBytes(e.dataStart, e.Size(), bytes)) return Fail("damaged");
      const std::uint64_t v = BigEndian(bytes);
      if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return Fail("damaged: a time out of range");
      clusterTime = static_cast<std::int64_t>(v);
    } else if (e.id == kSimpleBlock) {
      if (!ReadBlock(e, true, 0, 0)) return false;
    } else if (e.id == kBlockGroup) {
      if (!ReadGroup(e)) return false;
    }
  }
}

}  // namespace tovik
