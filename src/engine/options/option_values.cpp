/*
 * Turns option argument text into numbers, times, stream maps, quantiser matrices and tags. Each
 * parser first copies its view into a terminated string for the C library readers. The time
 * parsers go through av_parse_time and raise EngineException when it refuses a text, and so does
 * the matrix parser when values are missing; the others return 0 or false instead.
 */
#include "engine/options/option_values.h"

extern "C" {
#include <libavutil/parseutils.h>
}

#include <cstdlib>
#include <string>

#include "engine/engine_exception.h"
#include "engine/options/option_text.h"

namespace korvex::engine {

namespace {

// strtol/strtod need a terminated text; option values are views into longer texts.
std::string Terminated(std::string_view text) { return std::string(text); }

std::string TimeTextError(std::string_view what, std::string_view option, std::string_view text) {
  return "Invalid " + std::string(what) + " for " + std::string(option) + ": " + std::string(text);
}

int64_t ParseTime(std::string_view what, std::string_view option, std::string_view text,
                  bool is_duration) {
  int64_t value = 0;
  // A negative return from av_parse_time means the text was refused; the flag chooses the duration
  // syntax over the date syntax.
  if (av_parse_time(&value, Terminated(text).c_str(), is_duration ? 1 : 0) < 0)
    throw EngineException(TimeTextError(what, option, text));
  return value;
}

// Reads a number at `pos` and steps over it, then over one separator character when present.
long ReadNumber(const std::string& text, size_t& pos, bool& separated) {
  char* end = nullptr;
  // Base 0 also reads "0x" hex and leading-zero octal numbers. When no number is there, end stays
  // at pos, so only the separator is stepped over and the field reads 0.
  const long value = std::strtol(text.c_str() + pos, &end, 0);
  pos = static_cast<size_t>(end - text.c_str());
  separated = pos < text.size();
  if (separated) ++pos;
  return value;
}

}  // namespace

int ParseInteger(std::string_view text) { return static_cast<int>(ParseInteger64(text)); }

int64_t ParseInteger64(std::string_view text) {
  return std::strtoll(Terminated(text).c_str(), nullptr, 10);
}

double ParseReal(std::string_view text) { return std::strtod(Terminated(text).c_str(), nullptr); }

// Only the exact text "0" is off: an empty text, " 0" and "false" all count as on.
bool ParseFlag(std::string_view text) { return text != "0"; }

int64_t ParseDuration(std::string_view option, std::string_view text) {
  return ParseTime("duration", option, text, true);
}

int64_t ParseDate(std::string_view option, std::string_view text) {
  return ParseTime("date", option, text, false);
}

int64_t ParseNonNegativeDuration(std::string_view option, std::string_view text) {
  const int64_t duration = ParseDuration(option, text);
  // For example, "-5" parses to -5000000 microseconds and is refused with the same message as an
  // unreadable text.
  if (duration < 0) throw EngineException(TimeTextError("duration", option, text));
  return duration;
}

StreamMap ParseStreamMap(std::string_view text) {
  const std::string terminated = Terminated(text);
  size_t pos = 0;
  bool more = false;
  StreamMap map;
  map.file_index = static_cast<int>(ReadNumber(terminated, pos, more));
  map.stream_index = static_cast<int>(ReadNumber(terminated, pos, more));
  // The separator flag left by the stream number decides the shape. "0.1" ends there, so the
  // stream syncs to itself; "0.1:0.2" steps over ":" and reads sync file 0, stream 2.
  if (more) {
    map.sync_file_index = static_cast<int>(ReadNumber(terminated, pos, more));
    map.sync_stream_index = static_cast<int>(ReadNumber(terminated, pos, more));
  } else {
    map.sync_file_index = map.file_index;
    map.sync_stream_index = map.stream_index;
  }
  return map;
}

MetaDataMap ParseMetaDataMap(std::string_view text) {
  const std::string terminated = Terminated(text);
  size_t pos = 0;
  bool more = false;
  MetaDataMap map;
  // Whatever follows the second number is ignored.
  map.out_file = static_cast<int>(ReadNumber(terminated, pos, more));
  map.in_file = static_cast<int>(ReadNumber(terminated, pos, more));
  return map;
}

QuantMatrix ParseMatrix(std::string_view text) {
  const std::string terminated = Terminated(text);
  QuantMatrix matrix{};
  size_t pos = 0;
  for (int i = 0; i < 64; ++i) {
    // A missing number between two commas reads as 0, and each value is cut to 16 bits.
    matrix[i] = static_cast<uint16_t>(std::strtol(terminated.c_str() + pos, nullptr, 0));
    const size_t comma = terminated.find(',', pos);
    if (comma == std::string::npos) {
      // Only the last coefficient may lack a following comma, so "1,2" throws at coeff 1. Text
      // after the 64th value is never read.
      if (i < 63) {
        throw EngineException("Syntax error in matrix \"" + terminated + "\" at coeff " +
                              std::to_string(i));
      }
      break;
    }
    pos = comma + 1;
  }
  return matrix;
}

bool ParseCodecTag(std::string_view text, uint32_t& tag) {
  if (text.size() != 4) return false;
  tag = 0;
  // Walking from the last character down puts the first character in the lowest byte: "abcd" gives
  // 'd' << 24 | 'c' << 16 | 'b' << 8 | 'a'.
  for (int i = 3; i >= 0; --i) tag = (tag << 8) | static_cast<unsigned char>(text[i]);
  return true;
}

double ParseAspectRatio(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    const double numerator = ParseReal(text.substr(0, colon));
    const double denominator = ParseReal(text.substr(colon + 1));
    // "16:9" gives about 1.778, while "4:0" gives 0 instead of dividing by zero.
    return denominator > 0 ? numerator / denominator : 0;
  }
  return ParseReal(text);
}

bool SplitIndexValue(std::string_view text, std::string_view& index, std::string_view& value) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  index = TrimOptionText(text.substr(0, colon));
  value = TrimOptionText(text.substr(colon + 1));
  // Only the first colon splits, and both parts are trimmed, so "0: 2 " gives index "0" and value
  // "2". Both views are written before the emptiness check, so they change even when false is
  // returned.
  return !index.empty() && !value.empty();
}

}  // namespace korvex::engine
