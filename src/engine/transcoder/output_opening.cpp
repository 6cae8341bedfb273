// Creating an output: the muxer, the stream decisions against the inputs, the streams with
// their encoders and coding parameters, the pending tags, the file, and join mode.
#include <cmath>
#include <cstdint>  // before the libraries' headers, which need its constant macros
#include <ctime>
#include <string>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "engine/engine_exception.h"
#include "engine/engine_texts.h"
#include "engine/file_names.h"
#include "engine/transcoder/custom_transcoder.h"
#include "engine/transcoder/encoder_lookup.h"
#include "engine/transcoder/output_file_checks.h"
#include "engine/transcoder/output_file_staging.h"
#include "engine/transcoder/parameter_sets_in_band.h"
#include "engine/transcoder/transcoder_state.h"
#include "engine/transcoder/video_without_pictures.h"

namespace korvex::engine {

namespace {

// The compliance level from the kind's coding defaults; it limits which codecs a name may find
// and, for MJPEG, which pixel formats the encoder gets.
int Strictness(const TranscoderState& s, AVMediaType type) {
  return s.options.CodingDefaults(type).strict_std_compliance;
}

// The encoder named for the kind, else the one the muxer would pick for the file name.
const AVCodec* ChooseEncoder(TranscoderState& s, OutputFile& file, AVMediaType type) {
  const StreamKindSettings& kind = *s.settings.Kind(type);
  if (!kind.codec_name.empty())
    return FindCodecByName(kind.codec_name, type, true, Strictness(s, type));
  // Without a codec name, the muxer's default codec for this kind and file name is taken;
  // avcodec_find_encoder gives null when no encoder exists for that id.
  const AVCodecID id =
      av_guess_codec(file.context->oformat, nullptr, file.name.c_str(), nullptr, type);
  return avcodec_find_encoder(id);
}

// Used when no encoder was found, so the stream's context still carries the codec id the muxer
// expects for this kind.
AVCodecID GuessedCodecId(const OutputFile& file, AVMediaType type) {
  return av_guess_codec(file.context->oformat, nullptr, file.name.c_str(), nullptr, type);
}

// Turns a display aspect into a sample aspect: sample = aspect × height / width, so 16/9 at
// 720×576 gives 1.4222, which av_d2q (terms up to 255) makes 64/45.
AVRational AspectAsSampleRatio(double aspect, int width, int height) {
  if (width > 0 && height > 0) return av_d2q(aspect * height / width, 255);
  // With no known size a 4:3 frame is assumed, so an aspect of 4/3 gives 1/1; an aspect of 0 gives
  // 0/1.
  return av_d2q(aspect * 3 / 4, 255);
}

// "start,end,q/start,end,q...": q > 0 a fixed quantiser, q <= 0 a quality factor -q / 100.
void ParseRateOverride(const std::string& text, AVCodecContext* encoder) {
  // An empty text leaves the encoder's rc_override as it was.
  if (text.empty()) return;
  std::vector<RcOverride> entries;
  size_t position = 0;
  // Running while position <= size parses the entry after the last '/'; a trailing '/' leaves an
  // empty entry, which fails to parse.
  while (position <= text.size()) {
    // find gives npos when no '/' follows, and min clips it to the text's end.
    const size_t end = std::min(text.find('/', position), text.size());
    const std::string entry = text.substr(position, end - position);
    int start = 0, stop = 0, q = 0;
    char rest = 0;
    // The trailing %c catches extra characters: "0,99,5x" returns 4 and fails, while exactly three
    // numbers return 3.
    if (std::sscanf(entry.c_str(), "%d,%d,%d%c", &start, &stop, &q, &rest) != 3)
      Fail("error parsing rc_override");
    RcOverride o{};
    o.start_frame = start;
    o.end_frame = stop;
    // For example "0,99,4" fixes quantiser 4 on frames 0 to 99, and "100,199,-80" leaves qscale 0
    // and scales quality by 0.8.
    if (q > 0) {
      o.qscale = q;
      o.quality_factor = 1.0f;
    } else {
      o.qscale = 0;
      o.quality_factor = -q / 100.0f;
    }
    entries.push_back(o);
    position = end + 1;
  }
  // The array comes from av_malloc because the encoder context holds it from here on; entries is
  // never empty, since each pass either adds one or fails.
  encoder->rc_override =
      static_cast<RcOverride*>(av_malloc_array(entries.size(), sizeof(RcOverride)));
  if (!encoder->rc_override) Fail("error parsing rc_override");
  std::copy(entries.begin(), entries.end(), encoder->rc_override);
  encoder->rc_override_count = static_cast<int>(entries.size());
}

// Copies into a 64-entry buffer, one 8×8 matrix; a failed allocation returns null, so the encoder
// gets no custom matrix.
uint16_t* CopyMatrix(const QuantMatrix& matrix) {
  auto* copy = static_cast<uint16_t*>(av_malloc(sizeof(uint16_t) * 64));
  if (copy) std::copy(matrix.begin(), matrix.end(), copy);
  return copy;
}

// The full-range format the MJPEG encoder writes in place of a limited-range one.
AVPixelFormat FullRangeJpegFormat(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_YUV420P:
      return AV_PIX_FMT_YUVJ420P;
    case AV_PIX_FMT_YUV422P:
      return AV_PIX_FMT_YUVJ422P;
    case AV_PIX_FMT_YUV444P:
      return AV_PIX_FMT_YUVJ444P;
    default:
      return format;
  }
}

// Returns wanted when the codec lists no formats or lists it; otherwise the first format the codec
// lists. Under normal strictness MJPEG turns yuv420p into yuvj420p before the lookup.
AVPixelFormat SupportedPixelFormat(const AVCodec* codec, AVPixelFormat wanted, int strict) {
  if (!codec || !codec->pix_fmts) return wanted;
  // Plain (limited-range) 4:2:0, 4:2:2 and 4:4:4 are not JPEG: the MJPEG encoder writes them
  // only when unofficial streams are allowed, and otherwise gets the full-range format, which
  // the scaler converts to.
  if (codec->id == AV_CODEC_ID_MJPEG && strict > FF_COMPLIANCE_UNOFFICIAL)
    wanted = FullRangeJpegFormat(wanted);
  for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
    if (*f == wanted) return wanted;
  }
  return codec->pix_fmts[0];
}

void SetVideoCoding(TranscoderState& s, AVCodecContext* encoder, const AVCodec* codec) {
  TranscoderSettings& settings = s.settings;
  // Codec options go in first, so every field assigned below overrides them; only
  // rc_initial_buffer_occupancy keeps a value they gave.
  s.options.ApplyCodecOptions(encoder, AVMEDIA_TYPE_VIDEO);
  // Without a valid rate from the settings, 25 fps is used.
  AVRational rate = settings.frame_rate.num > 0 && settings.frame_rate.den > 0 ? settings.frame_rate
                                                                               : AVRational{25, 1};
  // For codecs with a fixed list of rates the nearest listed rate is taken unless force_fps is
  // set; for example 24/1 against 24000/1001 and 25/1 gives 24000/1001.
  if (codec && codec->supported_framerates && !settings.force_fps)
    rate = codec->supported_framerates[av_find_nearest_q_idx(rate, codec->supported_framerates)];
  encoder->framerate = rate;
  // The encoder counts in frames: at 25 fps the time base is 1/25.
  encoder->time_base = av_inv_q(rate);
  encoder->width = settings.frame_width;
  encoder->height = settings.frame_height;
  // A sample aspect is set only when the display aspect and both dimensions are known; otherwise
  // the context keeps its own.
  if (settings.frame_aspect_ratio > 0 && settings.frame_width > 0 && settings.frame_height > 0)
    encoder->sample_aspect_ratio = AspectAsSampleRatio(settings.frame_aspect_ratio,
                                                       settings.frame_width, settings.frame_height);
  // DV's sampling depends on the final picture size: it is fitted when the stream is prepared.
  encoder->pix_fmt =
      codec && codec->id == AV_CODEC_ID_DVVIDEO
          ? settings.frame_pix_fmt
          : SupportedPixelFormat(codec, settings.frame_pix_fmt, Strictness(s, AVMEDIA_TYPE_VIDEO));
  // A gop_size of 0 makes every frame an intra frame.
  if (settings.intra_only) encoder->gop_size = 0;
  // same_quality switches to fixed quality even when qscale is 0, which then gives global_quality
  // 0; FF_QP2LAMBDA scales a quantiser to lambda, so qscale 3 gives 354.
  if (settings.video_qscale != 0 || settings.same_quality) {
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = static_cast<int>(FF_QP2LAMBDA * settings.video_qscale);
  }
  if (settings.intra_matrix) encoder->intra_matrix = CopyMatrix(*settings.intra_matrix);
  if (settings.inter_matrix) encoder->inter_matrix = CopyMatrix(*settings.inter_matrix);
  ParseRateOverride(settings.rc_override, encoder);
  // The default initial occupancy is three quarters of the rate-control buffer, so a buffer of
  // 2,000,000 gives 1,500,000; with no buffer it stays 0.
  if (encoder->rc_initial_buffer_occupancy == 0)
    encoder->rc_initial_buffer_occupancy = encoder->rc_buffer_size * 3 / 4;
  // The setting counts bits of DC precision while the encoder counts from 8, so 8 gives 0 and 10
  // gives 2.
  encoder->intra_dc_precision = settings.intra_dc_precision - 8;
  if (settings.psnr) encoder->flags |= AV_CODEC_FLAG_PSNR;
  if (settings.do_pass == 1) encoder->flags |= AV_CODEC_FLAG_PASS1;
  if (settings.do_pass == 2) encoder->flags |= AV_CODEC_FLAG_PASS2;
}

// The list ends with 0, and only a strictly closer rate replaces the best one, so ties keep the
// earlier rate. For example 44100 against 8000, 32000 and 48000 gives 48000, which is 3900 away
// rather than 12100.
int NearestSampleRate(const AVCodec* codec, int wanted) {
  if (!codec || !codec->supported_samplerates) return wanted;
  int best = codec->supported_samplerates[0];
  for (const int* rate = codec->supported_samplerates; *rate != 0; ++rate) {
    if (std::abs(*rate - wanted) < std::abs(best - wanted)) best = *rate;
  }
  return best;
}

// Without a list, an unset format becomes signed 16-bit; with a list, a format it lacks becomes
// the codec's first listed format.
AVSampleFormat SupportedSampleFormat(const AVCodec* codec, AVSampleFormat wanted) {
  if (!codec || !codec->sample_fmts)
    return wanted == AV_SAMPLE_FMT_NONE ? AV_SAMPLE_FMT_S16 : wanted;
  for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
    if (*f == wanted) return wanted;
  }
  return codec->sample_fmts[0];
}

void SetAudioCoding(TranscoderState& s, AVCodecContext* encoder, const AVCodec* codec) {
  TranscoderSettings& settings = s.settings;
  s.options.ApplyCodecOptions(encoder, AVMEDIA_TYPE_AUDIO);
  // Any qscale above -99999, including 0 and negative ones, switches audio to fixed quality; for
  // example 4 gives global_quality 472.
  if (settings.audio_qscale > -99999) {
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = static_cast<int>(FF_QP2LAMBDA * settings.audio_qscale);
  }
  // The layout is released before the default is written, so a layout set by the codec options is
  // replaced by the default one for the channel count.
  av_channel_layout_uninit(&encoder->ch_layout);
  av_channel_layout_default(&encoder->ch_layout, settings.audio_channels);
  encoder->sample_fmt = SupportedSampleFormat(codec, settings.audio_sample_fmt);
  const int rate = NearestSampleRate(codec, settings.audio_sample_rate);
  if (rate != settings.audio_sample_rate)
    s.Log(llWarning,
          Format("Requested sampling rate unsupported using closest supported (%d)", rate));
  encoder->sample_rate = rate;
  // Audio is timed in samples, so 48000 Hz gives a time base of 1/48000.
  encoder->time_base = AVRational{1, rate};
}

void AddStream(TranscoderState& s, OutputFile& file, AVMediaType type) {
  TranscoderSettings& settings = s.settings;
  StreamKindSettings& kind = *settings.Kind(type);
  AVFormatContext* muxer = file.context.get();
  // The index the new stream will get is read before it is created and picks its user stream id;
  // at kMaxStreams or beyond, or with id 0, the muxer's id stays.
  const int index = static_cast<int>(muxer->nb_streams);
  AVStream* stream = avformat_new_stream(muxer, nullptr);
  if (!stream) Fail("Could not alloc stream");
  if (index < kMaxStreams && settings.stream_ids[static_cast<size_t>(index)] != 0)
    stream->id = settings.stream_ids[static_cast<size_t>(index)];

  StreamDraft draft;
  draft.stream_copy = kind.stream_copy;
  // Subtitles skip the muxer's guess and are looked up by name only; a copied stream looks up no
  // codec.
  if (!draft.stream_copy && type != AVMEDIA_TYPE_SUBTITLE)
    draft.codec = ChooseEncoder(s, file, type);
  else if (!draft.stream_copy)
    draft.codec = FindCodecByName(kind.codec_name, type, true, Strictness(s, type));
  // avcodec_alloc_context3 accepts a null codec, so copied streams and streams without an encoder
  // get a context as well.
  draft.encoder.reset(avcodec_alloc_context3(draft.codec));
  if (!draft.encoder) Fail("Could not alloc stream");
  AVCodecContext* encoder = draft.encoder.get();
  encoder->codec_type = type;
  if (!draft.codec && !draft.stream_copy) encoder->codec_id = GuessedCodecId(file, type);
  // The kind's filters move to this stream and the list is cleared, since a moved-from vector has
  // no guaranteed content; the next stream of this kind starts with none.
  draft.bitstream_filters = std::move(kind.bitstream_filters);
  kind.bitstream_filters.clear();
  if (!draft.stream_copy && type == AVMEDIA_TYPE_VIDEO)
    KeepParameterSetsInBand(*muxer->oformat, encoder->codec_id, draft.bitstream_filters);
  encoder->thread_count = settings.thread_count;
  if (kind.codec_tag != 0) encoder->codec_tag = kind.codec_tag;

  // video_global_header is a bit set: bit 1 forces global headers, bit 2 adds local ones, and 0
  // follows the muxer. So 3 gives both, and 2 gives only local headers even when the muxer wants
  // global ones.
  const bool wants_global_header = (muxer->oformat->flags & AVFMT_GLOBALHEADER) != 0;
  if (type == AVMEDIA_TYPE_VIDEO) {
    if ((settings.video_global_header & 1) ||
        (settings.video_global_header == 0 && wants_global_header))
      encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (settings.video_global_header & 2) encoder->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
  } else if (type == AVMEDIA_TYPE_AUDIO && wants_global_header) {
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }

  // A copied stream gets no coding settings, only what describes it to the muxer; its video sample
  // aspect is taken from the settings even when the aspect is 0.
  if (draft.stream_copy) {
    if (type == AVMEDIA_TYPE_VIDEO) {
      stream->sample_aspect_ratio = AspectAsSampleRatio(
          settings.frame_aspect_ratio, settings.frame_width, settings.frame_height);
    } else if (type == AVMEDIA_TYPE_AUDIO) {
      av_channel_layout_default(&encoder->ch_layout, settings.audio_channels);
      encoder->sample_rate = settings.audio_sample_rate;
    }
  } else if (type == AVMEDIA_TYPE_VIDEO) {
    SetVideoCoding(s, encoder, draft.codec);
  } else if (type == AVMEDIA_TYPE_AUDIO) {
    SetAudioCoding(s, encoder, draft.codec);
  } else {
    s.options.ApplyCodecOptions(encoder, AVMEDIA_TYPE_SUBTITLE);
    encoder->time_base = AV_TIME_BASE_Q;  // subtitles are timed in microseconds
  }
  // The language tag goes into the stream's own metadata, not the file's.
  if (!kind.language.empty()) av_dict_set(&stream->metadata, "language", kind.language.c_str(), 0);
  file.drafts.push_back(std::move(draft));
  // Called last, after every per-kind setting above has been read for this stream.
  settings.ConsumeStreamSettings(type);
}

// Video, audio and subtitles are written when the muxer or the options ask for them and, with
// inputs, when an input (the first one only when joining) has a stream of that kind; a video
// stream that cannot give pictures does not count, and one whose codec no decoder knows is
// refused when pictures are asked for. `why_none` tells why nothing is written, when the inputs
// lack what the output asks for.
std::array<bool, 3> DecideStreams(TranscoderState& s, const AVOutputFormat* format, bool join,
                                  std::string& why_none) {
  const TranscoderSettings& settings = s.settings;
  // Index 0 stands for video, 1 for audio and 2 for subtitles in every array here.
  std::array<bool, 3> wanted = {
      format->video_codec != AV_CODEC_ID_NONE || !settings.video.codec_name.empty() ||
          settings.video.stream_copy,
      format->audio_codec != AV_CODEC_ID_NONE || !settings.audio.codec_name.empty() ||
          settings.audio.stream_copy,
      format->subtitle_codec != AV_CODEC_ID_NONE || !settings.subtitle.codec_name.empty() ||
          settings.subtitle.stream_copy,
  };
  if (!s.input_files.empty()) {
    std::array<bool, 3> present{};
    // When joining, the first input alone decides which kinds the output carries.
    const size_t files = join ? 1 : s.input_files.size();
    for (size_t f = 0; f < files; ++f) {
      const AVFormatContext* input = s.input_files[f].context.get();
      for (unsigned i = 0; i < input->nb_streams; ++i) {
        switch (input->streams[i]->codecpar->codec_type) {
          case AVMEDIA_TYPE_VIDEO:
            present[0] = present[0] || GivesPictures(*input->streams[i]->codecpar);
            break;
          case AVMEDIA_TYPE_AUDIO:
            present[1] = true;
            break;
          case AVMEDIA_TYPE_SUBTITLE:
            present[2] = true;
            break;
          case AVMEDIA_TYPE_DATA:
          case AVMEDIA_TYPE_ATTACHMENT:
            break;
          default:
            // Any other stream type aborts the whole output.
            Fail("check_audio_video_sub_inputs fail: invalid codec_type of input file");
        }
      }
    }
    const bool pictures_asked =
        wanted[0] && !settings.video.disabled && !settings.video.stream_copy;
    // The decoderless video stream is looked for only in the same files, and only when pictures
    // are asked for and no input gives them; naming it replaces the plain "no pictures" outcome.
    if (pictures_asked && !present[0]) {
      if (const InputStream* video = FindVideoWithoutDecoder(s, files))
        Fail(VideoWithoutDecoderText(*video));
    }
    const bool sound_asked = wanted[1] && !settings.audio.disabled;
    if (sound_asked && !present[1])
      why_none = pictures_asked ? ": the source has neither pictures nor sound"
                                : ": the source has no sound";
    // A kind that is asked for but missing from every counted input is dropped.
    for (size_t k = 0; k < 3; ++k) wanted[k] = wanted[k] && present[k];
  }
  // Disabled kinds are dropped even when no inputs are open yet.
  wanted[0] = wanted[0] && !settings.video.disabled;
  wanted[1] = wanted[1] && !settings.audio.disabled;
  wanted[2] = wanted[2] && !settings.subtitle.disabled;
  // A reason is kept only when nothing at all is written: an mp4 from a silent video keeps its
  // video stream and loses the reason.
  if (wanted[0] || wanted[1] || wanted[2]) why_none.clear();
  return wanted;
}

// Prefixes any engine error with the kind being added, as in "new_audio_stream fail: …".
void AddDecidedStream(TranscoderState& s, OutputFile& file, AVMediaType type, const char* what) {
  try {
    AddStream(s, file, type);
  } catch (const EngineException& error) {
    Fail(Format("%s fail: %s", what, error.what()));
  }
}

void SetRecordingTimestamp(AVFormatContext* muxer, int64_t seconds) {
  // A value of 0 means no timestamp; any other value counts seconds since the epoch, so 86400
  // gives "1970-01-02T00:00:00.000000Z".
  if (seconds == 0) return;
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
  av_dict_set(&muxer->metadata, "creation_time", text, 0);
}

int OpenOutputFile(TranscoderState& s, std::string_view file_name, bool join) {
  TranscoderSettings& settings = s.settings;
  // Once an output joins the inputs, no further output can be opened.
  if (s.join_mode) Fail("Cannot join more than one output file.");
  // Checked before the muxer is made or any file is created or truncated.
  RefuseInputAsOutput(s.input_files, file_name);
  auto file = std::make_unique<OutputFile>();
  file->name = std::string(file_name);
  const std::string library_name = FileNameToLibrary(file_name);
  const AVOutputFormat* format = nullptr;
  if (!settings.forced_format.empty()) {
    format = av_guess_format(settings.forced_format.c_str(), nullptr, nullptr);
    if (!format)
      Fail(Format("Requested output format '%s' is not a suitable output format",
                  settings.forced_format.c_str()));
  } else {
    format = av_guess_format(nullptr, file->name.c_str(), nullptr);
    if (!format)
      Fail(Format("Unable to find a suitable output format for '%s'", file->name.c_str()));
  }
  // A forced format applies to this output only.
  settings.forced_format.clear();
  // Made for the chosen muxer, so that its private options (such as "preload") exist with
  // their defaults and the user's format options reach them.
  AVFormatContext* muxer = nullptr;
  if (avformat_alloc_output_context2(&muxer, format, nullptr, library_name.c_str()) < 0 || !muxer)
    Fail("avformat_alloc_context failed");
  file->context.reset(muxer);

  const std::array<bool, 3> streams = DecideStreams(s, format, join, file->why_no_stream);
  // Recorded only for the dv muxer when both video and audio streams are written.
  file->pairs_sound_with_pictures = std::string(format->name) == "dv" && streams[0] && streams[1];
  // Streams are added as video, audio, subtitles, so their indexes follow that order.
  if (streams[0]) AddDecidedStream(s, *file, AVMEDIA_TYPE_VIDEO, "new_video_stream");
  if (streams[1]) AddDecidedStream(s, *file, AVMEDIA_TYPE_AUDIO, "new_audio_stream");
  if (streams[2]) AddDecidedStream(s, *file, AVMEDIA_TYPE_SUBTITLE, "new_subtitle_stream");

  SetRecordingTimestamp(muxer, settings.recording_timestamp);
  // Pending tags are set from last to first and av_dict_set overwrites, so for a repeated key the
  // first pending value wins, and a pending creation_time replaces the recording timestamp.
  for (auto entry = settings.pending_metadata.rbegin(); entry != settings.pending_metadata.rend();
       ++entry)
    av_dict_set(&muxer->metadata, entry->first.c_str(), entry->second.c_str(), 0);

  // Muxers that write numbered files need a number pattern such as %d in the name; without one,
  // EDOM is reported against that name.
  if ((format->flags & AVFMT_NEEDNUMBER) && !av_filename_number_test(file->name.c_str()))
    Fail(ErrorText(file_name, AVERROR(EDOM)));
  // Muxers with AVFMT_NOFILE get no file here; otherwise the I/O belongs to the file, and
  // AVFMT_FLAG_CUSTOM_IO keeps the library from closing it.
  if (!(format->flags & AVFMT_NOFILE)) {
    const int error = OpenOutputFileIo(*file, library_name);
    if (error < 0) Fail(ErrorText(file_name, error));
    muxer->pb = file->io.get();
    muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  // The preload is the initial decoding delay that the MPEG program stream muxers write into
  // their clock references; other muxers have no such setting.
  av_opt_set_int(muxer, "preload", static_cast<int64_t>(settings.mux_preload * AV_TIME_BASE),
                 AV_OPT_SEARCH_CHILDREN);
  // Seconds become microseconds: 0.7 gives 700000.
  muxer->max_delay = static_cast<int>(settings.mux_max_delay * AV_TIME_BASE);
  // A negative loop_output leaves the muxer's own loop setting.
  if (settings.loop_output >= 0)
    av_opt_set_int(muxer, "loop", settings.loop_output, AV_OPT_SEARCH_CHILDREN);
  muxer->flags |= AVFMT_FLAG_NONBLOCK;
  s.options.ApplyFormatOptions(muxer);
  // Output settings are consumed only after they have been applied to this muxer.
  settings.ConsumeOutputSettings();

  // The index counts registered outputs, not output_files, because in join mode one output is
  // registered once for each input.
  const int index = static_cast<int>(s.registered_outputs.size());
  OutputFile* registered = file.get();
  s.output_files.push_back(std::move(file));
  s.registered_outputs.push_back(registered);
  // Joining a single input gives an ordinary output and sets no join mode.
  if (join && s.input_files.size() > 1) {
    s.join_mode = true;
    int64_t total = 0;
    bool known = false;
    for (const InputFile& input : s.input_files) {
      // Inputs of unknown duration are skipped: 10 s, unknown and 5 s give 15 s in microseconds,
      // and -1 results only when no duration is known.
      if (input.context->duration == AV_NOPTS_VALUE) continue;
      total += input.context->duration;
      known = true;
    }
    s.total_duration = known ? total : -1;
    // The same output is registered again for each input after the first, so every input leads to
    // it.
    for (size_t i = 1; i < s.input_files.size(); ++i) s.registered_outputs.push_back(registered);
  }
  return index;
}

}  // namespace

int TCustomTranscoder::OpenOutput(std::string_view file_name, bool join) {
  try {
    // Engine errors become -1, with their text kept in error_text; the returned index is the
    // output's registered position.
    return OpenOutputFile(*state_, file_name, join);
  } catch (const EngineException& error) {
    state_->error_text = error.what();
    return -1;
  }
}

void TCustomTranscoder::AddStreamToLastOutput(AVMediaType type) {
  TranscoderState& s = *state_;
  // The stream is added to the most recently opened output without the checks DecideStreams makes.
  if (s.output_files.empty()) Fail("At least one output file must be specified");
  AddStream(s, *s.output_files.back(), type);
}

}  // namespace korvex::engine
