// Values of a format's settings given for one run of the batch command (frame size, bit
// rates, sample rate, channels): checked as the format settings dialog checks them and stored
// into the user's section of the format as its Ok stores them, so that the conversion builds
// its options from them exactly as from values chosen in the dialog.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/ini_file.h"
#include "workflow/format_profile.h"

namespace korvex::workflow {

struct FormatRunValues {
  std::optional<std::string> video_size;      // WIDTHxHEIGHT or "as source"
  std::optional<std::string> video_bit_rate;  // kbit/s or "as source"
  std::optional<std::string> audio_bit_rate;  // kbit/s or "as source"
  std::optional<std::string> sample_rate;     // Hz or "as source"
  std::optional<std::string> channels;        // "1", "2" or "as source"

  bool Empty() const {
    return !video_size && !video_bit_rate && !audio_bit_rate && !sample_rate && !channels;
  }
};

// A value the format does not take; the message is the one the dialog shows for it, or says
// what the format offers instead.
class FormatValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Checks every value against the format, then writes the user's choices of the format with
// these values in place of the stored ones into `app_ini`, as the dialog's Ok writes them
// (`description` is the format's display name). Throws FormatValueError, writing nothing,
// when a value is refused: a frame size the dialog would correct is refused with its
// correction, and a value for a field the format does not offer is refused.
void ApplyFormatRunValues(platform::IniFile& app_ini, const FormatProfile& profile,
                          const std::string& description, const FormatRunValues& values);

}  // namespace korvex::workflow
