#include "platform/audio/ogg_sound.h"

#include <SDL.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/audio/audio_format.h"

namespace tovik {
namespace {

struct StreamFreer {
  void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
};

// Reads the file's own rate and channels; the base turns them into the mixer's stereo 48 kHz.
class DecodedSound : public SoundDecoder {
 public:
  bool Broken() const override { return broken; }

  bool Next(std::vector<float>& out, std::int64_t frames) override {
    const std::size_t start = out.size();
    while (!broken && !ended && static_cast<std::int64_t>((out.size() - start) / audio::kChannels) < frames) {
      raw.clear();
      const int got = Read(raw);
      if (got < 0) {
        broken = true;
        break;
      }
      if (got == 0) {
        ended = true;
        if (converter && SDL_AudioStreamFlush(converter.get()) != 0) broken = true;
      }
      if (converter) {
        if (!raw.empty() && SDL_AudioStreamPut(converter.get(), raw.data(), static_cast<int>(raw.size() * sizeof(float))) != 0) {
          broken = true;
          break;
        }
        Drain(out);
      } else if (channels == 1) {
        for (float s : raw) out.insert(out.end(), {s, s});  // a mono prompt plays at full level in both ears
      } else {
        out.insert(out.end(), raw.begin(), raw.end());
      }
    }
    return !broken && !ended;
  }

 protected:
  // Appends up to a block of interleaved frames at the file's rate and channels; the frame count,
  // 0 at the end, negative when the file is damaged beyond a hole.
  virtual int Read(std::vector<float>& interleaved) = 0;

  // False (with `error`) when the sound cannot be converted.
  bool SetFormat(int fileChannels, long fileRate, std::string& error) {
    channels = fileChannels;
    ChooseSoundConverters();
    if (fileRate == audio::kSampleRate && (channels == 1 || channels == 2)) return true;
    converter.reset(SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(channels), static_cast<int>(fileRate),
                                       AUDIO_F32SYS, audio::kChannels, audio::kSampleRate));
    if (!converter) error = std::string("cannot convert its sound: ") + SDL_GetError();
    return converter != nullptr;
  }

  int channels = 2;

 private:
  void Drain(std::vector<float>& out) {
    const int bytes = SDL_AudioStreamAvailable(converter.get());
    if (bytes <= 0) return;
    const std::size_t used = out.size();
    out.resize(used + static_cast<std::size_t>(bytes) / sizeof(float));
    const int got = SDL_AudioStreamGet(converter.get(), out.data() + used, bytes);
    out.resize(used + static_cast<std::size_t>(std::max(got, 0)) / sizeof(float));
    // Whole frames only: a torn frame would swap the ears from there on.
    out.resize(out.size() - out.size() % audio::kChannels);
    if (got < 0) broken = true;
  }

  std::unique_ptr<SDL_AudioStream, StreamFreer> converter;
  std::vector<float> raw;
  bool broken = false;
  bool ended = false;
};

class VorbisSound : public DecodedSound {
 public:
  VorbisSound() = default;
  ~VorbisSound() override {
    if (open) ov_clear(&file);
  }
  bool Open(const std::filesystem::path& path, std::string& error) {
    const int rc = ov_fopen(path.c_str(), &file);
    if (rc != 0) {
      if (rc != OV_ENOTVORBIS) error = "not a readable Ogg Vorbis file (" + std::to_string(rc) + ")";
      return false;
    }
    open = true;
    const vorbis_info* info = ov_info(&file, -1);
    if (info == nullptr || info->channels < 1) {
      error = "no sound in its headers";
      return false;
    }
    if (info->channels > 2) {
      error = std::to_string(info->channels) + " channels; sounds are mono or stereo";
      return false;
    }
    return SetFormat(info->channels, info->rate, error);
  }
  double Duration() const override {
    const double total = ov_time_total(const_cast<OggVorbis_File*>(&file), -1);
    return total > 0 ? total : 0.0;
  }

 private:
  int Read(std::vector<float>& interleaved) override {
    for (;;) {
      float** pcm = nullptr;
      int link = 0;
      const long got = ov_read_float(&file, &pcm, 4096, &link);
      if (got == OV_HOLE) continue;
      if (got <= 0) return got == 0 ? 0 : -1;
      const vorbis_info* info = ov_info(&file, link);
      // A chained file whose later part differs in layout is cut there.
      if (info == nullptr || info->channels != channels) return 0;
      interleaved.resize(static_cast<std::size_t>(got) * channels);
      for (long i = 0; i < got; ++i) {
        for (int c = 0; c < channels; ++c) interleaved[static_cast<std::size_t>(i) * channels + c] = pcm[c][i];
      }
      return static_cast<int>(got);
    }
  }

  OggVorbis_File file{};
  bool open = false;
};

// A WAV file, read whole by SDL (PCM of any width, float, ADPCM) and turned into float at once.
class WavSound : public DecodedSound {
 public:
  bool Open(const std::filesystem::path& path, std::string& error) {
    ChooseSoundConverters();
    SDL_AudioSpec wav{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(path.c_str(), &wav, &data, &length) == nullptr) {
      error = std::string("not a readable WAV file: ") + SDL_GetError();
      return false;
    }
    if (wav.channels < 1 || wav.channels > 2) {
      SDL_FreeWAV(data);
      error = std::to_string(wav.channels) + " channels; sounds are mono or stereo";
      return false;
    }
    std::unique_ptr<SDL_AudioStream, StreamFreer> toFloat(
        SDL_NewAudioStream(wav.format, wav.channels, wav.freq, AUDIO_F32SYS, wav.channels, wav.freq));
    bool ok = toFloat && SDL_AudioStreamPut(toFloat.get(), data, static_cast<int>(length)) == 0 &&
              SDL_AudioStreamFlush(toFloat.get()) == 0;
    SDL_FreeWAV(data);
    if (ok) {
      pcm.resize(static_cast<std::size_t>(SDL_AudioStreamAvailable(toFloat.get())) / sizeof(float));
      const int got = SDL_AudioStreamGet(toFloat.get(), pcm.data(), static_cast<int>(pcm.size() * sizeof(float)));
      ok = got >= 0;
      pcm.resize(static_cast<std::size_t>(std::max(got, 0)) / sizeof(float) / wav.channels * wav.channels);
    }
    if (!ok) {
      error = std::string("cannot convert its sound: ") + SDL_GetError();
      return false;
    }
    seconds = static_cast<double>(pcm.size() / wav.channels) / wav.freq;
    return SetFormat(wav.channels, wav.freq, error);
  }
  double Duration() const override { return seconds; }

 private:
  int Read(std::vector<float>& interleaved) override {
    if (done) return 0;
    done = true;
    interleaved.swap(pcm);
    return static_cast<int>(interleaved.size() / channels);
  }

  std::vector<float> pcm;
  double seconds = 0.0;
  bool done = false;
};

}  // namespace

void ChooseSoundConverters() {
  static std::once_flag chosen;
  std::call_once(chosen, [] {
    SDL_AudioCVT cvt;
    SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, 22050, AUDIO_F32SYS, 2, 48000);
  });
}

std::unique_ptr<SoundDecoder> OpenWavSound(const std::filesystem::path& path, std::string& error) {
  error.clear();
  char magic[12] = {};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(magic, sizeof magic) || std::memcmp(magic, "RIFF", 4) != 0 || std::memcmp(magic + 8, "WAVE", 4) != 0) {
    return nullptr;
  }
  in.close();
  auto wav = std::make_unique<WavSound>();
  if (!wav->Open(path, error)) return nullptr;
  return wav;
}

std::unique_ptr<SoundDecoder> OpenOggSound(const std::filesystem::path& path, std::string& error) {
  error.clear();
  char magic[4] = {};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(magic, sizeof magic) || std::memcmp(magic, "OggS", 4) != 0) return nullptr;
  in.close();
  auto vorbis = std::make_unique<VorbisSound>();
  if (!vorbis->Open(path, error)) return nullptr;
  return vorbis;
}

}  // namespace tovik
