#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/audio/sound_decoder.h"

namespace tovik {

// Ogg Vorbis and Ogg Opus, the content's sound formats, decoded without the media plugin so that
// a screen with sounds but no video never loads FFmpeg. Null with `error` empty when the file is
// something else (another decoder may read it); null with `error` set when it cannot be read.
std::unique_ptr<media::SoundDecoder> OpenOggSound(const std::filesystem::path& path, std::string& error);

}  // namespace tovik
