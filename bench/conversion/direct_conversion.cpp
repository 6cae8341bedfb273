/*
 * Converts a file with libav calls alone, as the floor that the engine's transcoder is timed
 * against. DirectConversion's constructor opens the input, the decoders and the encoders, the
 * scaler, the optional picture filter and the resampler, and it writes the header. Run then reads
 * the packets and decodes them. Each picture is scaled into a black frame of the encoder's size
 * and passed through the filter when there is one. The sound is resampled into a FIFO that is cut
 * into encoder-sized frames. Everything is then encoded and muxed. At the end Run flushes each
 * stage in order, and every failure throws with the name of the call.
 */
#include "direct_conversion.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/library_objects.h"
#include "engine/transcoder/filter_graph_ptr.h"

namespace korvex::bench {

namespace {

using engine::CodecContextPtr;
using engine::DictionaryPtr;
using engine::FilterGraphPtr;
using engine::FilterInOutPtr;
using engine::FramePtr;
using engine::PacketPtr;
using engine::ScalerContextPtr;

struct InputDeleter {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// The file that avio_open opened in OpenOutput is closed first, and then the context is freed with
// its streams.
struct OutputDeleter {
  void operator()(AVFormatContext* context) const {
    avio_closep(&context->pb);
    avformat_free_context(context);
  }
};
struct ResamplerDeleter {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
struct AudioFifoDeleter {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct AvFreeDeleter {
  void operator()(uint8_t* data) const { av_free(data); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;

// The scaler's picture: the encoder's own, or the picture filter's input.
constexpr AVPixelFormat kPictureFormat = AV_PIX_FMT_YUV420P;

// The result is returned, so that one expression both checks and uses a count or an index, as with
// video_index_ and swr_convert.
int Check(int result, const char* call) {
  if (result < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof text);
    throw std::runtime_error(std::string(call) + ": " + text);
  }
  return result;
}

// This form is for the calls that report failure with a null pointer instead of a negative code.
template <typename T>
T* Check(T* object, const char* call) {
  if (object == nullptr) throw std::runtime_error(std::string(call) + " failed");
  return object;
}

// The decoder runs with the job's thread count, and 0 lets libavcodec choose.
CodecContextPtr OpenDecoder(const AVStream& stream, int thread_count) {
  const AVCodec* codec =
      Check(avcodec_find_decoder(stream.codecpar->codec_id), "avcodec_find_decoder");
  CodecContextPtr decoder{Check(avcodec_alloc_context3(codec), "avcodec_alloc_context3")};
  Check(avcodec_parameters_to_context(decoder.get(), stream.codecpar),
        "avcodec_parameters_to_context");
  decoder->pkt_timebase = stream.time_base;
  decoder->thread_count = thread_count;
  Check(avcodec_open2(decoder.get(), codec, nullptr), "avcodec_open2 (decoder)");
  return decoder;
}

// Opens the encoder with `options`; one that it does not take is an error, so that the loop
// never runs with settings other than those asked for.
void OpenEncoder(AVCodecContext& encoder, const CodecOptions& options) {
  // avcodec_open2 removes each entry it uses from the dictionary and leaves the rest there.
  AVDictionary* entries = nullptr;
  for (const auto& [key, value] : options) av_dict_set(&entries, key.c_str(), value.c_str(), 0);
  const int result = avcodec_open2(&encoder, encoder.codec, &entries);
  // The dictionary is owned from this point, so it is freed even when the check or the throw below
  // fires.
  DictionaryPtr left{entries};
  Check(result, "avcodec_open2 (encoder)");
  // The empty key with AV_DICT_IGNORE_SUFFIX matches any key, so this finds the first option the
  // encoder left unused. For example, a misspelled "me_methd" would throw here.
  if (const AVDictionaryEntry* entry = av_dict_get(left.get(), "", nullptr, AV_DICT_IGNORE_SUFFIX))
    throw std::runtime_error(std::string("encoder option not taken: ") + entry->key);
}

CodecContextPtr NewEncoder(const std::string& name, int thread_count) {
  const AVCodec* codec =
      Check(avcodec_find_encoder_by_name(name.c_str()), "avcodec_find_encoder_by_name");
  CodecContextPtr encoder{Check(avcodec_alloc_context3(codec), "avcodec_alloc_context3")};
  encoder->thread_count = thread_count;
  return encoder;
}

// The decoder's sample format is kept when the encoder accepts it, so the resampler only changes
// the rate and the layout. Otherwise the encoder's first listed format is used.
AVSampleFormat EncoderSampleFormat(const AVCodec& codec, AVSampleFormat decoded) {
  for (const AVSampleFormat* format = codec.sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format) {
    if (*format == decoded) return decoded;
  }
  return codec.sample_fmts[0];
}

// One stream of the output: its encoder and where its packets go.
struct OutputStream {
  CodecContextPtr encoder;
  AVStream* stream = nullptr;
};

// settings_ is a reference, so the settings must outlive the object. ConvertDirectly keeps them
// alive for the whole run.
class DirectConversion {
 public:
  DirectConversion(const std::string& input, const std::string& output,
                   const DirectSettings& settings)
      : settings_(settings) {
    OpenInput(input);
    OpenOutput(output);
  }

  // The end comes in this order: the video decoder is flushed, then the filter's source is closed
  // with a null frame and its last pictures are encoded, then the video encoder is flushed. The
  // sound goes through the decoder, the resampler, the FIFO and the encoder in the same way. The
  // trailer is written last, after every packet.
  void Run() {
    PacketPtr packet{Check(av_packet_alloc(), "av_packet_alloc")};
    while (true) {
      const int result = av_read_frame(input_.get(), packet.get());
      // Any other negative result throws. When no sound is wanted, audio_index_ stays at -1, so
      // every packet that is not video is dropped.
      if (result == AVERROR_EOF) break;
      Check(result, "av_read_frame");
      if (packet->stream_index == video_index_) {
        Decode(*video_decoder_, packet.get(), &DirectConversion::EncodePicture);
      } else if (packet->stream_index == audio_index_) {
        Decode(*audio_decoder_, packet.get(), &DirectConversion::EncodeSamples);
      }
      av_packet_unref(packet.get());
    }
    Decode(*video_decoder_, nullptr, &DirectConversion::EncodePicture);
    if (filters_) {
      Check(av_buffersrc_add_frame(filter_source_, nullptr), "av_buffersrc_add_frame");
      EncodeFiltered();
    }
    // The null frame asks the encoder for the packets it still holds back.
    Encode(video_, nullptr);
    if (audio_decoder_) {
      Decode(*audio_decoder_, nullptr, &DirectConversion::EncodeSamples);
      DrainResampler();
      Encode(audio_, nullptr);
    }
    Check(av_write_trailer(output_.get()), "av_write_trailer");
  }

 private:
  using FrameHandler = void (DirectConversion::*)(const AVFrame&);

  // Audio is only looked for when an audio encoder is named. A source without sound therefore
  // fails only when sound is asked for.
  void OpenInput(const std::string& path) {
    AVFormatContext* opened = nullptr;
    Check(avformat_open_input(&opened, path.c_str(), nullptr, nullptr), "avformat_open_input");
    input_.reset(opened);
    Check(avformat_find_stream_info(input_.get(), nullptr), "avformat_find_stream_info");
    video_index_ = Check(av_find_best_stream(input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0),
                         "av_find_best_stream (video)");
    video_decoder_ = OpenDecoder(*input_->streams[video_index_], settings_.thread_count);
    if (settings_.audio_encoder.empty()) return;
    audio_index_ = Check(av_find_best_stream(input_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0),
                         "av_find_best_stream (audio)");
    audio_decoder_ = OpenDecoder(*input_->streams[audio_index_], settings_.thread_count);
  }

  // The encoders are opened before avformat_write_header. The header needs each stream's codec
  // parameters, and AddStream copies those from an encoder that is already open.
  void OpenOutput(const std::string& path) {
    AVFormatContext* created = nullptr;
    Check(avformat_alloc_output_context2(&created, nullptr, settings_.muxer.c_str(), path.c_str()),
          "avformat_alloc_output_context2");
    output_.reset(created);
    OpenVideoEncoder();
    if (audio_decoder_) OpenAudioEncoder();
    Check(avio_open(&output_->pb, path.c_str(), AVIO_FLAG_WRITE), "avio_open");
    Check(avformat_write_header(output_.get(), nullptr), "avformat_write_header");
  }

  // The stream's time base is only a request, because the muxer may change it when it writes the
  // header. Encode therefore rescales every packet.
  void AddStream(OutputStream& output) {
    output.stream = Check(avformat_new_stream(output_.get(), nullptr), "avformat_new_stream");
    Check(avcodec_parameters_from_context(output.stream->codecpar, output.encoder.get()),
          "avcodec_parameters_from_context");
    output.stream->time_base = output.encoder->time_base;
    output.stream->sample_aspect_ratio = output.encoder->sample_aspect_ratio;
  }

  void OpenVideoEncoder() {
    const AVCodecContext& decoder = *video_decoder_;
    // A size of 0 means the source's own size.
    picture_width_ = settings_.picture_width > 0 ? settings_.picture_width : decoder.width;
    picture_height_ = settings_.picture_height > 0 ? settings_.picture_height : decoder.height;
    video_.encoder = NewEncoder(settings_.video_encoder, settings_.thread_count);
    AVCodecContext& encoder = *video_.encoder;
    // The frame defaults to the picture's size, so without bars the picture fills the whole frame.
    encoder.width = settings_.frame_width > 0 ? settings_.frame_width : picture_width_;
    encoder.height = settings_.frame_height > 0 ? settings_.frame_height : picture_height_;
    encoder.pix_fmt = settings_.encoder_pixel_format.empty()
                          ? AV_PIX_FMT_YUV420P
                          : av_get_pix_fmt(settings_.encoder_pixel_format.c_str());
    // The time base is one frame, for example 1/25 at 25 fps. next_video_pts_ can therefore count
    // frames from 0.
    encoder.framerate = av_guess_frame_rate(input_.get(), input_->streams[video_index_], nullptr);
    encoder.time_base = av_inv_q(encoder.framerate);
    if (settings_.sar_num > 0) encoder.sample_aspect_ratio = {settings_.sar_num, settings_.sar_den};
    if (settings_.video_bit_rate > 0) encoder.bit_rate = settings_.video_bit_rate;
    // Formats that set AVFMT_GLOBALHEADER, such as MP4, take the codec headers once in extradata
    // instead of in the stream.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    OpenEncoder(encoder, settings_.video_options);
    AddStream(video_);

    // The scaler's output is the picture size only. EncodePicture points it at row picture_top
    // inside the larger frame.
    scaler_.reset(Check(
        sws_getContext(decoder.width, decoder.height, decoder.pix_fmt, picture_width_,
                       picture_height_, kPictureFormat, SWS_BICUBIC, nullptr, nullptr, nullptr),
        "sws_getContext"));
    picture_.reset(Check(av_frame_alloc(), "av_frame_alloc"));
    picture_->format = kPictureFormat;
    picture_->width = encoder.width;
    picture_->height = encoder.height;
    // One buffer is allocated here and reused for every picture.
    Check(av_frame_get_buffer(picture_.get(), 0), "av_frame_get_buffer");
    // The bars around the scaled picture: black, written once and kept.
    const ptrdiff_t linesizes[4] = {picture_->linesize[0], picture_->linesize[1],
                                    picture_->linesize[2], 0};
    // av_image_fill_black takes ptrdiff_t linesizes, which is why the int ones are copied. The
    // fourth linesize is 0 because 4:2:0 has three planes.
    Check(av_image_fill_black(picture_->data, linesizes, kPictureFormat, AVCOL_RANGE_MPEG,
                              encoder.width, encoder.height),
          "av_image_fill_black");
    if (!settings_.picture_filter.empty()) OpenPictureFilter();
  }

  // The chain from the encoder-sized 4:2:0 picture to the encoder's pixel format.
  void OpenPictureFilter() {
    const AVCodecContext& encoder = *video_.encoder;
    filters_.reset(Check(avfilter_graph_alloc(), "avfilter_graph_alloc"));
    const std::string source_arguments = "video_size=" + std::to_string(encoder.width) + "x" +
                                         std::to_string(encoder.height) +
                                         ":pix_fmt=" + std::to_string(kPictureFormat) +
                                         ":time_base=" + std::to_string(encoder.time_base.num) +
                                         "/" + std::to_string(encoder.time_base.den);
    Check(avfilter_graph_create_filter(&filter_source_, avfilter_get_by_name("buffer"), "in",
                                       source_arguments.c_str(), nullptr, filters_.get()),
          "avfilter_graph_create_filter (buffer)");
    Check(avfilter_graph_create_filter(&filter_sink_, avfilter_get_by_name("buffersink"), "out",
                                       nullptr, nullptr, filters_.get()),
          "avfilter_graph_create_filter (buffersink)");
    // The sink accepts only the encoder's pixel format, so configuring the graph adds the
    // conversion to it when the chain does not already end in that format.
    const AVPixelFormat accepted[] = {encoder.pix_fmt, AV_PIX_FMT_NONE};
    Check(av_opt_set_int_list(filter_sink_, "pix_fmts", accepted, AV_PIX_FMT_NONE,
                              AV_OPT_SEARCH_CHILDREN),
          "av_opt_set_int_list");
    FilterInOutPtr outputs{Check(avfilter_inout_alloc(), "avfilter_inout_alloc")};
    FilterInOutPtr inputs{Check(avfilter_inout_alloc(), "avfilter_inout_alloc")};
    // The chain's unlabelled ends default to "in" and "out". These entries join them to the buffer
    // source and the sink.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = filter_source_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = filter_sink_;
    // The lists are handed to the parser, which may change them. Whatever it leaves is freed at
    // once, whether or not the parse succeeded, before the check can throw.
    AVFilterInOut* open_inputs = inputs.release();
    AVFilterInOut* open_outputs = outputs.release();
    const int parsed = avfilter_graph_parse_ptr(filters_.get(), settings_.picture_filter.c_str(),
                                                &open_inputs, &open_outputs, nullptr);
    avfilter_inout_free(&open_inputs);
    avfilter_inout_free(&open_outputs);
    Check(parsed, "avfilter_graph_parse_ptr");
    Check(avfilter_graph_config(filters_.get(), nullptr), "avfilter_graph_config");
    filtered_.reset(Check(av_frame_alloc(), "av_frame_alloc"));
  }

  void EncodeFiltered() {
    // Every picture that the filter has ready is taken. A negative result, EAGAIN when it needs
    // more input or EOF after the null frame, ends the loop.
    while (av_buffersink_get_frame(filter_sink_, filtered_.get()) >= 0) {
      Encode(video_, filtered_.get());
      av_frame_unref(filtered_.get());
    }
  }

  void OpenAudioEncoder() {
    AVCodecContext& decoder = *audio_decoder_;  // swr_alloc_set_opts2 takes no const layouts
    audio_.encoder = NewEncoder(settings_.audio_encoder, settings_.thread_count);
    AVCodecContext& encoder = *audio_.encoder;
    encoder.sample_fmt = EncoderSampleFormat(*encoder.codec, decoder.sample_fmt);
    // The rate and the channel count come from the settings, not from the source. With the default
    // of 44100, for example, a 48000 Hz source is resampled.
    encoder.sample_rate = settings_.sample_rate;
    av_channel_layout_default(&encoder.ch_layout, settings_.channels);
    encoder.bit_rate = settings_.audio_bit_rate;
    // One tick is one sample, so next_audio_pts_ counts samples.
    encoder.time_base = {1, encoder.sample_rate};
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    OpenEncoder(encoder, {});
    AddStream(audio_);

    SwrContext* resampler = nullptr;
    Check(swr_alloc_set_opts2(&resampler, &encoder.ch_layout, encoder.sample_fmt,
                              encoder.sample_rate, &decoder.ch_layout, decoder.sample_fmt,
                              decoder.sample_rate, 0, nullptr),
          "swr_alloc_set_opts2");
    resampler_.reset(resampler);
    Check(swr_init(resampler_.get()), "swr_init");
    // The FIFO starts with room for one encoder frame, which avcodec_open2 has sized, and
    // av_audio_fifo_write grows it as needed.
    fifo_.reset(Check(
        av_audio_fifo_alloc(encoder.sample_fmt, encoder.ch_layout.nb_channels, encoder.frame_size),
        "av_audio_fifo_alloc"));
    samples_.reset(Check(av_frame_alloc(), "av_frame_alloc"));
  }

  // The handler is a member pointer, so video and audio share this loop. decoded_ is reused, and
  // it is unreferenced after each frame.
  void Decode(AVCodecContext& decoder, const AVPacket* packet, FrameHandler handle) {
    Check(avcodec_send_packet(&decoder, packet), "avcodec_send_packet");
    while (true) {
      const int result = avcodec_receive_frame(&decoder, decoded_.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
      Check(result, "avcodec_receive_frame");
      (this->*handle)(*decoded_);
      av_frame_unref(decoded_.get());
    }
  }

  // Scales the decoded picture into its place in the encoder's picture.
  void EncodePicture(const AVFrame& decoded) {
    // The buffer source may still hold a reference to the last picture. If so,
    // av_frame_make_writable gives picture_ a new buffer with the old contents copied, bars
    // included, so the filter's picture is not written over.
    Check(av_frame_make_writable(picture_.get()), "av_frame_make_writable");
    uint8_t* planes[4] = {};
    const int top = settings_.picture_top;
    // The chroma planes have half the height in 4:2:0, so their offset is top / 2. A top of 60
    // starts the chroma at row 30.
    planes[0] = picture_->data[0] + static_cast<ptrdiff_t>(top) * picture_->linesize[0];
    planes[1] = picture_->data[1] + static_cast<ptrdiff_t>(top / 2) * picture_->linesize[1];
    planes[2] = picture_->data[2] + static_cast<ptrdiff_t>(top / 2) * picture_->linesize[2];
    // Only the picture's rows are written from the offset, so the bars above and below stay black.
    Check(sws_scale(scaler_.get(), decoded.data, decoded.linesize, 0, decoded.height, planes,
                    picture_->linesize),
          "sws_scale");
    // The timestamps count frames in the one-frame time base and do not take the source's
    // timestamps.
    picture_->pts = next_video_pts_++;
    if (!filters_) {
      Encode(video_, picture_.get());
      return;
    }
    // With KEEP_REF the source takes its own reference, and picture_ stays usable for the next
    // frame.
    Check(av_buffersrc_add_frame_flags(filter_source_, picture_.get(), AV_BUFFERSRC_FLAG_KEEP_REF),
          "av_buffersrc_add_frame_flags");
    EncodeFiltered();
  }

  void EncodeSamples(const AVFrame& decoded) {
    // Every sample goes through the FIFO, and only whole encoder frames leave it until the end.
    Resample(decoded.extended_data, decoded.nb_samples);
    SendWholeFrames(false);
  }

  // Converts `count` samples (none: what the resampler still holds) into the FIFO, through a
  // buffer that grows to the largest conversion and is reused.
  void Resample(const uint8_t* const* input, int count) {
    const AVCodecContext& encoder = *audio_.encoder;
    // swr_get_out_samples bounds the output of `count` new samples plus those the resampler
    // buffers. With a count of 0 it bounds only the buffered ones.
    const int room = swr_get_out_samples(resampler_.get(), count);
    if (room <= 0) return;
    // The buffer only grows. After a first call with room for 1200 samples, a later call needing
    // 1100 reuses it.
    if (room > resampled_capacity_) {
      resampled_.resize(static_cast<size_t>(encoder.ch_layout.nb_channels));
      // The old block is freed before the new one is allocated. av_samples_alloc puts every plane
      // in one block that starts at resampled_[0], so that pointer owns the block.
      resampled_buffer_.reset();
      Check(av_samples_alloc(resampled_.data(), nullptr, encoder.ch_layout.nb_channels, room,
                             encoder.sample_fmt, 0),
            "av_samples_alloc");
      resampled_buffer_.reset(resampled_[0]);
      resampled_capacity_ = room;
    }
    // The conversion may give fewer samples than room, and only that many are written to the FIFO.
    const int converted = Check(swr_convert(resampler_.get(), resampled_.data(), room,
                                            const_cast<const uint8_t**>(input), count),
                                "swr_convert");
    Check(av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(resampled_.data()), converted),
          "av_audio_fifo_write");
  }

  // A null input with a count of 0 makes the resampler give up the samples it is still holding.
  void DrainResampler() {
    Resample(nullptr, 0);
    SendWholeFrames(true);
  }

  // Sends every whole encoder frame in the FIFO; at the end, also the shorter last one.
  void SendWholeFrames(bool at_end) {
    AVCodecContext& encoder = *audio_.encoder;
    // With a frame_size of 1152 and 3000 samples queued, two frames go out and 696 samples wait.
    // At the end those 696 go out as a short last frame.
    while (av_audio_fifo_size(fifo_.get()) >= encoder.frame_size ||
           (at_end && av_audio_fifo_size(fifo_.get()) > 0)) {
      const int count = std::min(av_audio_fifo_size(fifo_.get()), encoder.frame_size);
      // Each frame gets a new buffer, so a buffer that the encoder may still reference is never
      // written over.
      av_frame_unref(samples_.get());
      samples_->nb_samples = count;
      samples_->format = encoder.sample_fmt;
      samples_->sample_rate = encoder.sample_rate;
      Check(av_channel_layout_copy(&samples_->ch_layout, &encoder.ch_layout),
            "av_channel_layout_copy");
      Check(av_frame_get_buffer(samples_.get(), 0), "av_frame_get_buffer");
      Check(av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(samples_->data), count),
            "av_audio_fifo_read");
      // The timestamps are in samples, following the time base of 1 / sample_rate.
      samples_->pts = next_audio_pts_;
      next_audio_pts_ += count;
      Encode(audio_, samples_.get());
    }
  }

  // A null frame flushes the encoder and drains its delayed packets.
  void Encode(OutputStream& output, const AVFrame* frame) {
    Check(avcodec_send_frame(output.encoder.get(), frame), "avcodec_send_frame");
    while (true) {
      const int result = avcodec_receive_packet(output.encoder.get(), encoded_.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
      Check(result, "avcodec_receive_packet");
      // The video time base is one frame. Encoders with a delay leave the duration out, and
      // without it the MP4 muxer's edit list would end before the last frame.
      if (encoded_->duration == 0 && output.encoder->codec_type == AVMEDIA_TYPE_VIDEO)
        encoded_->duration = 1;
      // The timestamps are moved from the encoder's time base to the stream's. For example, if the
      // muxer chose 1/12800, a timestamp of 3 at 1/25 becomes 1536.
      av_packet_rescale_ts(encoded_.get(), output.encoder->time_base, output.stream->time_base);
      encoded_->stream_index = output.stream->index;
      Check(av_interleaved_write_frame(output_.get(), encoded_.get()),
            "av_interleaved_write_frame");
    }
  }

  // See the note on the class: this refers to the caller's settings.
  const DirectSettings& settings_;
  InputPtr input_;
  OutputPtr output_;
  int video_index_ = -1, audio_index_ = -1;
  CodecContextPtr video_decoder_, audio_decoder_;
  OutputStream video_, audio_;
  int picture_width_ = 0, picture_height_ = 0;
  ScalerContextPtr scaler_;
  ResamplerPtr resampler_;
  AudioFifoPtr fifo_;
  FramePtr picture_;                          // the encoder-sized picture, bars included
  FilterGraphPtr filters_;                    // only with a picture filter
  AVFilterContext* filter_source_ = nullptr;  // owned by filters_
  AVFilterContext* filter_sink_ = nullptr;    // owned by filters_
  FramePtr filtered_;
  FramePtr samples_;  // one encoder frame of audio
  // decoded_ and encoded_ are allocated as the object is built, and each is reused for every frame
  // and packet.
  FramePtr decoded_{av_frame_alloc()};
  PacketPtr encoded_{av_packet_alloc()};
  std::vector<uint8_t*> resampled_;  // planes of resampled_buffer_
  std::unique_ptr<uint8_t, AvFreeDeleter> resampled_buffer_;
  // This starts at 0, so the first Resample call allocates the buffer.
  int resampled_capacity_ = 0;  // samples
  // Both counters start at 0 and rise by one frame or by one frame's sample count.
  int64_t next_video_pts_ = 0, next_audio_pts_ = 0;
};

}  // namespace

// The object lives only for this one statement. Every libav resource it owns is released when Run
// returns or throws, and the output file is closed through OutputDeleter.
void ConvertDirectly(const std::string& input, const std::string& output,
                     const DirectSettings& settings) {
  DirectConversion(input, output, settings).Run();
}

}  // namespace korvex::bench
