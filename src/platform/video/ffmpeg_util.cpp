/*
 * Opens a media file and a decoder for one of its streams, turning FFmpeg's error codes into text.
 * OpenInput comes first, since OpenDecoder needs a stream of the opened container. Both hand back
 * an owning pointer, or null after setting `error`.
 */
#include "platform/video/ffmpeg_util.h"

#include <mutex>

namespace tovik::ffmpeg {

void QuietLibraryLog() {
  static std::once_flag once;
  // The log level is global to the process, so one call is enough, and call_once covers threads
  // opening files together.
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
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = std::filesystem::exists(path, ec) ? "not a file" : "no such file";
    return nullptr;
  }
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) {
    error = "out of memory";
    return nullptr;
  }
  // The context is allocated by hand just so that the callback is in place while
  // avformat_open_input reads.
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
    // Codec parameters carry no time base, so it is copied from the stream separately, before the
    // decoder opens.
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

}  // namespace tovik::ffmpeg
