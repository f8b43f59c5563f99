// Reading a clip's headers needs no decoder, so it stands apart from the decoding: the browser
// build, whose clips the browser decodes, reads them too.
#include "platform/video/clip_decoding.h"
#include "platform/video/webm_reader.h"

namespace tovik {

ClipInfo ProbeClip(const std::filesystem::path& path) {
  std::string error;
  auto source = WebmReader::FileSource(path, error);
  if (!source) return {};
  WebmReader reader(std::move(source));
  if (!reader.ReadHeader()) return {};
  const WebmReader::Track* video = reader.Find(WebmReader::Track::Kind::Video);
  // The same test as the decoding's: AV1 pictures of a known size.
  if (video == nullptr || video->codec != "V_AV1" || video->width <= 0 || video->height <= 0) return {};
  return {video->width, video->height, reader.Duration(), true};
}

}  // namespace tovik
