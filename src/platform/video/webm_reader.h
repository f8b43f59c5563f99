#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tovik {

// The part of Matroska that WebM files use: the EBML header, the segment's info and tracks, then
// clusters of blocks (simple blocks and block groups, with any lacing), read front to back. Seek
// heads, cues, tags and anything unknown are skipped. Runtime-internal, used by the decode
// session and the clip's header probe.
class WebmReader {
 public:
  struct Track {
    enum class Kind { Video,
                      Audio,
                      Other };
    std::uint64_t number = 0;
    Kind kind = Kind::Other;
    std::string codec;  // "V_AV1", "A_OPUS", ...
    std::vector<std::uint8_t> codecPrivate;
    int width = 0;
    int height = 0;
    int channels = 0;
    double sampleRate = 0.0;
    // Nanoseconds; 0 when the file does not say.
    std::int64_t defaultDuration = 0;
    std::int64_t codecDelay = 0;
  };

  // One coded frame of one track, its time in nanoseconds from the segment's start.
  struct Frame {
    std::uint64_t track = 0;
    std::int64_t time = 0;
    // Nanoseconds; 0 when the block does not say.
    std::int64_t duration = 0;
    // Nanoseconds of decoded sound past the end of this frame that are not part of the clip.
    std::int64_t discardPadding = 0;
    bool key = false;
    std::vector<std::uint8_t> data;
  };

  // Where the bytes come from: a file, or memory for the fuzz target.
  class Source {
   public:
    virtual ~Source() = default;
    // Copies up to `size` bytes at `offset`; the count copied, short only at the end.
    virtual std::size_t Read(std::uint64_t offset, std::uint8_t* out, std::size_t size) = 0;
    virtual std::uint64_t Size() const = 0;
  };
  static std::unique_ptr<Source> FileSource(const std::filesystem::path& path, std::string& error);
  // `bytes` must outlive the reader.
  static std::unique_ptr<Source> MemorySource(std::span<const std::uint8_t> bytes);

  explicit WebmReader(std::unique_ptr<Source> source);
  ~WebmReader();
  WebmReader(const WebmReader&) = delete;
  WebmReader& operator=(const WebmReader&) = delete;

  // Reads up to the first cluster. False, with Error() set, when this is no WebM or Matroska
  // file or its header is damaged or cut short.
  bool ReadHeader();
  const std::vector<Track>& Tracks() const { return tracks; }
  // The first track of this kind, or null.
  const Track* Find(Track::Kind kind) const;
  // Seconds; 0 when the file does not say.
  double Duration() const { return duration; }
  // Nanoseconds a tick of the file's times stands for: its times are rounded to this.
  std::int64_t Tick() const { return timecodeScale; }

  // The next frame of any track, in file order. False at the end of the file, and where the file
  // is damaged or cut short from there on, with Error() saying so.
  bool Next(Frame& frame);
  const std::string& Error() const { return error; }

 private:
  struct Element;
  bool ReadElement(std::uint64_t at, std::uint64_t end, Element& element);
  bool ReadBytes(std::uint64_t at, std::uint64_t size, std::vector<std::uint8_t>& out);
  bool ReadInfo(const Element& info);
  bool ReadTracks(const Element& list);
  bool ReadTrack(const Element& entry);
  bool ReadBlock(const Element& block, bool simple, std::int64_t duration, std::int64_t discardPadding);
  bool ReadGroup(const Element& group);
  bool Fail(std::string reason);

  std::unique_ptr<Source> source;
  std::vector<Track> tracks;
  double duration = 0.0;
  std::int64_t timecodeScale = 1000000;
  std::uint64_t segmentEnd = 0;
  // Where the next element of the segment starts, and the cluster being read.
  std::uint64_t position = 0;
  std::uint64_t clusterEnd = 0;
  bool inCluster = false;
  bool clusterUnknown = false;
  std::int64_t clusterTime = 0;
  // Frames of a laced block not yet handed out.
  std::vector<Frame> pending;
  std::size_t pendingNext = 0;
  std::string error;
};

}  // namespace tovik
