#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/sound_decoder.h"

namespace tovik {

// Ogg Vorbis, the content's sound format, and WAV. Each gives null with `error`
// empty when the file is something else (another decoder may read it), and null with `error` set
// when it is of its kind but cannot be read.
std::unique_ptr<SoundDecoder> OpenOggSound(const std::filesystem::path& path, std::string& error);
std::unique_ptr<SoundDecoder> OpenWavSound(const std::filesystem::path& path, std::string& error);

// SDL picks its sample converters the first time any conversion is built, with no lock: two
// threads doing so at once can see the choice made and the converters still unset ("No
// conversion from source format to float available"). Every conversion, and the sound device's
// opening thread, comes after this, which makes the choice once.
void ChooseSoundConverters();

}  // namespace tovik
