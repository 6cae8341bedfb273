/*
 * Writes JSON text by hand: JsonObject appends members to one string, JsonString escapes each
 * value, and Path adds a base64 copy when a path is not valid UTF-8, so its exact bytes survive
 * the U+FFFD replacement. SequenceLength is the one UTF-8 check that both the validator and the
 * escaper use.
 */
#include "json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace korvex::tools {

namespace {

// The length of the valid UTF-8 sequence at the start of `bytes`, 0 when it is not one:
// overlong forms, surrogates and code points above U+10FFFF are invalid.
size_t SequenceLength(std::string_view bytes) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint32_t code = 0;
  // 0xC0 and 0xC1 could only start overlong two-byte forms, and leads of 0xF5 and up would pass
  // U+10FFFF, so those leads are rejected.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input is invalid.
  if (bytes.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // The smallest code point for each length, indexed by length: E0 80 80 decodes to 0, which is
  // below 0x800, so it is rejected as overlong.
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t length = SequenceLength(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  while (!text.empty()) {
    const size_t length = SequenceLength(text);
    // An invalid byte becomes U+FFFD and only that one byte is dropped, so decoding resumes at the
    // next byte.
    if (length == 0) {
      json += "\xEF\xBF\xBD";  // U+FFFD
      text.remove_prefix(1);
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (c == '"') {
      json += "\\\"";
    } else if (c == '\\') {
      json += "\\\\";
    } else if (c == '\n') {
      json += "\\n";
    } else if (c == '\r') {
      json += "\\r";
    } else if (c == '\t') {
      json += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      json += escaped;
    } else {
      // Valid multibyte sequences are copied unchanged rather than escaped.
      json.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return json + "\"";
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    text += kDigits[(group >> 18) & 63];
    text += kDigits[(group >> 12) & 63];
    // A short last group is padded with '=': the single byte 0x4D gives "TQ==".
    text += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
  }
  return text;
}

void JsonObject::Key(std::string_view key) {
  // A comma is added only once `text_` holds more than its first character, so the first member
  // gets none.
  if (text_.size() > 1) text_ += ",";
  text_ += JsonString(key) + ":";
}

JsonObject& JsonObject::String(std::string_view key, std::string_view text) {
  Key(key);
  text_ += JsonString(text);
  return *this;
}

JsonObject& JsonObject::Path(std::string_view key, std::string_view path) {
  String(key, path);
  // The string member always comes first, with invalid bytes replaced; `key_base64` follows only
  // for invalid UTF-8 and holds the raw bytes.
  if (!IsValidUtf8(path)) String(std::string(key) + "_base64", Base64(path));
  return *this;
}

JsonObject& JsonObject::Integer(std::string_view key, int64_t value) {
  Key(key);
  text_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::Number(std::string_view key, std::optional<double> value, int decimals) {
  Key(key);
  // JSON has no NaN or infinity, so those values are written as null.
  if (!value || !std::isfinite(*value)) {
    text_ += "null";
    return *this;
  }
  // to_chars, unlike printf, never writes the locale's decimal comma.
  char number[64];
  const auto written =
      std::to_chars(number, number + sizeof number, *value, std::chars_format::fixed, decimals);
  text_.append(number, written.ec == std::errc() ? written.ptr : number);
  return *this;
}

JsonObject& JsonObject::Boolean(std::string_view key, bool value) {
  Key(key);
  text_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) {
  Key(key);
  text_ += json;
  return *this;
}

}  // namespace korvex::tools
