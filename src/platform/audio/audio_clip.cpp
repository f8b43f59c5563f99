#include "platform/audio/audio_clip.h"

#include <string>

#include "platform/audio/audio_format.h"
#include "platform/log/log.h"
#include "platform/video/ffmpeg_util.h"

namespace tovik {
namespace {

using namespace ffmpeg;

// Appends everything `frame` (or, when null, the resampler's tail) yields, as float stereo.
bool Resample(SwrContext* swr, const AVFrame* frame, std::vector<float>& out) {
  int inFrames = frame != nullptr ? frame->nb_samples : 0;
  int room = swr_get_out_samples(swr, inFrames);
  if (room < 0) return false;
  if (room == 0) return true;
  std::size_t used = out.size();
  out.resize(used + static_cast<std::size_t>(room) * audio::kChannels);
  auto* dest = reinterpret_cast<std::uint8_t*>(out.data() + used);
  int made = swr_convert(swr, &dest, room,
                         frame != nullptr ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                         inFrames);
  if (made < 0) {
    out.resize(used);
    return false;
  }
  out.resize(used + static_cast<std::size_t>(made) * audio::kChannels);
  return true;
}

std::shared_ptr<const AudioClip> Fail(const std::filesystem::path& path, const std::string& why) {
  Log("Audio clip " + path.string() + " cannot be loaded: " + why);
  return nullptr;
}

}  // namespace

AudioClip::AudioClip(std::filesystem::path path, std::vector<float> interleavedStereo)
    : path(std::move(path)), samples(std::move(interleavedStereo)) {
  if (samples.size() % 2 != 0) samples.pop_back();
}

double AudioClip::Duration() const {
  return static_cast<double>(Frames()) / audio::kSampleRate;
}

std::shared_ptr<const AudioClip> AudioClip::Load(const std::filesystem::path& path) {
  std::string error;
  FormatPtr format = OpenInput(path, nullptr, error);
  if (!format) return Fail(path, error);
  if (int rc = avformat_find_stream_info(format.get(), nullptr); rc < 0) return Fail(path, ErrorText(rc));
  int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return Fail(path, "no audio stream");
  AVStream* stream = format->streams[index];
  CodecPtr decoder = OpenDecoder(stream, error);
  if (!decoder) return Fail(path, error);

  // A WAV header may leave the channel order unset; stereo or mono is what it means.
  AVChannelLayout inLayout{};
  if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&inLayout, decoder->ch_layout.nb_channels);
  } else {
    av_channel_layout_copy(&inLayout, &decoder->ch_layout);
  }
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* rawSwr = nullptr;
  int rc = swr_alloc_set_opts2(&rawSwr, &stereo, AV_SAMPLE_FMT_FLT, audio::kSampleRate, &inLayout,
                               decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&inLayout);
  SwrPtr swr(rawSwr);
  // A mono prompt plays at full level in both ears, not 3 dB down as a centre speaker would.
  if (rc >= 0 && decoder->ch_layout.nb_channels == 1) {
    const double both[2] = {1.0, 1.0};
    rc = swr_set_matrix(swr.get(), both, 1);
  }
  if (rc < 0 || (rc = swr_init(swr.get())) < 0) return Fail(path, "resampler: " + ErrorText(rc));

  std::vector<float> samples;
  // Reserve from the container's duration so long music does not reallocate over and over.
  if (format->duration > 0) {
    double seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
    samples.reserve(static_cast<std::size_t>((seconds + 0.5) * audio::kSampleRate) * audio::kChannels);
  }
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  if (!packet || !frame) return Fail(path, "out of memory");
  bool broken = false;
  auto drain = [&] {
    while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
      broken |= !Resample(swr.get(), frame.get(), samples);
      av_frame_unref(frame.get());
    }
  };
  while (!broken && av_read_frame(format.get(), packet.get()) >= 0) {
    if (packet->stream_index == index) {
      // A damaged packet costs its few milliseconds of sound, not the clip.
      if (avcodec_send_packet(decoder.get(), packet.get()) >= 0) drain();
    }
    av_packet_unref(packet.get());
  }
  avcodec_send_packet(decoder.get(), nullptr);
  drain();
  if (!broken) broken = !Resample(swr.get(), nullptr, samples);
  if (broken) return Fail(path, "resampling failed");
  if (samples.empty()) return Fail(path, "no sound decoded");
  samples.shrink_to_fit();
  return std::make_shared<const AudioClip>(path, std::move(samples));
}

}  // namespace tovik
