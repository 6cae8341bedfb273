// The four fields of a format's settings that take typed values (frame size, video bit rate,
// sample rate, audio bit rate): which keys may be typed into them, and whether a value is
// accepted when the field is left. The format settings dialog and the batch command's per-run
// values check them by the same rules and report them with the same messages.
#pragma once

#include <string>
#include <string_view>

namespace korvex::workflow {

enum class TypedField { kVideoSize, kVideoBitRate, kSampleRate, kAudioBitRate };

// What a key pressed in a typed field does.
enum class KeyVerdict {
  kPass,        // the key reaches the field
  kBeep,        // discarded with a beep
  kNumbersOnly  // discarded with kNumbersOnlyText and a beep
};

// Backspace and the digits pass everywhere; the frame size also takes one letter "x" (a second
// one is refused while the text holds an "x"). `key` is the character typed, '\b' for backspace.
KeyVerdict FilterTypedKey(TypedField field, std::string_view field_text, char32_t key);

inline constexpr const char* kNumbersOnlyText = "Please enter numerical.";
inline constexpr const char* kWarningCaption = "Warning";
inline constexpr const char* kInputErrorCaption = "Input Error!";

enum class CheckVerdict {
  kAccepted,
  kCorrected,  // frame size only: an odd or zero side, with the nearest valid size
  kInvalid
};

struct FieldCheck {
  CheckVerdict verdict = CheckVerdict::kAccepted;
  std::string corrected;  // kCorrected: the value to put into the field, as "640x480"
  std::string message;    // kCorrected, kInvalid: what the user is told
};

// The check made when a typed field is left:
// - frame size: "as source" in any letter case, or WIDTHxHEIGHT (split at the last "x") of
//   whole numbers, both even and above 0. Odd sides become the even number toward zero and a
//   side of 0 becomes 2: 641x481 is corrected to 640x480 and 0x240 to 2x240.
// - video bit rate and sample rate: a whole number or exactly "as source".
// - audio bit rate: a whole or decimal number, or exactly "as source".
// A whole number here is made of digits only: a sign could only give a negative rate or size.
FieldCheck CheckTypedField(TypedField field, std::string_view text);

// "Frame Size must be a multiple of 2.\nThe correct value:" followed by the corrected size.
std::string FrameSizeCorrectionText(std::string_view corrected);

}  // namespace korvex::workflow
