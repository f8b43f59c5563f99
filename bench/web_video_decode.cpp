// The AV1 decoder the desktop app links (dav1d), built for the browser with one thread: decodes a
// clip's pictures as fast as it can, for bench/web_video_decode.mjs to weigh against the
// browser's own decoder on the same packets, which it hands out too.
#include <dav1d/dav1d.h>
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/video/dav1d_settings.h"
#include "platform/video/webm_reader.h"

namespace {

using tovik::WebmReader;

std::vector<std::uint8_t> file;
WebmReader::Track video;
std::vector<WebmReader::Frame> packets;

// Takes every picture the decoder has ready; false on a decoding error.
bool Drain(Dav1dContext* context, int& pictures) {
  for (;;) {
    Dav1dPicture picture{};
    const int rc = dav1d_get_picture(context, &picture);
    if (rc == DAV1D_ERR(EAGAIN)) return true;
    if (rc < 0) return false;
    ++pictures;
    dav1d_picture_unref(&picture);
  }
}

}  // namespace

extern "C" {

// Where the page puts the clip's bytes.
EMSCRIPTEN_KEEPALIVE std::uint8_t* bench_buffer(int size) {
  file.assign(static_cast<std::size_t>(size), 0);
  return file.data();
}

// Reads the clip in the buffer: the count of its picture packets, or -1 when it has no AV1 track.
EMSCRIPTEN_KEEPALIVE int bench_open() {
  WebmReader reader(WebmReader::MemorySource(file));
  if (!reader.ReadHeader()) return -1;
  const WebmReader::Track* track = reader.Find(WebmReader::Track::Kind::Video);
  if (track == nullptr || track->codec != "V_AV1") return -1;
  video = *track;
  packets.clear();
  for (WebmReader::Frame f; reader.Next(f);)
    if (f.track == video.number && !f.data.empty()) packets.push_back(std::move(f));
  return static_cast<int>(packets.size());
}

EMSCRIPTEN_KEEPALIVE int bench_width() { return video.width; }
EMSCRIPTEN_KEEPALIVE int bench_height() { return video.height; }
// How long each picture shows, 0 when the file does not say.
EMSCRIPTEN_KEEPALIVE double bench_frame_seconds() { return static_cast<double>(video.defaultDuration) / 1e9; }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* bench_codec_private() { return video.codecPrivate.data(); }
EMSCRIPTEN_KEEPALIVE int bench_codec_private_size() { return static_cast<int>(video.codecPrivate.size()); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* bench_packet(int i) { return packets[static_cast<std::size_t>(i)].data.data(); }
EMSCRIPTEN_KEEPALIVE int bench_packet_size(int i) { return static_cast<int>(packets[static_cast<std::size_t>(i)].data.size()); }
EMSCRIPTEN_KEEPALIVE int bench_packet_key(int i) { return packets[static_cast<std::size_t>(i)].key ? 1 : 0; }
// Microseconds, as WebCodecs counts.
EMSCRIPTEN_KEEPALIVE double bench_packet_time(int i) {
  return static_cast<double>(packets[static_cast<std::size_t>(i)].time) / 1000.0;
}

// Decodes every picture packet `passes` times over, set up as the app's decoder is; the pictures
// decoded, or -1 when the decoder fails.
EMSCRIPTEN_KEEPALIVE int bench_dav1d(int passes) {
  int pictures = 0;
  for (int pass = 0; pass < passes; ++pass) {
    const Dav1dSettings settings = tovik::ClipDav1dSettings();
    Dav1dContext* context = nullptr;
    if (dav1d_open(&context, &settings) < 0) return -1;
    bool ok = true;
    for (const WebmReader::Frame& packet : packets) {
      Dav1dData data{};
      std::uint8_t* bytes = dav1d_data_create(&data, packet.data.size());
      if (bytes == nullptr) {
        ok = false;
        break;
      }
      std::memcpy(bytes, packet.data.data(), packet.data.size());
      while (ok && data.sz > 0) {
        const int rc = dav1d_send_data(context, &data);
        if (rc == DAV1D_ERR(EAGAIN)) {
          ok = Drain(context, pictures);
          continue;
        }
        ok = rc >= 0;
        break;
      }
      if (data.sz > 0) dav1d_data_unref(&data);
      ok = ok && Drain(context, pictures);
      if (!ok) break;
    }
    // What is still inside the decoder comes out once it is asked with no more data.
    for (int before = -1; ok && before != pictures;) {
      before = pictures;
      Dav1dPicture picture{};
      if (dav1d_get_picture(context, &picture) == 0) {
        ++pictures;
        dav1d_picture_unref(&picture);
      }
    }
    dav1d_close(&context);
    if (!ok) return -1;
  }
  return pictures;
}
}
