/*
 * Decides which keys reach the four typed fields and whether a field's text is accepted, corrected
 * or refused when the field is left. FilterTypedKey judges one key at a time while typing.
 * CheckTypedField sends frame sizes to the WIDTHxHEIGHT parser and rate fields to the whole and
 * decimal number tests, which share one digit test. A frame size correction gets its message from
 * FrameSizeCorrectionText.
 */
#include "workflow/format_field_checks.h"

#include <algorithm>
#include <optional>

#include "platform/text.h"

namespace korvex::workflow {

namespace {

// The rate fields compare it exactly, but frame size searches for it anywhere in the lowercased
// text.
constexpr const char* kAsSource = "as source";

bool IsDigit(char32_t key) { return key >= U'0' && key <= U'9'; }

// Digits only, within the int range.
std::optional<int> WholeNumber(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c); }))
    return std::nullopt;
  return platform::ParseInt(text);
}

// Digits with at most one decimal point and a digit on at least one side of it.
bool DecimalNumber(std::string_view text) {
  const size_t point = text.find('.');
  // With no point the text must be a whole number; with one point, "5." and ".5" pass and "."
  // fails. A second point fails the digit test of the fraction: "1.2.3" has the fraction "2.3".
  if (point == std::string_view::npos) return WholeNumber(text).has_value();
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return IsDigit(c); });
  };
  return (!whole.empty() || !fraction.empty()) && digits(whole) && digits(fraction) &&
         platform::ParseDouble(text).has_value();
}

// The even number toward zero, 2 in place of 0.
int EvenSide(int side) {
  // Integer division drops the remainder, so 641 gives 640 and 1 gives 0, which becomes 2.
  const int even = side / 2 * 2;
  return even == 0 ? 2 : even;
}

FieldCheck Invalid(const char* message) { return {CheckVerdict::kInvalid, "", message}; }

FieldCheck CheckFrameSize(std::string_view text) {
  // Any text holding "as source" in any letter case is accepted unchanged, whatever surrounds it.
  if (platform::ToLowerAscii(text).find(kAsSource) != std::string::npos) return {};
  const size_t x = text.rfind('x');
  constexpr const char* kInvalidSize = "Frame Size is not a valid value!";
  if (x == std::string_view::npos) return Invalid(kInvalidSize);
  const std::optional<int> width = WholeNumber(text.substr(0, x));
  const std::optional<int> height = WholeNumber(text.substr(x + 1));
  if (!width || !height) return Invalid(kInvalidSize);
  // Only an odd or zero side reaches the correction. EvenSide keeps an even side as it is, so
  // 641x480 becomes 640x480.
  if (*width % 2 == 0 && *height % 2 == 0 && *width != 0 && *height != 0) return {};
  std::string corrected =
      std::to_string(EvenSide(*width)) + "x" + std::to_string(EvenSide(*height));
  std::string message = FrameSizeCorrectionText(corrected);
  return {CheckVerdict::kCorrected, std::move(corrected), std::move(message)};
}

}  // namespace

KeyVerdict FilterTypedKey(TypedField field, std::string_view field_text, char32_t key) {
  // Backspace and digits pass in every field, whatever the text already holds.
  if (key == U'\b' || IsDigit(key)) return KeyVerdict::kPass;
  if (field != TypedField::kVideoSize) return KeyVerdict::kNumbersOnly;
  // Only the frame size takes a letter, and only while its text has no "x": x typed into "640"
  // passes, but into "640x4" it beeps.
  if (key == U'x' && field_text.find('x') == std::string_view::npos) return KeyVerdict::kPass;
  return KeyVerdict::kBeep;
}

FieldCheck CheckTypedField(TypedField field, std::string_view text) {
  switch (field) {
    case TypedField::kVideoSize:
      return CheckFrameSize(text);
    case TypedField::kVideoBitRate:
      if (text == kAsSource || WholeNumber(text)) return {};
      return Invalid("Video BitRate is not a valid value!");
    case TypedField::kSampleRate:
      if (text == kAsSource || WholeNumber(text)) return {};
      return Invalid("Audio SampleRate is not a valid value!");
    case TypedField::kAudioBitRate:
      if (text == kAsSource || DecimalNumber(text)) return {};
      return Invalid("Audio BitRate is not a valid value!");
  }
  // Reached only for a value outside the enum, which is then accepted.
  return {};
}

std::string FrameSizeCorrectionText(std::string_view corrected) {
  return "Frame Size must be a multiple of 2.\nThe correct value:" + std::string(corrected);
}

}  // namespace korvex::workflow
