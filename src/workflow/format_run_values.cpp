/*
 * Turns the batch command's per-run format values into the choices the dialog's Ok writes.
 * ApplyFormatRunValues starts from the stored choices. For each given field it checks that the
 * format offers it and that the value passes the dialog's check, then puts the value in place. It
 * writes only after every value has passed, because each refusal throws FormatValueError first.
 */
#include "workflow/format_run_values.h"

#include <vector>

#include "workflow/format_defaults.h"
#include "workflow/format_field_checks.h"
#include "workflow/format_user_choices.h"

namespace korvex::workflow {

namespace {

// The channel entries of the profiles and the values the command line names them by.
struct ChannelName {
  const char* value;
  const char* entry;
};
// A value matches at most one row, and the row names the profile entry looked up for it.
constexpr ChannelName kChannelNames[] = {
    {"as source", "as source"}, {"1", "mono 1 channel"}, {"2", "stereo 2 channels"}};

std::string Joined(const std::vector<std::string>& entries) {
  std::string text;
  // The separator goes only between entries: {"a", "b"} gives "a, b", and no entries give "".
  for (const std::string& entry : entries) text += (text.empty() ? "" : ", ") + entry;
  return text;
}

void Require(bool offered, const std::string& description, const char* field) {
  if (!offered) {
    throw FormatValueError("The format \"" + description + "\" has no " + field + " to set.");
  }
}

// A typed value as the dialog takes it when the field is left; the entry's index when the
// value is one of the list's entries.
FieldChoice TypedValue(const FormatProfile& profile, const char* list_key, TypedField field,
                       const std::string& value) {
  const FieldCheck check = CheckTypedField(field, value);
  if (check.verdict == CheckVerdict::kCorrected) {
    // A frame size the dialog would correct is refused, with the caption before the correction
    // text, so a run never converts with a size other than the one given.
    throw FormatValueError(std::string(kInputErrorCaption) + " " + check.message);
  }
  if (check.verdict == CheckVerdict::kInvalid) throw FormatValueError(check.message);
  // The index is -1 when the value is not one of the list's entries, which is how a typed value is
  // marked. So a 720x480 that is missing from the list is kept as a typed value.
  return {EntryIndex(profile.OptionList(list_key), value), value};
}

FieldChoice ChannelChoice(const FormatProfile& profile, const std::string& value) {
  const std::optional<std::vector<std::string>> entries = profile.OptionList("Channel");
  for (const ChannelName& name : kChannelNames) {
    // "2" is looked up as the profile's "stereo 2 channels" entry. A value whose entry the profile
    // lacks falls through to the refusal below, which lists what the profile does offer.
    if (value != name.value) continue;
    const int index = EntryIndex(entries, name.entry);
    if (index >= 0) return {index, name.entry};
  }
  throw FormatValueError("Channel is not a valid value! The format offers: " +
                         Joined(entries.value_or(std::vector<std::string>{})) +
                         " (as source, 1 or 2).");
}

}  // namespace

void ApplyFormatRunValues(platform::IniFile& app_ini, const FormatProfile& profile,
                          const std::string& description, const FormatRunValues& values) {
  const FieldAvailability available = AvailableFields(profile);
  // Fields not given keep their stored choices, so only the named values change.
  FormatChoices choices = StoredChoices(app_ini, profile);
  // The four typed fields, each checked as the dialog checks it when the field is left.
  const struct {
    const std::optional<std::string>& value;
    bool offered;
    const char* field;
    const char* list_key;
    TypedField kind;
    FieldChoice FormatChoices::*choice;
  } typed[] = {
      {values.video_size, available.video, "Frame Size", "VideoSize", TypedField::kVideoSize,
       &FormatChoices::video_size},
      {values.video_bit_rate, available.video, "Video BitRate", "VideoBitRate",
       TypedField::kVideoBitRate, &FormatChoices::video_bit_rate},
      {values.audio_bit_rate, available.audio_bit_rate, "Audio BitRate", "AudioBitRate",
       TypedField::kAudioBitRate, &FormatChoices::audio_bit_rate},
      {values.sample_rate, available.audio, "Audio SampleRate", "SampleRate",
       TypedField::kSampleRate, &FormatChoices::sample_rate},
  };
  // The first refused value, in the order video size, video bit rate, audio bit rate, sample rate,
  // throws before channels are looked at.
  for (const auto& entry : typed) {
    if (!entry.value) continue;
    Require(entry.offered, description, entry.field);
    choices.*entry.choice = TypedValue(profile, entry.list_key, entry.kind, *entry.value);
  }
  if (values.channels) {
    Require(available.audio, description, "Channel");
    choices.channel = ChannelChoice(profile, *values.channels);
  }
  // Reached only when every value passed, so any refusal leaves the INI untouched.
  WriteConfirmedChoices(app_ini, profile, description, choices);
}

}  // namespace korvex::workflow
