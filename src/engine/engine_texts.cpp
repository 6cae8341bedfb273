/*
 * Turns media-library error codes, microsecond durations, stream kind numbers and codec ids into
 * text. ErrorDescription looks a code up in its own table, then asks the system for an errno
 * number or the media library for any other code, and falls back to a generic line. ErrorText and
 * WriteErrorText put a file name around its result. Format builds printf-style text into a
 * std::string sized by a first, counting pass.
 */
#include "engine/engine_texts.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
}

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine_types.h"
#include "platform/text.h"

namespace korvex::engine {

std::string ErrorDescription(int code) {
  struct Entry {
    int code;
    const char* text;
  };
  // The library reports some conditions with errno numbers and others with its own tags;
  // both spellings of one condition share its description.
  static const Entry kTable[] = {
      {AVERROR(ENOENT), "No such file or directory"},
      {AVERROR(EIO), "I/O error"},
      {AVERROR(ENOMEM), "Not enough memory"},
      {AVERROR(EINVAL), "Invalid data found when processing input"},
      {AVERROR_INVALIDDATA, "Invalid data found when processing input"},
      {AVERROR(EPIPE), "End of file"},
      {AVERROR_EOF, "End of file"},
      {AVERROR(EDOM), "Number syntax expected in filename"},
      {AVERROR(EILSEQ), "Unknown format"},
      {AVERROR_DEMUXER_NOT_FOUND, "Unknown format"},
      {AVERROR(EPROTONOSUPPORT), "Unsupported network protocol"},
      {AVERROR_PROTOCOL_NOT_FOUND, "Unsupported network protocol"},
      {AVERROR_PATCHWELCOME, "Not yet implemented in FFmpeg"},
      {kErrorFifoInput, "Is a named pipe (FIFO), not a regular file or block device"},
      {kErrorSocketInput, "Is a socket, not a regular file or block device"},
      {kErrorDeviceInput, "Is a character device, not a regular file or block device"},
  };
  // Linear search where the first match wins; several codes share one text.
  for (const Entry& entry : kTable) {
    if (entry.code == code) return entry.text;
  }
  // errno numbers are small; the libraries' tags are four characters and far below.
  constexpr int kLargestErrno = 4095;
  // strerrordesc_np, a GNU C library function, returns the text without the number and null for a
  // number it does not know. Positive codes and the library's tags go to av_strerror, which
  // returns nonzero when it has no text.
  if (code < 0 && code >= -kLargestErrno) {
    if (const char* text = strerrordesc_np(-code)) return text;
  } else if (char text[AV_ERROR_MAX_STRING_SIZE]; av_strerror(code, text, sizeof text) == 0) {
    return text;
  }
  // Reached when neither lookup gave a text.
  return "Error number " + std::to_string(code) + " occurred";
}

std::string ErrorText(std::string_view file_name, int code) {
  return std::string(file_name) + ": " + ErrorDescription(code);
}

std::string WriteErrorText(std::string_view file_name, int code) {
  return ErrorDescription(code) + " while writing " + std::string(file_name);
}

std::string DurationText(int64_t microseconds) {
  if (microseconds == kNoTimestamp) return "N/A";
  const char* sign = microseconds < 0 ? "-" : "";
  // Negating as unsigned keeps the most negative int64 value from overflowing.
  const uint64_t value = microseconds < 0 ? 0 - static_cast<uint64_t>(microseconds)
                                          : static_cast<uint64_t>(microseconds);
  // Example: 3723004500 microseconds give total_ms 3723004 and "01:02:03.004". Sub-millisecond
  // parts are cut, so -1500 gives "-00:00:00.001".
  const uint64_t total_ms = value / 1000;
  char text[64];
  // %.2llu pads to two digits but prints more when needed, so 100 hours print as 100.
  snprintf(text, sizeof text, "%s%.2llu:%.2llu:%.2llu.%.3llu", sign,
           static_cast<unsigned long long>(total_ms / 3600000),
           static_cast<unsigned long long>(total_ms / 60000 % 60),
           static_cast<unsigned long long>(total_ms / 1000 % 60),
           static_cast<unsigned long long>(total_ms % 1000));
  return text;
}

const char* StreamKindName(int kind) {
  // Any other number, negative ones included, gives "Unknown".
  switch (kind) {
    case AVMEDIA_TYPE_VIDEO:
      return "Video";
    case AVMEDIA_TYPE_AUDIO:
      return "Audio";
    case AVMEDIA_TYPE_DATA:
      return "Data";
    case AVMEDIA_TYPE_SUBTITLE:
      return "Subtitle";
    case AVMEDIA_TYPE_ATTACHMENT:
      return "Attachment";
    default:
      return "Unknown";
  }
}

std::string CodecNameText(AVCodecID id, uint32_t codec_tag, bool encoder) {
  const AVCodec* codec = encoder ? avcodec_find_encoder(id) : avcodec_find_decoder(id);
  if (codec) {
    std::string text = codec->name;
    // The long name is added only when it holds more than blanks; the short name is used
    // unchecked.
    if (codec->long_name && !platform::Trim(codec->long_name).empty()) {
      text += "(" + std::string(codec->long_name) + ")";
    }
    return text;
  }
  // Checked only when no codec is registered for the id.
  if (id == AV_CODEC_ID_MPEG2TS) return "mpeg2ts";
  if (id != AV_CODEC_ID_NONE) {
    if (const AVCodecDescriptor* descriptor = avcodec_descriptor_get(id)) {
      const std::string_view name = platform::Trim(descriptor->name);
      if (!name.empty()) return std::string(name);
    }
  }
  // The tag's bytes, lowest first.
  const char chars[4] = {
      static_cast<char>(codec_tag & 0xFF), static_cast<char>((codec_tag >> 8) & 0xFF),
      static_cast<char>((codec_tag >> 16) & 0xFF), static_cast<char>((codec_tag >> 24) & 0xFF)};
  bool printable = true;
  for (char c : chars) printable = printable && c >= 32 && c <= 126;
  char text[32];
  // Four printable bytes give the characters, then the whole tag in hex. A control or non-ASCII
  // byte gives hex alone.
  if (printable) {
    snprintf(text, sizeof text, "%c%c%c%c / 0x%04X", chars[0], chars[1], chars[2], chars[3],
             codec_tag);
  } else {
    snprintf(text, sizeof text, "0x%04x", codec_tag);
  }
  return text;
}

std::string Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list counting;
  va_copy(counting, arguments);
  // Counts on a copy because vsnprintf consumes the va_list it is given.
  const int length = std::vsnprintf(nullptr, 0, format, counting);
  va_end(counting);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // size() + 1 lets vsnprintf put its terminating null into the string's own null slot. A negative
  // length, a format error, leaves the string empty.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  va_end(arguments);
  return text;
}

}  // namespace korvex::engine
