// Preparing each output stream for copying or encoding: parameters taken from the input,
// the refusals of copies whose frames would have to be decoded, the sample FIFO, crop bands
// and scaler, the 2-pass log, the bitstream filters and the opened encoder.
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "engine/codec_lock.h"
#include "engine/transcoder/ass_header.h"
#include "engine/transcoder/dv_output_check.h"
#include "engine/transcoder/dv_profile_fit.h"
#include "engine/transcoder/encoder_size_limit.h"
#include "engine/transcoder/transcoder_state.h"

namespace korvex::engine {

namespace {

// Relies on MapStreams having set source_index.
InputStream& SourceOf(TranscoderState& s, const OutputStream& ost) {
  return s.input_streams[static_cast<size_t>(ost.source_index)];
}

// The explicitly chosen codec, else the default encoder for the context's codec id, which may be
// null.
const AVCodec* EncoderOf(const OutputStream& ost) {
  return ost.codec ? ost.codec : avcodec_find_encoder(ost.encoder->codec_id);
}

// The input's frame duration when its stream counts in finer units than a millisecond.
AVRational CopyTimeBase(const InputStream& ist) {
  const AVStream* stream = ist.stream;
  AVRational codec_base{0, 1};
  if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && stream->r_frame_rate.num > 0)
    codec_base = av_inv_q(stream->r_frame_rate);
  else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && stream->codecpar->sample_rate > 0)
    codec_base = AVRational{stream->codecpar->frame_size > 0 ? stream->codecpar->frame_size : 1,
                            stream->codecpar->sample_rate};
  // Example: a video stream with time base 1/90000 and r_frame_rate 25 gets 1/25, because 0.04
  // exceeds 1/90000 and 1/90000 is below 0.001; a 1/1000 time base stays, since 0.001 is not below
  // 0.001. Audio with frame_size 1152 at 44100 gives 1152/44100.
  if (codec_base.num > 0 && av_q2d(codec_base) > av_q2d(stream->time_base) &&
      av_q2d(stream->time_base) < 0.001)
    return codec_base;
  return stream->time_base;
}

// Copied pictures stay as stored, so the copy keeps the instruction to turn them.
void CopyDisplayMatrix(const AVStream& from, AVStream& to) {
  // A stream without a display matrix leaves the copy without one.
  size_t size = 0;
  const uint8_t* matrix = av_stream_get_side_data(&from, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!matrix) return;
  uint8_t* copy = av_stream_new_side_data(&to, AV_PKT_DATA_DISPLAYMATRIX, size);
  if (!copy) Fail("av_mallocz fail");
  std::memcpy(copy, matrix, size);
}

// Refuses copies whose processing would need decoded frames, then takes the input's parameters,
// keeping a sample aspect set on the output stream and the packets' own time base.
void PrepareCopy(TranscoderState& s, OutputStream& ost, InputStream& ist) {
  const AVCodecParameters* in = ist.stream->codecpar;
  AVCodecParameters* out = ost.stream->codecpar;
  const AVMediaType kind = in->codec_type;
  if (kind == AVMEDIA_TYPE_VIDEO) {
    if (s.callouts->HookPresent())
      Fail("-vcodec copy and CustomHook are incompatible (frames are not decoded)");
    if (s.hook_modules.Active())
      Fail("-vcodec copy and -vhook are incompatible (frames are not decoded)");
    if (s.callouts->PreviewOn())
      Fail("-vcodec copy and PostHooks are incompatible (frames are not decoded)");
  } else if (kind == AVMEDIA_TYPE_AUDIO) {
    if (s.settings.audio_volume != 256)
      Fail("-acodec copy and -vol are incompatible (frames are not decoded)");
  } else if (kind != AVMEDIA_TYPE_SUBTITLE) {
    Fail("invalid codec_type of output stream");
  }
  // Summed in 64 bits so a huge extradata size cannot overflow before the comparison.
  if (static_cast<uint64_t>(in->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE > INT_MAX)
    Fail("icodec.extradata_size is invalid (too large)");
  // Saved before the parameter copy overwrites the codec's aspect; a positive value set on the
  // output stream wins over the input's below.
  const AVRational sample_aspect = ost.stream->sample_aspect_ratio;
  if (avcodec_parameters_copy(out, in) < 0) Fail("av_mallocz fail");
  // The muxer takes the input's tag only when its own table agrees with it, or has no table.
  const AVCodecTag* const* tags =
      s.registered_outputs[static_cast<size_t>(ost.file_index)]->context->oformat->codec_tag;
  if (tags && av_codec_get_id(tags, in->codec_tag) != in->codec_id) out->codec_tag = 0;
  ost.stream->time_base = CopyTimeBase(ist);
  // The stream's time base can be coarser than the packets' stamps, so the input's base is kept to
  // read them.
  ost.packet_time_base = ist.stream->time_base;
  if (kind == AVMEDIA_TYPE_VIDEO) {
    if (sample_aspect.num > 0) out->sample_aspect_ratio = sample_aspect;
    ost.stream->sample_aspect_ratio = out->sample_aspect_ratio;
    CopyDisplayMatrix(*ist.stream, *ost.stream);
    ost.stream->avg_frame_rate = ist.stream->avg_frame_rate;
    ost.stream->r_frame_rate = ist.stream->r_frame_rate;
  } else if (kind == AVMEDIA_TYPE_AUDIO) {
    // Block alignment is cleared for MP3 with an alignment of 1 and for every AC3 stream.
    if ((in->codec_id == AV_CODEC_ID_MP3 && in->block_align == 1) ||
        in->codec_id == AV_CODEC_ID_AC3)
      out->block_align = 0;
  }
}

// The input's channel layout replaces the encoder's only when the channel counts match and the
// order is known; the FIFO starts with room for 1024 samples.
void PrepareAudioEncoding(TranscoderState& s, OutputStream& ost, InputStream& ist) {
  AVCodecContext* encoder = ost.encoder;
  const AVCodecParameters* in = ist.stream->codecpar;
  if (in->ch_layout.nb_channels == encoder->ch_layout.nb_channels &&
      in->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_copy(&encoder->ch_layout, &in->ch_layout);
  ost.fifo.reset(av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, 1024));
  if (!ost.fifo) Fail("av_fifo_alloc fail");
  // Resampling is needed when the rates differ, or always with an audio sync method above 1.
  ost.audio_resample = in->sample_rate != encoder->sample_rate || s.settings.audio_sync_method > 1;
}

void PrepareVideoEncoding(TranscoderState& s, OutputStream& ost, InputStream& ist) {
  const TranscoderSettings& settings = s.settings;
  AVCodecContext* encoder = ost.encoder;
  const AVCodecParameters* in = ist.stream->codecpar;
  if (encoder->pix_fmt == AV_PIX_FMT_NONE)
    Fail("Video pixel format is unknown, stream cannot be encoded");
  // With a filter graph the graph scales, so neither the DV profile fit nor a scaler happens here.
  const bool graph = !settings.filters.empty();
  if (!graph) FitDvProfile(encoder, EncoderOf(ost));
  ost.top_band = ost.original_top_band = settings.crop_top;
  ost.bottom_band = ost.original_bottom_band = settings.crop_bottom;
  ost.left_band = ost.original_left_band = settings.crop_left;
  ost.right_band = ost.original_right_band = settings.crop_right;
  ost.video_crop = ost.top_band || ost.bottom_band || ost.left_band || ost.right_band;
  const ShownPicture shown = ShownPictureOf(*in, ist.turner.Turn());
  // Crop bands apply to the picture as shown after turning, e.g. shown width 720 with left and
  // right bands of 8 gives 704.
  const int cropped_width = shown.width - ost.left_band - ost.right_band;
  const int cropped_height = shown.height - ost.top_band - ost.bottom_band;
  const auto in_format = static_cast<AVPixelFormat>(in->format);
  // Any difference in width, height or pixel format between the cropped input and the encoder
  // needs resampling.
  ost.video_resample = encoder->width != cropped_width || encoder->height != cropped_height ||
                       encoder->pix_fmt != in_format;
  // The scaled picture has the encoder's size and format, and the scaler maps the cropped input
  // onto it; any failure ends the task.
  if (ost.video_resample && !graph) {
    ost.scaled_picture.reset(av_frame_alloc());
    if (!ost.scaled_picture) Fail("Cannot allocate temp picture, check pix fmt");
    ost.scaled_picture->format = encoder->pix_fmt;
    ost.scaled_picture->width = encoder->width;
    ost.scaled_picture->height = encoder->height;
    if (av_frame_get_buffer(ost.scaled_picture.get(), 0) < 0)
      Fail("Cannot allocate temp picture, check pix fmt");
    ost.scaler.reset(sws_getContext(cropped_width, cropped_height, in_format, encoder->width,
                                    encoder->height, encoder->pix_fmt, settings.sws_flags, nullptr,
                                    nullptr, nullptr));
    if (!ost.scaler) Fail("Cannot get resampling context");
    s.options.ApplyScalerOptions(ost.scaler.get());
  }
  if (!graph) {
    ost.original_width = shown.width;
    ost.original_height = shown.height;
  }
  // Kept for both paths, with or without a graph.
  ost.resample_width = cropped_width;
  ost.resample_height = cropped_height;
  ost.resample_pix_fmt = in_format;
}

}  // namespace

// Copies return early, so they never mark their input as needing decoding; encoded outputs of any
// kind do.
void PrepareOutputStream(TranscoderState& s, OutputStream& ost) {
  InputStream& ist = SourceOf(s, ost);
  if (ost.stream_copy) {
    PrepareCopy(s, ost, ist);
    return;
  }
  ost.encoding_needed = true;
  switch (ist.stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      PrepareAudioEncoding(s, ost, ist);
      break;
    case AVMEDIA_TYPE_VIDEO:
      PrepareVideoEncoding(s, ost, ist);
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      break;
    default:
      Fail("invalid codec_type of output stream");
  }
  ist.decoding_needed = true;
  if (ist.stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !s.settings.filters.empty()) {
    const int width = ost.encoder->width, height = ost.encoder->height;
    BuildVideoFilterGraph(s, ist, ost);
    // Only the configured graph tells the final size; a DV sampling that has no profile at
    // that size is replaced, and the graph made again to deliver it.
    if (FitDvProfile(ost.encoder, EncoderOf(ost))) {
      // The first graph may have changed the encoder's size, so the requested size is restored
      // before the graph is built again.
      ost.encoder->width = width;
      ost.encoder->height = height;
      BuildVideoFilterGraph(s, ist, ost);
    }
  }
}

// Opens the 2-pass log named prefix-index.log, cut to 1023 characters: pass 1 writes it, pass 2
// reads it whole; other passes or copies do nothing.
void OpenPassLogs(TranscoderState& s, OutputStream& ost, int overall_index) {
  const int pass = s.settings.do_pass;
  if (!ost.encoding_needed || (pass != 1 && pass != 2)) return;
  const std::string prefix =
      s.settings.pass_log_filename.empty() ? "ffmpeg2pass" : s.settings.pass_log_filename;
  std::string name = prefix + "-" + std::to_string(overall_index) + ".log";
  if (name.size() > 1023) name.resize(1023);
  if (pass == 1) {
    ost.pass_log.reset(std::fopen(name.c_str(), "wb"));
    if (!ost.pass_log) Fail(Format("Cannot write log file %s for pass-1 encoding", name.c_str()));
    return;
  }
  std::ifstream log(name, std::ios::binary);
  if (!log)
    Fail(Format("Cannot read file: Error reading log file \"%s\" for pass-2 encoding",
                name.c_str()));
  // The whole file is read as bytes, without any parsing.
  ost.pass_stats.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
  if (log.bad())
    Fail(
        Format("Could not allocate file buffer: Error reading log file \"%s\" for pass-2 "
               "encoding",
               name.c_str()));
  // The encoder reads the statistics from this text, which lives as long as the stream.
  ost.encoder->stats_in = ost.pass_stats.data();
}

namespace {

// Text subtitle encoders take their cues as ASS events and need an ASS header: the source's
// own when it is an ASS or SSA stream (its styles), else a plain one.
void GiveSubtitleHeader(const TranscoderState& s, OutputStream& ost) {
  AVCodecContext* encoder = ost.encoder;
  // A header already set on the encoder is kept.
  if (encoder->subtitle_header) return;
  const AVCodecParameters* source =
      s.input_streams[static_cast<size_t>(ost.source_index)].stream->codecpar;
  const bool ass = source->codec_id == AV_CODEC_ID_ASS || source->codec_id == AV_CODEC_ID_SSA;
  const uint8_t* header = reinterpret_cast<const uint8_t*>(kDefaultAssHeader);
  // The constant's terminating zero is left out of the size.
  size_t size = sizeof kDefaultAssHeader - 1;
  // An ASS or SSA source with empty extradata still gets the plain header.
  if (ass && source->extradata_size > 0) {
    header = source->extradata;
    size = static_cast<size_t>(source->extradata_size);
  }
  // Freed with the encoder; the terminating zero makes it a string for the encoders' parser.
  auto* copy = static_cast<uint8_t*>(av_mallocz(size + 1));
  if (!copy) Fail("av_mallocz fail");
  std::memcpy(copy, header, size);
  encoder->subtitle_header = copy;
  encoder->subtitle_header_size = static_cast<int>(size);
}

}  // namespace

void OpenEncoder(TranscoderState& s, OutputStream& ost) {
  AVCodecContext* encoder = ost.encoder;
  const AVMediaType kind = encoder->codec_type;
  const AVCodec* codec = ost.codec ? ost.codec : avcodec_find_encoder(encoder->codec_id);
  if (!codec)
    Fail(Format("Encoder (codec id %d) not found for output stream #%d.%d (%s)",
                static_cast<int>(encoder->codec_id), ost.file_index, ost.stream_index,
                KindName(kind)));
  if (kind == AVMEDIA_TYPE_SUBTITLE) GiveSubtitleHeader(s, ost);
  // The lock covers only the opening of the encoder.
  int opened = 0;
  {
    CodecLock lock;
    opened = avcodec_open2(encoder, codec, nullptr);
  }
  if (opened < 0) {
    // Failures are reported from the most specific cause: a DV refusal, then a size beyond the
    // encoder, then the general message.
    if (!DvPictureRefusalText(*encoder).empty()) Fail(DvPictureRefusalText(*encoder));
    if (const std::optional<std::string> reason = PictureSizeBeyondEncoder(*encoder, *codec))
      Fail(Format("%s: %s", s.registered_outputs[static_cast<size_t>(ost.file_index)]->name.c_str(),
                  reason->c_str()));
    Fail(
        Format("Error while opening encoder for output stream #%d.%d (%s) - maybe incorrect "
               "parameters such as bit_rate, rate, width or height. Please check error log "
               "message to find out more detail information.",
               ost.file_index, ost.stream_index, KindName(kind)));
  }
  ost.encoder_opened = true;
  ost.codec = codec;
  // Once opened, the stream's parameters and both time bases come from the encoder, replacing what
  // preparation set.
  if (avcodec_parameters_from_context(ost.stream->codecpar, encoder) < 0) Fail("av_mallocz fail");
  ost.stream->time_base = encoder->time_base;
  ost.packet_time_base = encoder->time_base;
  if (kind == AVMEDIA_TYPE_VIDEO) {
    ost.stream->sample_aspect_ratio = encoder->sample_aspect_ratio;
    ost.stream->avg_frame_rate = encoder->framerate;
  }
  // Summed over every opened encoder, whatever its kind.
  s.extra_size += encoder->extradata_size;
}

}  // namespace korvex::engine
