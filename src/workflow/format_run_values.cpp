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
constexpr ChannelName kChannelNames[] = {
    {"as source", "as source"}, {"1", "mono 1 channel"}, {"2", "stereo 2 channels"}};

std::string Joined(const std::vector<std::string>& entries) {
  std::string text;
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
    throw FormatValueError(std::string(kInputErrorCaption) + " " + check.message);
  }
  if (check.verdict == CheckVerdict::kInvalid) throw FormatValueError(check.message);
  return {EntryIndex(profile.OptionList(list_key), value), value};
}

FieldChoice ChannelChoice(const FormatProfile& profile, const std::string& value) {
  const std::optional<std::vector<std::string>> entries = profile.OptionList("Channel");
  for (const ChannelName& name : kChannelNames) {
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
  FormatChoices choices = StoredChoices(app_ini, profile);
  if (values.video_size) {
    Require(available.video, description, "Frame Size");
    choices.video_size =
        TypedValue(profile, "VideoSize", TypedField::kVideoSize, *values.video_size);
  }
  if (values.video_bit_rate) {
    Require(available.video, description, "Video BitRate");
    choices.video_bit_rate =
        TypedValue(profile, "VideoBitRate", TypedField::kVideoBitRate, *values.video_bit_rate);
  }
  if (values.audio_bit_rate) {
    Require(available.audio_bit_rate, description, "Audio BitRate");
    choices.audio_bit_rate =
        TypedValue(profile, "AudioBitRate", TypedField::kAudioBitRate, *values.audio_bit_rate);
  }
  if (values.sample_rate) {
    Require(available.audio, description, "Audio SampleRate");
    choices.sample_rate =
        TypedValue(profile, "SampleRate", TypedField::kSampleRate, *values.sample_rate);
  }
  if (values.channels) {
    Require(available.audio, description, "Channel");
    choices.channel = ChannelChoice(profile, *values.channels);
  }
  WriteConfirmedChoices(app_ini, profile, description, choices);
}

}  // namespace korvex::workflow
