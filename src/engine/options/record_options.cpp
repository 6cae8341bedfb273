/*
 * Applies a record's input or output options to a task through the option dispatcher. The record's
 * ExtOptions text is parsed and checked as a whole before any of its lines is dispatched, so one
 * malformed line stops the entire text. For an output, the record's default codecs, presets, frame
 * size and filter graph are gathered together with the listed text lines into an OutputPresetList,
 * which is returned to the caller. Within a record, the record's own fields are applied after the
 * text lines, so where both touch the same setting the field is applied last.
 */
#include "engine/options/record_options.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>

#include "engine/engine_exception.h"
#include "engine/engine_types.h"
#include "engine/options/option_dispatcher.h"
#include "engine/options/option_text.h"
#include "engine/options/target_presets.h"
#include "engine/options/transcoder_settings.h"
#include "engine/options/user_options.h"

namespace korvex::engine {

namespace {

template <size_t N>
bool IsOneOf(std::string_view key, const std::array<std::string_view, N>& keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Keys that only an output's streams consume; inputs skip them.
constexpr std::array<std::string_view, 8> kStreamPresetKeys = {
    "newvideo", "newaudio", "newsubtitle", "apre", "vpre", "spre", "vfilters", "vf"};

// Keys of the option text that go into the preset list instead of the dispatcher.
constexpr std::array<std::string_view, 9> kListedKeys = {
    "acodec", "vcodec", "scodec", "apre", "vpre", "spre", "s", "vfilters", "vf"};

// A line without "=" is a switch standing alone, or blank; anything else is refused before
// any line of the text takes effect.
void CheckOptionLines(const std::vector<OptionLine>& lines) {
  for (const OptionLine& line : lines) {
    // A line of blanks passes, and so does a known switch written without "=". A line that holds
    // "=" is never refused here, even "=x" with an empty name.
    if (!line.has_equals && !line.Blank() && !OptionDispatcher::IsSwitch(line.key))
      throw EngineException("Invalid option line \"" + line.key + "\": name=value expected");
  }
}

OutputPresetList BuildPresetList(const TOutputOptions& output,
                                 const std::vector<OptionLine>& lines) {
  OutputPresetList list;
  // Every def_ entry is added even when its record field is empty, so the later Value and SetValue
  // calls always find it.
  list.Add("def_acodec", output.AudioCodec);
  list.Add("def_vcodec", output.VideoCodec);
  list.Add("def_scodec", output.SubtitleCodec);
  list.Add("def_apre", output.AudioPreset);
  list.Add("def_vpre", output.VideoPreset);
  list.Add("def_spre", output.SubtitlePreset);
  list.Add("def_s", output.FrameSize);
  list.Add("def_vf", output.VideoFilters);
  for (const OptionLine& line : lines) {
    if (!IsOneOf(line.key, kListedKeys) || line.value.empty()) continue;
    // The keys "vfilters" and "vf" share one entry, stored under "vf".
    const std::string key = line.key == "vfilters" ? "vf" : line.key;
    // A line fills a default only when the record left it empty, and the first such line wins.
    // With no video codec in the record, "vcodec=a" followed by "vcodec=b" gives def_vcodec "a".
    // Each line is still kept under its own key, with duplicates in order.
    if (list.Value("def_" + key).empty()) list.SetValue("def_" + key, line.value);
    list.Add(key, line.value);
  }
  return list;
}

void ApplyTargetRecord(const TOutputOptions& output, OptionDispatcher& dispatcher) {
  static constexpr std::array<std::string_view, 3> kTargets = {"vcd", "svcd", "dvd"};
  static constexpr std::array<std::string_view, 3> kNorms = {"auto", "pal", "ntsc"};
  // Target 1 to 3 picks vcd, svcd or dvd; any other value applies no target. A norm outside 0 to 2
  // counts as "auto", and the fallback norm is "pal" only when TargetDefaultNorm is 1.
  if (output.Target < 1 || output.Target > 3) return;
  const std::string_view norm =
      output.TargetNorm >= 0 && output.TargetNorm <= 2 ? kNorms[output.TargetNorm] : "auto";
  ApplyTarget(dispatcher, kTargets[output.Target - 1], norm,
              output.TargetDefaultNorm == 1 ? "pal" : "ntsc");
}

void ApplyMetadata(const TStreamInfo& info, TranscoderSettings& settings) {
  // Timestamp 0 means the current time and a positive value is a local day count. A negative value
  // leaves the recording timestamp as it was.
  if (info.Timestamp == 0) {
    settings.recording_timestamp = std::time(nullptr);
  } else if (info.Timestamp > 0) {
    settings.recording_timestamp = UnixTimeOfLocalDays(info.Timestamp);
  }
  // Tags are appended to pending_metadata and never replace earlier ones. Empty texts, and a year
  // or track that is not positive, add nothing.
  auto& tags = settings.pending_metadata;
  if (info.Year > 0) tags.emplace_back("year", std::to_string(info.Year));
  if (info.Track > 0) tags.emplace_back("track", std::to_string(info.Track));
  const std::pair<const char*, const std::string*> texts[] = {
      {"title", &info.Title},     {"author", &info.Author}, {"copyright", &info.Copyright},
      {"comment", &info.Comment}, {"album", &info.Album},   {"genre", &info.Genre}};
  for (const auto& [tag, text] : texts) {
    if (!text->empty()) tags.emplace_back(tag, *text);
  }
}

// The record's own fields in their order; numeric fields apply when > 0 unless noted.
void ApplyOutputFields(const TOutputOptions& o, OptionDispatcher& dispatcher) {
  TranscoderSettings& settings = dispatcher.Settings();
  UserOptions& options = dispatcher.Options();
  // plain writes straight into the user options without going through the dispatcher. option
  // dispatches non-empty text, and positive dispatches numbers above zero.
  const auto plain = [&options](const char* name, int32_t value) {
    if (value > 0) options.Set(name, std::to_string(value));
  };
  const auto option = [&dispatcher](const char* name, const std::string& value) {
    if (!value.empty()) dispatcher.Dispatch(name, value);
  };
  const auto positive = [&dispatcher](const char* name, int32_t value) {
    if (value > 0) dispatcher.Dispatch(name, std::to_string(value));
  };

  option("f", o.ForceFormat);
  plain("packetsize", o.PacketSize);
  plain("muxrate", o.MuxRate);
  if (o.MuxDelay > 0) settings.mux_max_delay = o.MuxDelay;
  if (o.MuxPreload > 0) settings.mux_preload = o.MuxPreload;
  if (o.DisableAudio) settings.audio.disabled = true;
  // Unlike the other numbers, a volume of 0 is applied too.
  if (o.AudioVolume >= 0) settings.audio_volume = o.AudioVolume;
  positive("ac", o.AudioChannels);
  positive("ar", o.AudioSampleRate);
  plain("ab", o.AudioBitrate);
  plain("abt", o.AudioBitrateTolerance);
  // The languages, sync methods and input sync are assigned unconditionally, so they replace
  // whatever an earlier option line set for them.
  settings.audio.language = o.AudioLanguage;
  settings.audio_sync_method = o.AudioSync;
  option("atag", o.AudioTag);
  if (o.DisableVideo) settings.video.disabled = true;
  option("r", o.FrameRate);
  option("aspect", o.AspectRatio);
  positive("croptop", o.CropTop);
  positive("cropbottom", o.CropBottom);
  positive("cropleft", o.CropLeft);
  positive("cropright", o.CropRight);
  plain("g", o.GOPSize);
  plain("vb", o.VideoBitrate);
  plain("maxrate", o.VideoMaxRate);
  plain("minrate", o.VideoMinRate);
  plain("bt", o.VideoBitrateTolerance);
  plain("bufsize", o.VideoBufSize);
  settings.video_sync_method = o.VideoSync;
  option("vtag", o.VideoTag);
  settings.video.language = o.VideoLanguage;
  if (o.DisableSubtitle) settings.subtitle.disabled = true;
  settings.subtitle.language = o.SubtitleLanguage;
  settings.input_sync = o.InputSync;
  if (o.CopyTimestamps) settings.copy_ts = true;
  if (o.StartTime != kNoTimestamp) settings.start_time = o.StartTime;
  if (o.Duration != kNoTimestamp) {
    settings.recording_time = o.Duration;
    // A duration sets both the recording time and the total duration.
    settings.total_duration = o.Duration;
  }
  ApplyMetadata(o.Metadata, settings);
}

}  // namespace

void OutputPresetList::Add(std::string key, std::string value) {
  entries_.emplace_back(std::move(key), std::move(value));
}

const std::string& OutputPresetList::Value(std::string_view key) const {
  // A missing key yields a reference to a shared empty string, so callers can test empty() in
  // either case.
  static const std::string kEmpty;
  for (const auto& [entry_key, value] : entries_) {
    // When a key appears more than once, its first entry wins.
    if (entry_key == key) return value;
  }
  return kEmpty;
}

void OutputPresetList::SetValue(std::string_view key, std::string value) {
  for (auto& [entry_key, entry_value] : entries_) {
    if (entry_key == key) {
      entry_value = std::move(value);
      return;
    }
  }
  // When no entry has the key, a new one is appended at the end.
  Add(std::string(key), std::move(value));
}

bool OutputPresetList::TakeFirst(std::string_view key, std::string& value) {
  // Moves the first matching value out and erases its entry, so repeated calls walk duplicates in
  // the order they were added. With no match, value is left untouched and false is returned.
  const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                  [key](const auto& pair) { return pair.first == key; });
  if (entry == entries_.end()) return false;
  value = std::move(entry->second);
  entries_.erase(entry);
  return true;
}

void ApplyInputOptions(const TInputOptions& input, OptionDispatcher& dispatcher) {
  const std::vector<OptionLine> lines = ParseOptionText(input.ExtOptions);
  CheckOptionLines(lines);
  for (const OptionLine& line : lines) {
    // Inputs skip the stream keys but still dispatch codec lines such as "acodec".
    if (!line.Blank() && !IsOneOf(line.key, kStreamPresetKeys))
      dispatcher.Dispatch(line.key, line.value);
  }
  // The record fields are applied after the text lines, so they take effect last.
  if (!input.ForceFormat.empty()) dispatcher.Dispatch("f", input.ForceFormat);
  if (input.StartTime != kNoTimestamp) dispatcher.Settings().start_time = input.StartTime;
  // Program 0 is a valid choice; only a negative ID leaves the setting alone.
  if (input.ProgramID >= 0) dispatcher.Settings().program_id = input.ProgramID;
}

OutputPresetList ApplyOutputOptions(const TOutputOptions& output, OptionDispatcher& dispatcher) {
  const std::vector<OptionLine> lines = ParseOptionText(output.ExtOptions);
  CheckOptionLines(lines);
  OutputPresetList list = BuildPresetList(output, lines);

  // The target goes first, so the codecs, option lines and fields that follow can override
  // whatever it sets.
  ApplyTargetRecord(output, dispatcher);
  // Codecs before presets, so that a preset name can be completed with the codec's name.
  for (const char* key : {"acodec", "vcodec", "scodec", "apre", "vpre", "spre"}) {
    const std::string& value = list.Value(std::string("def_") + key);
    if (!value.empty()) dispatcher.Dispatch(key, value);
  }
  for (const OptionLine& line : lines) {
    // Listed keys have already gone through the preset list and stream keys belong to streams, so
    // neither kind is dispatched here.
    if (!line.Blank() && !IsOneOf(line.key, kStreamPresetKeys) && !IsOneOf(line.key, kListedKeys))
      dispatcher.Dispatch(line.key, line.value);
  }
  ApplyOutputFields(output, dispatcher);
  // The frame size is dispatched last of all, after the record fields. The filter graph is stored
  // directly in the settings instead of being dispatched.
  if (const std::string& size = list.Value("def_s"); !size.empty()) dispatcher.Dispatch("s", size);
  if (const std::string& graph = list.Value("def_vf"); !graph.empty())
    dispatcher.Settings().filters = graph;
  return list;
}

int64_t UnixTimeOfLocalDays(double days) {
  static constexpr double kDaysTo1970 = 25569;
  // The day count as if it were UTC, broken down, then read back as local time: this applies
  // the zone offset in force on that date.
  const std::time_t as_utc = static_cast<std::time_t>(std::llround((days - kDaysTo1970) * 86400));
  std::tm fields{};
  gmtime_r(&as_utc, &fields);
  // -1 lets mktime work out whether daylight saving time was in force on that date instead of
  // assuming either way.
  fields.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&fields));
}

}  // namespace korvex::engine
