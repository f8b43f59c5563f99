/*
 * Sets up FFmpeg objects and converts decoded sound to the mixer's format. A caller opens the
 * container, picks a stream, opens its decoder and builds the resampler from that opened decoder.
 * Decoded frames then go through ResampleInto one by one, and a final null frame collects what the
 * resampler still holds. The opening functions return an owning pointer, or null with a reason in
 * `error`.
 */
#include "platform/video/ffmpeg/ffmpeg_util.h"

#include <algorithm>
#include <mutex>

#include "platform/audio/audio_format.h"

namespace tovik::ffmpeg {

void QuietLibraryLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

FormatPtr OpenInput(const std::filesystem::path& path, const AVIOInterruptCB* interrupt,
                    std::string& error) {
  QuietLibraryLog();
  std::error_code ec;
  // The error_code overloads report a bad path through the return value instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = std::filesystem::exists(path, ec) ? "not a file" : "no such file";
    return nullptr;
  }
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) {
    error = "out of memory";
    return nullptr;
  }
  // Set before opening, because the open call itself reads from the file and may block.
  if (interrupt != nullptr) raw->interrupt_callback = *interrupt;
  // avformat_open_input frees the context itself when it fails.
  int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (rc < 0) {
    error = ErrorText(rc);
    return nullptr;
  }
  FormatPtr format(raw);
  return format;
}

CodecPtr OpenDecoder(const AVStream* stream, std::string& error) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) {
    error = std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id);
    return nullptr;
  }
  CodecPtr context(avcodec_alloc_context3(codec));
  if (!context) {
    error = "out of memory";
    return nullptr;
  }
  int rc = avcodec_parameters_to_context(context.get(), stream->codecpar);
  if (rc >= 0) {
    // Tells the decoder the unit of packet timestamps, which it needs when it has to adjust them,
    // as when trimming sound samples.
    context->pkt_timebase = stream->time_base;
    context->thread_count = 1;
    rc = avcodec_open2(context.get(), codec, nullptr);
  }
  if (rc < 0) {
    error = ErrorText(rc);
    return nullptr;
  }
  return context;
}

SwrPtr OpenStereoResampler(const AVCodecContext* decoder, std::string& error) {
  // A WAV header may leave the channel order unset; the channel count says what it means.
  AVChannelLayout inLayout{};
  if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&inLayout, decoder->ch_layout.nb_channels);
  } else {
    av_channel_layout_copy(&inLayout, &decoder->ch_layout);
  }
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* raw = nullptr;
  int rc = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, audio::kSampleRate, &inLayout,
                               decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
  // The resampler took its own copy of the layout, so this one can be released on success and
  // failure alike.
  av_channel_layout_uninit(&inLayout);
  SwrPtr swr(raw);
  // A mono prompt plays at full level in both ears, not 3 dB down as a centre speaker would.
  if (rc >= 0 && decoder->ch_layout.nb_channels == 1) {
    // One gain per output channel for the single input: a sample of 0.5 becomes 0.5 left and 0.5
    // right. The matrix must be set before swr_init.
    const double both[2] = {1.0, 1.0};
    rc = swr_set_matrix(swr.get(), both, 1);
  }
  if (rc >= 0) rc = swr_init(swr.get());
  if (rc < 0) {
    error = "resampler: " + ErrorText(rc);
    return nullptr;
  }
  return swr;
}

bool ResampleInto(SwrContext* swr, const AVFrame* frame, std::vector<float>& out) {
  int inFrames = frame != nullptr ? frame->nb_samples : 0;
  // An upper bound that includes samples buffered from earlier calls; the real count is known only
  // after converting.
  int room = swr_get_out_samples(swr, inFrames);
  if (room < 0) return false;
  if (room == 0) return true;
  std::size_t used = out.size();
  out.resize(used + static_cast<std::size_t>(room) * audio::kChannels);
  auto* dest = reinterpret_cast<std::uint8_t*>(out.data() + used);
  const auto** source = frame != nullptr ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr;
  int made = swr_convert(swr, &dest, room, source, inFrames);
  // Trims the unused room: with room for 1100 stereo frames and 1024 made, 2200 floats were added
  // and 2048 stay. A failed conversion leaves `out` as long as it was.
  out.resize(used + static_cast<std::size_t>(std::max(made, 0)) * audio::kChannels);
  return made >= 0;
}

}  // namespace tovik::ffmpeg
