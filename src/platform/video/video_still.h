#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/video/video_frame.h"

namespace tovik {

// The first picture of a clip as the content build stored it beside the content's videos: a player
// shows it while the clip's decoder is still opening, so the first frame needs no video library.
// Its planes are the decoder's own output, so it looks exactly like the picture that replaces it.
//
// Where the content build puts the still of the clip at `resourcePath` (already checked to lie
// inside the content): a tree of its own, so the video folders hold only videos.
std::filesystem::path VideoStillPath(const std::filesystem::path& contentRoot, std::string_view resourcePath);

// Empty when there is no still, and (logged once per file) when the still is damaged, of another
// size than it says, or was taken from another version of the video (see VideoFingerprint).
VideoFrame LoadVideoStill(const std::filesystem::path& still, const std::filesystem::path& video);

// What a still remembers of its video: the file's first and last 64 KiB, where a WebM keeps its
// header and its cues, so a re-encoded video differs there even at the same
// byte size. Empty when the file cannot be read. tools/content/video_stills.py computes the same.
std::optional<std::uint64_t> VideoFingerprint(const std::filesystem::path& video);

}  // namespace tovik
