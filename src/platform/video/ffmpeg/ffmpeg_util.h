#pragma once

// FFmpeg plumbing of the media plugin, shared by its sound and video decoders. Runtime-internal:
// controllers never include this.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace tovik::ffmpeg {

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwrFreer {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct SwsFreer {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFreer>;

// FFmpeg's own chatter would interleave with the debug log; our callers report failures themselves.
void QuietLibraryLog();

std::string ErrorText(int code);

// Opens a container and reads its stream headers. `interrupt` (may be null) lets a worker abort
// blocking reads. On failure returns null and sets `error`.
FormatPtr OpenInput(const std::filesystem::path& path, const AVIOInterruptCB* interrupt,
                    std::string& error);

// Opens a decoder for one stream, single-threaded: the decode worker is the only thread we use.
CodecPtr OpenDecoder(const AVStream* stream, std::string& error);

// A resampler from the decoder's sound to the mixer's float stereo 48 kHz; mono plays at full
// level in both channels.
SwrPtr OpenStereoResampler(const AVCodecContext* decoder, std::string& error);

// Appends what `frame` yields through `swr` (null `frame`: the resampler's tail) to `out`.
bool ResampleInto(SwrContext* swr, const AVFrame* frame, std::vector<float>& out);

}  // namespace tovik::ffmpeg
