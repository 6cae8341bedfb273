// JSON for the machine-readable progress and report. File names on Linux are bytes, not
// text: a path is written as its UTF-8 text, and when its bytes are not valid UTF-8 each
// invalid byte shows as U+FFFD in that text and a second member "<key>_base64" holds the exact
// bytes (standard base64), so that a reader can always get the file's true name back.
// Control characters are escaped (\n, \t, \u0001, ...), DEL as \u007f.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvex::tools {

bool IsValidUtf8(std::string_view bytes);
// A JSON string literal, quotes included; invalid UTF-8 bytes become U+FFFD.
std::string JsonString(std::string_view text);
std::string Base64(std::string_view bytes);

// One JSON object, its members in the order added.
class JsonObject {
 public:
  JsonObject& String(std::string_view key, std::string_view text);
  // "key": the path's text, and "key_base64" when its bytes are not valid UTF-8.
  JsonObject& Path(std::string_view key, std::string_view path);
  JsonObject& Integer(std::string_view key, int64_t value);
  // A finite number with up to `decimals` decimals; null when `value` is nullopt.
  JsonObject& Number(std::string_view key, std::optional<double> value, int decimals);
  JsonObject& Boolean(std::string_view key, bool value);
  // `json` must itself be valid JSON (an object or array built here).
  JsonObject& Raw(std::string_view key, std::string_view json);

  std::string Text() const { return text_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string text_ = "{";
};

}  // namespace korvex::tools
