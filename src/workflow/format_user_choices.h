// The user's choices of a format as the format settings dialog shows them, and which of its
// fields the format lets the user set.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"
#include "workflow/format_defaults.h"
#include "workflow/format_profile.h"

namespace korvex::workflow {

// The index of the entry that equals `text` exactly; -1 when none does or there is no list.
int EntryIndex(const std::optional<std::vector<std::string>>& entries, std::string_view text);

// The user's section of the format in the application INI as choices of the dialog's fields:
// the entry at each index key, or, for the five fields with a stored value ("paraVideoSize",
// "paraVideoBitRate", "paraFrameRate", "paraSampleRate", "paraAudioBitRate"), the stored value
// with index -1 where the index is negative; nothing selected where an index lies outside its
// list. "paraZoom" selects "full", "lbox" or "pan" (the dialog has no "center" entry).
// A section never written, or a key missing from it, reads as the format's factory default,
// the values a batch converts with, so the dialog shows what the conversion will use.
FormatChoices StoredChoices(const platform::IniFile& app_ini, const FormatProfile& profile);

// Which fields of the dialog the format lets the user set: the video fields when it lists a
// video encoder, the audio fields when it lists an audio encoder, and the audio bit rate only
// when it also lists audio bit rates.
struct FieldAvailability {
  bool video = false;
  bool audio = false;
  bool audio_bit_rate = false;
};
FieldAvailability AvailableFields(const FormatProfile& profile);

}  // namespace korvex::workflow
