/*
 * Turns one command-line style option, a name and its text value, into a change of the transcoder
 * settings, the generic user options, the frame hook modules or the output files. Dispatch looks
 * the name up in a fixed table of handlers. Each handler gets an OptionCall that bundles the
 * dispatcher's targets with the name and value, parses the value, stores it, and throws
 * EngineException for a value it refuses. Names the table lacks go to UserOptions::Offer, which
 * may refuse them too. Several handlers read current settings, so the order of options matters: a
 * crop is taken off the frame size that an earlier size option set.
 */
#include "engine/options/option_dispatcher.h"

extern "C" {
#include <libavcodec/bsf.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <unordered_map>

#include "engine/engine_exception.h"
#include "engine/frame_hooks/frame_hook_modules.h"
#include "engine/options/option_presets.h"
#include "engine/options/option_text.h"
#include "engine/options/option_values.h"
#include "engine/options/target_presets.h"
#include "engine/options/transcoder_files.h"
#include "engine/options/transcoder_settings.h"
#include "engine/options/user_options.h"
#include "platform/app_paths.h"

namespace korvex::engine {

// One option call as its handler sees it.
struct OptionCall {
  OptionDispatcher& dispatcher;
  TranscoderSettings& settings;
  UserOptions& options;
  FrameHookModules& hooks;
  // Both views point into the caller's text and last only for the call, so handlers copy with Text
  // whatever they keep.
  std::string_view name;
  std::string_view value;
};

namespace {

using Handler = void (*)(OptionCall&);

// A native channel layout, the kind every encoder takes, names at most 64 channels.
constexpr int kMaxAudioChannels = 64;

// Turns a view into an owned string, for storing a value or building a message.
std::string Text(std::string_view view) { return std::string(view); }

// Hands the pair to the generic option setter; a name no option knows and a value the option
// refuses are errors of the option text.
void SetGeneric(UserOptions& options, std::string_view name, std::string_view value) {
  // All three outcomes are handled, and two of them throw, so an option the generic setter does
  // not know never passes silently.
  switch (options.Offer(name, value)) {
    case UserOptions::Outcome::kAccepted:
      return;
    case UserOptions::Outcome::kUnknown:
      throw EngineException("Unknown option \"" + Text(name) + "\"");
    case UserOptions::Outcome::kRefused:
      throw EngineException("Invalid value \"" + Text(value) + "\" for option \"" + Text(name) +
                            "\"");
  }
}

// The kind an option name's first letter stands for: "v", "a" or "s".
AVMediaType KindOfLetter(char letter) {
  // Any letter but 'v' and 'a' means subtitle, so "sn", "stag" and "slang" reach the subtitle
  // settings.
  switch (letter) {
    case 'v':
      return AVMEDIA_TYPE_VIDEO;
    case 'a':
      return AVMEDIA_TYPE_AUDIO;
    default:
      return AVMEDIA_TYPE_SUBTITLE;
  }
}

StreamKindSettings& KindOf(OptionCall& call) {
  // Only the first letter of the option name picks the kind: "vn" is video and "an" is audio.
  return *call.settings.Kind(KindOfLetter(call.name[0]));
}

void ForceFormat(OptionCall& call) {
  // "pgmyuv" is rewritten to the image2 demuxer, with a flag that keeps the pgmyuv reading, and a
  // note is logged.
  if (call.value == "pgmyuv") {
    call.settings.pgmyuv_input = true;
    call.settings.forced_format = "image2";
    call.dispatcher.Log(llInfo, "pgmyuv format is deprecated, use image2");
  } else {
    call.settings.forced_format = Text(call.value);
  }
}

void AddStreamMap(OptionCall& call) {
  // The count is checked before the value is parsed, so at the limit even a well-formed map
  // throws.
  if (call.settings.stream_maps.size() >= static_cast<size_t>(kMaxStreamMaps))
    throw EngineException("Too many stream maps (at most " + std::to_string(kMaxStreamMaps) + ")");
  call.settings.stream_maps.push_back(ParseStreamMap(call.value));
}

void AddMetaDataMap(OptionCall& call) {
  if (call.settings.meta_data_maps.size() >= static_cast<size_t>(kMaxMetaDataMaps)) {
    throw EngineException("Too many metadata maps (at most " + std::to_string(kMaxMetaDataMaps) +
                          ")");
  }
  call.settings.meta_data_maps.push_back(ParseMetaDataMap(call.value));
}

void RecordingTime(OptionCall& call) {
  // A recording time also becomes the total duration, so a later "t" replaces both.
  call.settings.recording_time = ParseNonNegativeDuration(call.name, call.value);
  call.settings.total_duration = call.settings.recording_time;
}

void StreamIndexOverflow() {
  // Builds a message that names the stream limit, shared by the two index:value options.
  throw EngineException("stream index over MAX_STREAMS(" + std::to_string(kMaxStreams) + ")");
}

void TimestampScale(OptionCall& call) {
  std::string_view index_text;
  std::string_view scale_text;
  // "2:1.5" gives index 2 and scale 1.5. The split's result is not checked here, unlike in
  // StreamId.
  SplitIndexValue(call.value, index_text, scale_text);
  const int index = ParseInteger(index_text);
  // The range check comes before indexing, so input_ts_scale is written only at 0 to
  // kMaxStreams-1.
  if (index < 0 || index >= kMaxStreams) StreamIndexOverflow();
  call.settings.input_ts_scale[index] = ParseReal(scale_text);
}

void AddMetadata(OptionCall& call) {
  // Only the first '=' splits the pair, so "title=a=b" stores the key "title" and the value "a=b".
  const size_t equals = call.value.find('=');
  if (equals == std::string_view::npos) throw EngineException("Missing =");
  call.settings.pending_metadata.emplace_back(Text(call.value.substr(0, equals)),
                                              Text(call.value.substr(equals + 1)));
}

void MaxFrames(OptionCall& call) {
  // "vframes", "aframes", "dframes": video, audio, data in the table's order.
  const int slot = call.name[0] == 'v' ? 0 : call.name[0] == 'a' ? 1 : 2;
  call.settings.max_frames[slot] = ParseInteger(call.value);
}

void Target(OptionCall& call) {
  std::string_view target = call.value;
  std::string_view norm = "auto";
  // Only the first matching prefix is taken: "pal-dvd" gives norm "pal" and target "dvd", while
  // "vcd" keeps norm "auto".
  for (std::string_view prefix : {"pal-", "ntsc-", "film-"}) {
    if (target.starts_with(prefix)) {
      // Cutting one character drops the dash, so "ntsc-" gives "ntsc".
      norm = prefix.substr(0, prefix.size() - 1);
      target.remove_prefix(prefix.size());
      break;
    }
  }
  ApplyTarget(call.dispatcher, target, norm, "ntsc");
}

void BitRate(OptionCall& call) {
  // The generic setter runs first, so the check below reads the value just stored. Only "ab" is
  // audio, and "b" and "vb" are video.
  SetGeneric(call.options, call.name, call.value);
  const AVMediaType type = call.name == "ab" ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
  // A value such as "b=64", meant as kbit/s, stores 64 bit/s and draws the warning; the value is
  // still kept.
  if (call.options.CodingDefaults(type).bit_rate < 1000) {
    call.dispatcher.Log(llWarning,
                        "WARNING: The bitrate parameter is set too low. It takes bits/s as "
                        "argument, not kbits/s");
  }
}

void FrameRate(OptionCall& call) {
  // The library accepts a number, a fraction such as "30000/1001" or an abbreviation such as
  // "ntsc".
  if (av_parse_video_rate(&call.settings.frame_rate, Text(call.value).c_str()) < 0)
    throw EngineException("Incorrect frame rate");
}

void FrameSize(OptionCall& call) {
  // The library accepts "640x480" or an abbreviation such as "vga", and writes both sides at once.
  if (av_parse_video_size(&call.settings.frame_width, &call.settings.frame_height,
                          Text(call.value).c_str()) < 0) {
    throw EngineException("Incorrect frame size");
  }
}

void AspectRatio(OptionCall& call) {
  const double aspect = ParseAspectRatio(call.value);
  // ParseAspectRatio returns 0 for text it cannot read, so an aspect of 0 is refused along with
  // it.
  if (aspect == 0) throw EngineException("Incorrect aspect ratio");
  call.settings.frame_aspect_ratio = aspect;
}

void PixelFormat(OptionCall& call) {
  // "list" only logs every pixel format name and changes no setting.
  if (call.value == "list") {
    for (const AVPixFmtDescriptor* desc = av_pix_fmt_desc_next(nullptr); desc != nullptr;
         desc = av_pix_fmt_desc_next(desc)) {
      call.dispatcher.Log(llInfo, desc->name);
    }
    return;
  }
  const AVPixelFormat format = av_get_pix_fmt(Text(call.value).c_str());
  if (format == AV_PIX_FMT_NONE)
    throw EngineException("Unknown pixel format requested: " + Text(call.value));
  call.settings.frame_pix_fmt = format;
}

// A crop band is taken off the current frame size; the size must keep at least one pixel.
void CropBand(OptionCall& call) {
  const int band = ParseInteger(call.value);
  // A band of zero or less is ignored without a warning.
  if (band <= 0) return;
  TranscoderSettings& s = call.settings;
  const bool vertical = call.name == "croptop" || call.name == "cropbottom";
  int& extent = vertical ? s.frame_height : s.frame_width;
  // The crop shrinks the current size. With a height of 576, "croptop 16" stores 16 and leaves
  // 560, while a band of 576 throws. A crop read before the size option would therefore check
  // against the old size.
  if (band >= extent) {
    throw EngineException(std::string(vertical ? "Vertical" : "Horizontal") +
                          " crop dimensions are outside the range of the original image.\n"
                          "Remember to crop first and scale second.");
  }
  // The warning is logged only for a band that was accepted.
  call.dispatcher.Log(llWarning, "CropXXX is deprecated in favor of the crop avfilter");
  int& stored = call.name == "croptop"      ? s.crop_top
                : call.name == "cropbottom" ? s.crop_bottom
                : call.name == "cropleft"   ? s.crop_left
                                            : s.crop_right;
  stored = band;
  extent -= band;
}

// Every padding option throws, pointing to the pad filter.
void Padding(OptionCall&) { throw EngineException("Please use vfilters=pad"); }

void DisableKind(OptionCall& call) { KindOf(call).disabled = ParseFlag(call.value); }

void VideoQuantiser(OptionCall& call) {
  const double q = ParseReal(call.value);
  // Written as !(q > 0) so that NaN is refused too: 0 and 300 throw, 2.5 is stored.
  if (!(q > 0) || q > 255) throw EngineException("qscale must be > 0.0 and <= 255");
  call.settings.video_qscale = q;
}

void CodecName(OptionCall& call) {
  // "vcodec", "acodec" and "scodec" choose the kind by their first letter.
  call.settings.SetCodecName(KindOfLetter(call.name[0]), call.value);
}

void Pass(OptionCall& call) {
  const int pass = ParseInteger(call.value);
  // Only 1 or 2 reach do_pass; any other number throws.
  if (pass != 1 && pass != 2) throw EngineException("pass number can be only 1 or 2");
  call.settings.do_pass = pass;
}

void VideoStatistics(OptionCall& call) {
  // The file name carries the local time of day, so a call at 14:05:09 names "<executable
  // folder>/vstats_140509.log". The 8-byte buffer holds the six digits and the terminator.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char time_of_day[8];
  std::strftime(time_of_day, sizeof time_of_day, "%H%M%S", &local);
  call.settings.vstats_filename =
      platform::ExecutableFolder() + "/vstats_" + std::string(time_of_day) + ".log";
}

// The value is handed to the hook modules as it stands.
void VideoHook(OptionCall& call) { call.hooks.Add(call.value); }

void Matrix(OptionCall& call) {
  (call.name == "intra_matrix" ? call.settings.intra_matrix : call.settings.inter_matrix) =
      ParseMatrix(call.value);
}

void CodecTag(OptionCall& call) {
  // Only "vtag", "atag" and "stag" reach this handler, so at() always finds the first letter.
  static const std::unordered_map<char, std::string_view> kKindWord = {
      {'v', "video"}, {'a', "audio"}, {'s', "subtitle"}};
  // ParseCodecTag writes the tag into the kind's settings and returns false for a value it
  // refuses.
  if (!ParseCodecTag(call.value, KindOf(call).codec_tag))
    throw EngineException(Text(kKindWord.at(call.name[0])) + " tag parameter must be 4 chars");
}

void NewStream(OptionCall& call) {
  // A stream is added to the last output file only, so an output must have been given before this
  // option.
  TranscoderFiles* files = call.dispatcher.Files();
  if (files == nullptr || files->OutputFileCount() == 0)
    throw EngineException("At least one output file must be specified");
  // The fourth letter follows "new": "newvideo" gives 'v', and "newsubtitle" gives 's'.
  files->AddStreamToLastOutput(KindOfLetter(call.name[3]));
}

// The language text is stored unchecked for the kind of the first letter.
void Language(OptionCall& call) { KindOf(call).language = Text(call.value); }

void StreamId(OptionCall& call) {
  std::string_view index_text;
  std::string_view id_text;
  // Unlike TimestampScale, a value without the index:value form is refused here.
  if (!SplitIndexValue(call.value, index_text, id_text)) {
    throw EngineException("Invalid value \"" + Text(call.value) + "\" for option \"" +
                          Text(call.name) + "\", required syntax is \"index:value\"");
  }
  const int index = ParseInteger(index_text);
  if (index < 0 || index >= kMaxStreams) StreamIndexOverflow();
  // The id is stored per output stream index, once the index passes the same bound as "itsscale".
  call.settings.stream_ids[index] = ParseInteger(id_text);
}

// A whole number from `lowest` to `highest`; anything else raises `error`.
int CountInRange(std::string_view value, int lowest, int highest, const char* error) {
  // strtol must consume the whole text in base 10. "48000" passes; "48k" fails on the 'k', and ""
  // fails on the empty check. Out-of-range text sets errno. The bounds fit in int, so the cast
  // keeps the value.
  const std::string text = Text(value);
  char* end = nullptr;
  errno = 0;
  const long count = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || count < lowest || count > highest)
    throw EngineException(error);
  return static_cast<int>(count);
}

// A sample rate or channel count of none or fewer would leave the setting as it was and let
// the run go on with something else than was asked for.
void AudioRate(OptionCall& call) {
  // Blanks around the value are trimmed first, so " 2 " reads as 2.
  const std::string_view value = TrimOptionText(call.value);
  if (call.name == "ar") {
    // "ar" allows any positive int, while "ac" allows 1 to 64 channels.
    call.settings.audio_sample_rate =
        CountInRange(value, 1, std::numeric_limits<int>::max(), "Incorrect audio sample rate");
  } else {
    call.settings.audio_channels =
        CountInRange(value, 1, kMaxAudioChannels, "Incorrect audio channel count");
  }
}

void SampleFormat(OptionCall& call) {
  if (call.value == "list") {
    // "list" logs every sample format the library names, skipping indexes without a name.
    for (int i = 0; i < AV_SAMPLE_FMT_NB; ++i) {
      if (const char* name = av_get_sample_fmt_name(static_cast<AVSampleFormat>(i)))
        call.dispatcher.Log(llInfo, name);
    }
    return;
  }
  const AVSampleFormat format = av_get_sample_fmt(Text(call.value).c_str());
  if (format == AV_SAMPLE_FMT_NONE)
    throw EngineException("Unknown sample format requested: " + Text(call.value));
  call.settings.audio_sample_fmt = format;
}

void BitstreamFilter(OptionCall& call) {
  // With no '=', substr(0, npos) takes the whole text and the arguments stay empty, so
  // "h264_mp4toannexb" stores no arguments.
  const size_t equals = call.value.find('=');
  BitstreamFilterEntry entry{
      Text(call.value.substr(0, equals)),
      equals == std::string_view::npos ? std::string() : Text(call.value.substr(equals + 1))};
  // The filter name is checked against libavcodec's list before it is stored, so an unknown name
  // fails at option time.
  if (av_bsf_get_by_name(entry.name.c_str()) == nullptr)
    throw EngineException("Unknown bitstream filter " + entry.name);
  KindOf(call).bitstream_filters.push_back(std::move(entry));
}

// All four preset options share one handler; ApplyPreset receives the name to tell them apart.
void Preset(OptionCall& call) { ApplyPreset(call.name, call.value, call.settings, call.options); }

// The threads each decoder and encoder of the task may use; "auto" or 0 lets the libraries
// choose from the processors there are.
void Threads(OptionCall& call) {
  // "auto" and "0" both store 0, while 1 to 64 fix the count; "65" or "many" throw.
  call.settings.thread_count =
      call.value == "auto" ? 0 : CountInRange(call.value, 0, 64, "Incorrect thread count");
}

// The seconds of processor time the task may use before it ends with a failure; 0 for none.
void TimeLimit(OptionCall& call) {
  // Accepts 0 to INT_MAX seconds, with 0 storing no limit.
  call.settings.cpu_time_limit =
      CountInRange(call.value, 0, std::numeric_limits<int>::max(), "Incorrect time limit");
}

void DoNothing(OptionCall& call) {
  // The option is accepted and only logged, so it neither fails nor changes a setting.
  call.dispatcher.Log(llInfo, "Do nothing: option - " + Text(call.name));
}

// Handlers that store one parsed value in one setting.
#define KORVEX_SETTING(setting, parse) \
  [](OptionCall& call) { call.settings.setting = parse(call.value); }
// The switch form ignores the value and always stores true.
#define KORVEX_SWITCH_ON(setting) [](OptionCall& call) { call.settings.setting = true; }

const std::unordered_map<std::string_view, Handler>& HandlerTable() {
  // A function-local static is built once, on the first call, even with several threads. The keys
  // point at string literals, so the views never dangle. A name missing here falls through to the
  // generic setter in Dispatch.
  static const std::unordered_map<std::string_view, Handler> kTable = {
      {"f", ForceFormat},
      {"map", AddStreamMap},
      {"map_meta_data", AddMetaDataMap},
      {"t", RecordingTime},
      {"fs", KORVEX_SETTING(file_size_limit, ParseInteger64)},
      {"ss",
       [](OptionCall& call) {
         // A start time must not be negative, while "itsoffset" below may be.
         call.settings.start_time = ParseNonNegativeDuration(call.name, call.value);
       }},
      {"itsoffset",
       [](OptionCall& call) {
         // ParseDuration allows a negative offset, which moves the input's timestamps earlier.
         call.settings.input_ts_offset = ParseDuration(call.name, call.value);
       }},
      {"itsscale", TimestampScale},
      {"timestamp",
       [](OptionCall& call) {
         // The stored value is ParseDate's result divided by 1,000,000, so 1,700,000,000,000,000
         // becomes 1,700,000,000.
         call.settings.recording_timestamp = ParseDate(call.name, call.value) / 1000000;
       }},
      {"metadata", AddMetadata},
      {"dframes", MaxFrames},
      {"vframes", MaxFrames},
      {"aframes", MaxFrames},
      {"dump", KORVEX_SETTING(packet_dump, ParseFlag)},
      {"hex", KORVEX_SETTING(hex_dump, ParseFlag)},
      {"re", KORVEX_SETTING(rate_emulation, ParseFlag)},
      {"loop_input", KORVEX_SETTING(loop_input, ParseFlag)},
      {"loop_output", KORVEX_SETTING(loop_output, ParseInteger)},
      {"v", KORVEX_SETTING(verbose, ParseInteger)},
      {"target", Target},
      {"vsync", KORVEX_SETTING(video_sync_method, ParseInteger)},
      {"async", KORVEX_SETTING(audio_sync_method, ParseInteger)},
      {"adrift_threshold", KORVEX_SETTING(audio_drift_threshold, ParseReal)},
      {"vglobal", KORVEX_SETTING(video_global_header, ParseInteger)},
      {"copyts", KORVEX_SWITCH_ON(copy_ts)},
      {"shortest", KORVEX_SETTING(shortest, ParseFlag)},
      {"dts_delta_threshold", KORVEX_SETTING(dts_delta_threshold, ParseReal)},
      {"programid", KORVEX_SETTING(program_id, ParseInteger)},
      {"xerror", KORVEX_SWITCH_ON(exit_on_error)},
      {"copyinkf", KORVEX_SETTING(copy_initial_nonkeyframes, ParseInteger)},
      {"b", BitRate},
      {"vb", BitRate},
      {"ab", BitRate},
      {"r", FrameRate},
      {"s", FrameSize},
      {"aspect", AspectRatio},
      {"pix_fmt", PixelFormat},
      {"croptop", CropBand},
      {"cropbottom", CropBand},
      {"cropleft", CropBand},
      {"cropright", CropBand},
      {"padtop", Padding},
      {"padbottom", Padding},
      {"padleft", Padding},
      {"padright", Padding},
      {"padcolor", Padding},
      {"intra", KORVEX_SETTING(intra_only, ParseFlag)},
      {"vn", DisableKind},
      {"an", DisableKind},
      {"sn", DisableKind},
      {"vdt", KORVEX_SETTING(video_discard, ParseInteger)},
      {"qscale", VideoQuantiser},
      {"rc_override", KORVEX_SETTING(rc_override, Text)},
      {"vcodec", CodecName},
      {"acodec", CodecName},
      {"scodec", CodecName},
      {"me_threshold", KORVEX_SETTING(me_threshold, ParseInteger)},
      {"sameq", KORVEX_SETTING(same_quality, ParseFlag)},
      {"pass", Pass},
      {"passlogfile", KORVEX_SETTING(pass_log_filename, Text)},
      {"deinterlace", KORVEX_SETTING(deinterlace, ParseFlag)},
      {"psnr", KORVEX_SETTING(psnr, ParseFlag)},
      {"vstats", VideoStatistics},
      {"vstats_file", KORVEX_SETTING(vstats_filename, Text)},
      {"vhook", VideoHook},
      {"vfilters", KORVEX_SETTING(filters, Text)},
      {"vf", KORVEX_SETTING(filters, Text)},
      {"intra_matrix", Matrix},
      {"inter_matrix", Matrix},
      {"top", KORVEX_SETTING(top_field_first, ParseInteger)},
      {"dc", KORVEX_SETTING(intra_dc_precision, ParseInteger)},
      {"vtag", CodecTag},
      {"atag", CodecTag},
      {"stag", CodecTag},
      {"newvideo", NewStream},
      {"newaudio", NewStream},
      {"newsubtitle", NewStream},
      {"vlang", Language},
      {"alang", Language},
      {"slang", Language},
      {"qphist", KORVEX_SETTING(qp_hist, ParseFlag)},
      {"force_fps", KORVEX_SETTING(force_fps, ParseFlag)},
      {"streamid", StreamId},
      {"aq", KORVEX_SETTING(audio_qscale, ParseReal)},
      {"ar", AudioRate},
      {"ac", AudioRate},
      {"vol", KORVEX_SETTING(audio_volume, ParseInteger)},
      {"sample_fmt", SampleFormat},
      {"vc", KORVEX_SETTING(video_channel, ParseInteger)},
      {"tvstd", KORVEX_SETTING(video_standard, Text)},
      {"isync", KORVEX_SETTING(input_sync, ParseFlag)},
      {"muxdelay", KORVEX_SETTING(mux_max_delay, ParseReal)},
      {"muxpreload", KORVEX_SETTING(mux_preload, ParseReal)},
      {"absf", BitstreamFilter},
      {"vbsf", BitstreamFilter},
      {"sbsf", BitstreamFilter},
      {"apre", Preset},
      {"vpre", Preset},
      {"spre", Preset},
      {"fpre", Preset},
      {"loglevel",
       [](OptionCall& call) { TEngineLogger::Instance().SetLogLevelByName(call.value); }},
      {"threads", Threads},
      {"timelimit", TimeLimit},
      {"L", DoNothing},
      {"h", DoNothing},
      {"version", DoNothing},
      {"formats", DoNothing},
      {"codecs", DoNothing},
      {"bsfs", DoNothing},
      {"protocols", DoNothing},
      {"filters", DoNothing},
      {"i", DoNothing},
      {"y", DoNothing},
      {"benchmark", DoNothing},
  };
  // Callers get a reference to the one shared table.
  return kTable;
}

#undef KORVEX_SETTING
#undef KORVEX_SWITCH_ON

// The options of the table above that read their value as a flag (ParseFlag) or not at all.
constexpr std::string_view kSwitches[] = {
    "dump",    "hex",      "re",       "loop_input",  "copyts", "shortest",    "xerror",
    "intra",   "vn",       "an",       "sn",          "sameq",  "deinterlace", "psnr",
    "vstats",  "newvideo", "newaudio", "newsubtitle", "qphist", "force_fps",   "isync",
    "L",       "h",        "version",  "formats",     "codecs", "bsfs",        "protocols",
    "filters", "i",        "y",        "benchmark"};

}  // namespace

// The three references are kept, so the settings, options and hooks must outlive the dispatcher.
// files may be null, and NewStream then throws.
OptionDispatcher::OptionDispatcher(TranscoderSettings& settings, UserOptions& options,
                                   FrameHookModules& hooks, TranscoderFiles* files,
                                   const TEngineComponent* sender)
    : settings_(settings), options_(options), hooks_(hooks), files_(files), sender_(sender) {}

// An exception from a handler or the generic setter goes straight to the caller; settings stored
// before the throw stay changed.
void OptionDispatcher::Dispatch(std::string_view name, std::string_view value) {
  const auto& table = HandlerTable();
  const auto handler = table.find(name);
  if (handler == table.end()) {
    // A name no handler knows is offered to the generic setter, which throws when it is unknown
    // there too.
    SetGeneric(options_, name, value);
    return;
  }
  OptionCall call{*this, settings_, options_, hooks_, name, value};
  handler->second(call);
}

bool OptionDispatcher::IsSwitch(std::string_view name) {
  // The list is kept by hand apart from the table, so a flag option added to the table must be
  // added to kSwitches as well for IsSwitch to report it.
  return std::find(std::begin(kSwitches), std::end(kSwitches), name) != std::end(kSwitches);
}

void OptionDispatcher::Log(TLogLevel level, std::string_view text) const {
  // Messages carry sender_ as their source, which may be null when no component was given.
  TEngineLogger::Instance().Log(sender_, level, text);
}

}  // namespace korvex::engine
