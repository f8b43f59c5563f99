#include "platform/audio/audio_clip.h"

#include <string>

#include "platform/audio/audio_format.h"
#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/video/ffmpeg_util.h"

namespace tovik {
namespace {

using namespace ffmpeg;

std::shared_ptr<const AudioClip> Fail(const std::filesystem::path& path, const std::string& why) {
  LogOnce(path.string(), "Audio clip " + path.string() + " cannot be loaded: " + why);
  return nullptr;
}

}  // namespace

AudioClip::AudioClip(std::filesystem::path path, std::vector<float> interleavedStereo, std::string name)
    : path(std::move(path)), name(name.empty() ? this->path.string() : std::move(name)),
      samples(std::move(interleavedStereo)) {
  if (samples.size() % 2 != 0) samples.pop_back();
}

double AudioClip::Duration() const {
  return static_cast<double>(Frames()) / audio::kSampleRate;
}

std::shared_ptr<const AudioClip> ResourceLoader<AudioClip>::Load(Resources& resources, const std::string& path) {
  return resources.LoadAudioClip(path);
}

std::shared_ptr<const AudioClip> AudioClip::Load(const std::filesystem::path& path, std::string name) {
  std::string error;
  FormatPtr format = OpenInput(path, nullptr, error);
  if (!format) return Fail(path, error);
  if (int rc = avformat_find_stream_info(format.get(), nullptr); rc < 0) return Fail(path, ErrorText(rc));
  int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return Fail(path, "no audio stream");
  AVStream* stream = format->streams[index];
  // The picture track of an MP4 is skipped without reading it.
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
  }
  CodecPtr decoder = OpenDecoder(stream, error);
  if (!decoder) return Fail(path, error);

  SwrPtr swr = OpenStereoResampler(decoder.get(), error);
  if (!swr) return Fail(path, error);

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
      broken |= !ResampleInto(swr.get(), frame.get(), samples);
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
  if (!broken) broken = !ResampleInto(swr.get(), nullptr, samples);
  if (broken) return Fail(path, "resampling failed");
  if (samples.empty()) return Fail(path, "no sound decoded");
  samples.shrink_to_fit();
  return std::make_shared<const AudioClip>(path, std::move(samples), std::move(name));
}

}  // namespace tovik
