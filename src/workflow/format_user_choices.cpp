/*
 * Reads a format's stored dialog choices from the user's section and reports which fields the
 * format offers. Each list field's index key is "i" followed by its list name. StoredChoices turns
 * those indices into entries of the profile's lists, falling back to a typed value where a field
 * has one. AvailableFields only asks whether the encoder and audio bit rate lists have entries.
 * EntryIndex maps the other way, from text to index.
 */
#include "workflow/format_user_choices.h"

#include <algorithm>

#include "platform/text.h"
#include "workflow/job_options_user_values.h"

namespace korvex::workflow {

namespace {

// The zoom entries of the dialog, by index; "center" has none.
constexpr const char* kZoomEntries[] = {"full", "lbox", "pan"};

int StoredIndex(const UserFormatValues& user, const char* key) {
  // Text that does not parse as a number reads as index 0.
  return platform::ParseInt(user.Value(key, "0")).value_or(0);
}

FieldChoice EntryAt(const std::optional<std::vector<std::string>>& entries, int index) {
  // An index past either end, or a format without the list, gives an empty choice, which selects
  // nothing.
  if (!entries || index < 0 || index >= static_cast<int>(entries->size())) return {};
  return {index, (*entries)[index]};
}

// A field that also shows a typed value: the stored value where the index is negative.
FieldChoice TypedChoice(const UserFormatValues& user, const FormatProfile& profile,
                        const char* list_key, const char* value_key, const char* value_default) {
  const int index = StoredIndex(user, ("i" + std::string(list_key)).c_str());
  // A negative stored index marks a typed value: iVideoSize=-1 with paraVideoSize=640x480 gives
  // {-1, "640x480"}.
  if (index < 0) return {-1, user.Value(value_key, value_default)};
  return EntryAt(profile.OptionList(list_key), index);
}

FieldChoice PickedChoice(const UserFormatValues& user, const FormatProfile& profile,
                         const char* list_key) {
  return EntryAt(profile.OptionList(list_key),
                 StoredIndex(user, ("i" + std::string(list_key)).c_str()));
}

bool HasEntries(const FormatProfile& profile, const char* list_key) {
  const std::optional<std::vector<std::string>> entries = profile.OptionList(list_key);
  // An empty list counts as no list.
  return entries && !entries->empty();
}

}  // namespace

int EntryIndex(const std::optional<std::vector<std::string>>& entries, std::string_view text) {
  if (!entries) return -1;
  const auto found = std::find(entries->begin(), entries->end(), text);
  // When the list repeats an entry, the first equal one wins.
  return found == entries->end() ? -1 : static_cast<int>(found - entries->begin());
}

FormatChoices StoredChoices(const platform::IniFile& app_ini, const FormatProfile& profile) {
  const UserFormatValues user(app_ini, profile);
  FormatChoices choices;
  choices.video_size = TypedChoice(user, profile, "VideoSize", "paraVideoSize", "320x240");
  choices.video_bit_rate = TypedChoice(user, profile, "VideoBitRate", "paraVideoBitRate", "800");
  choices.frame_rate = TypedChoice(user, profile, "FrameRate", "paraFrameRate", "25");
  choices.video_encoder = PickedChoice(user, profile, "VideoEncoder");
  const std::string zoom = user.Value("paraZoom", "full");
  const auto zoom_entry = std::find(std::begin(kZoomEntries), std::end(kZoomEntries), zoom);
  // "lbox" gives 1; any value not in the table, "center" included, gives -1.
  choices.zoom = zoom_entry == std::end(kZoomEntries)
                     ? -1
                     : static_cast<int>(zoom_entry - std::begin(kZoomEntries));
  choices.sample_rate = TypedChoice(user, profile, "SampleRate", "paraSampleRate", "44100");
  choices.audio_bit_rate = TypedChoice(user, profile, "AudioBitRate", "paraAudioBitRate", "96");
  choices.channel = PickedChoice(user, profile, "Channel");
  choices.volume = PickedChoice(user, profile, "Volume");
  choices.audio_encoder = PickedChoice(user, profile, "AudioEncoder");
  return choices;
}

FieldAvailability AvailableFields(const FormatProfile& profile) {
  FieldAvailability available;
  available.video = HasEntries(profile, "VideoEncoder");
  available.audio = HasEntries(profile, "AudioEncoder");
  // The audio bit rate also needs audio: a format that lists audio bit rates but no audio encoder
  // offers neither.
  available.audio_bit_rate = available.audio && HasEntries(profile, "AudioBitRate");
  return available;
}

}  // namespace korvex::workflow
