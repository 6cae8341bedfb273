// The inside of one transcoding task: its input files and streams, output files and streams,
// counters and shared buffers. Everything here is owned by the task's thread while it
// transcodes, except the decoding state of a video stream whose picture work runs on a picture
// stage (picture_stage.h): that thread owns it until the stage ends. Only the stop flag is read
// and written from other threads.
#pragma once

#include <cstdint>  // before the libraries' headers, which need its constant macros

extern "C" {
#include <libavcodec/bsf.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <array>
#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_component.h"
#include "engine/engine_logger.h"
#include "engine/engine_texts.h"
#include "engine/engine_types.h"
#include "engine/frame_hooks/frame_hook_modules.h"
#include "engine/library_objects.h"
#include "engine/media_file_io.h"
#include "engine/options/option_dispatcher.h"
#include "engine/options/transcoder_settings.h"
#include "engine/options/user_options.h"
#include "engine/transcoder/filter_graph_ptr.h"
#include "engine/transcoder/frame_deinterlacer.h"
#include "engine/transcoder/frame_turner.h"
#include "engine/transcoder/transcoder_callouts.h"
#include "platform/staged_file.h"

namespace korvex::engine {

struct ResamplerDeleter {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;

struct AudioFifoDeleter {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;

struct BitstreamFilterDeleter {
  void operator()(AVBSFContext* context) const { av_bsf_free(&context); }
};
using BitstreamFilterPtr = std::unique_ptr<AVBSFContext, BitstreamFilterDeleter>;

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

struct InputFile {
  InputContextPtr context;
  int64_t ts_offset = 0;  // microseconds added to every packet time
  // Where the input's start time lies on the task's time line; decoded pictures and samples
  // before it are not written. kNoTimestamp when the input was given no start time.
  int64_t start_mark = kNoTimestamp;
  std::array<double, kMaxStreams> ts_scale{};
  int first_stream = 0;  // index of its first stream in the input stream table
  bool eof_reached = false;
  bool no_packet = false;
  // The file's clock went back or leapt and its times were moved to go on (clips joined byte by
  // byte): the length it announces no longer lies on the task's time line.
  bool clock_jumped = false;
};

// The video filter graph of one input stream: "src" → [crop] → [scale] → user text → "out".
struct VideoFilterGraph {
  FilterGraphPtr graph;
  AVFilterContext* source = nullptr;  // owned by the graph
  AVFilterContext* sink = nullptr;
};

struct InputStream {
  int file_index = 0;
  int stream_index = 0;
  AVStream* stream = nullptr;  // owned by the input file
  CodecContextPtr decoder;     // made when the input is opened; opened when decoding is needed
  bool decoder_opened = false;
  bool discard = true;  // until an output uses the stream
  bool decoding_needed = false;
  int64_t next_pts = kNoTimestamp;  // microseconds
  // The end of the furthest packet read, on the file's own clock in microseconds: where the
  // source really ends when it breaks off before the length it announces. kNoTimestamp until a
  // timed packet was read.
  int64_t read_end = kNoTimestamp;
  // The same on the task's time line, after the moves of a clock that jumped; kNoTimestamp
  // until a timed packet was placed.
  int64_t placed_end = kNoTimestamp;
  int64_t pts = 0;       // microseconds
  bool is_start = true;  // until the first audio correction
  bool is_past_recording_time = false;
  bool flushed = false;
  bool multiple_frames_logged = false;
  int packets_decoded = 0;  // packets handed to the decoder, and those it refused
  int packets_failed = 0;
  int64_t rate_emulation_start = 0;
  VideoFilterGraph filters;
  FrameDeinterlacer deinterlacer;  // for the "deinterlace" setting; built on the first picture
  FrameTurner turner;              // the stream's display turn, applied first to every picture
};

// What creating an output stream decided, kept with the file until the setup makes the output
// stream table.
struct StreamDraft {
  CodecContextPtr encoder;         // the coding parameters; opened at setup when encoding
  const AVCodec* codec = nullptr;  // the encoder asked for by name or guessed; may be null
  bool stream_copy = false;
  std::vector<BitstreamFilterEntry> bitstream_filters;
};

struct OutputFile {
  FormatContextPtr context;  // the muxer; its pb is `io` when the muxer writes a file
  FileIoPtr io;
  std::string name;
  // The temporary file `io` writes while the file is not done; null when `io` writes the
  // named file itself (a device or a pipe) or the muxer writes no file.
  std::unique_ptr<platform::StagedFile> staged;
  std::vector<StreamDraft> drafts;  // one per muxer stream, in order
  bool header_written = false;
  // Why the file got no stream, when the inputs tell (": the source has no sound"); added to
  // the refusal of a file without streams.
  std::string why_no_stream;
  // DV carries the sound inside every picture: the file gets its packets paired, each picture
  // after its sound (see DeliverPairedPackets). The ends of what was delivered, in
  // microseconds, and the packets that wait.
  bool pairs_sound_with_pictures = false;
  int64_t pictures_end_us = kNoTimestamp;
  int64_t sound_end_us = kNoTimestamp;
  std::deque<PacketPtr> waiting_sound;
  std::deque<PacketPtr> waiting_pictures;
};

struct OutputStream {
  int file_index = 0;     // in the registered output table (a joined file appears once per input)
  int stream_index = 0;   // in the muxer
  int source_index = -1;  // input stream table
  int sync_index = -1;
  AVStream* stream = nullptr;  // owned by the muxer
  // The encoder: owned by the stream's first registration; a joined file's further
  // registrations share it.
  CodecContextPtr encoder_storage;
  AVCodecContext* encoder = nullptr;
  const AVCodec* codec = nullptr;  // the encoder asked for by name or guessed, or null
  bool stream_copy = false;
  bool encoding_needed = false;
  bool encoder_opened = false;
  int frame_number = 0;
  int64_t sync_opts = 0;  // frames for video, samples for audio, in encoder time base units
  std::vector<BitstreamFilterEntry> bitstream_filter_entries;
  std::vector<BitstreamFilterPtr> bitstream_filters;  // made when the stream is prepared
  AVRational packet_time_base{1, AV_TIME_BASE};       // of the packets handed to WritePacket
  bool progress_active = true;
  FilePtr pass_log;
  std::string pass_stats;  // pass 2: the log read back; the encoder points at it
  bool encoder_flushed = false;
  int64_t written_time_us = 0;  // end of the last packet written, for choosing the next input
  float last_quality = -1;      // quantiser of the last coded frame
  std::array<double, 3> psnr_error{};  // summed squared errors of the planes
  std::array<int64_t, 32> qp_histogram{};

  // Video.
  bool video_crop = false;
  int top_band = 0, bottom_band = 0, left_band = 0, right_band = 0;
  int original_top_band = 0, original_bottom_band = 0, original_left_band = 0,
      original_right_band = 0;
  bool video_resample = false;
  ScalerContextPtr scaler;
  FramePtr scaled_picture;  // in the encoder's format and size
  int resample_width = 0, resample_height = 0;
  AVPixelFormat resample_pix_fmt = AV_PIX_FMT_NONE;
  int original_width = 0, original_height = 0;
  // The last picture written, as it came from the decoder or the filters, kept to be shown on
  // while the sound goes on (held_pictures.h).
  FramePtr held_picture;
  bool held_picture_filtered = false;

  // Audio.
  bool audio_resample = false;
  ResamplerPtr resampler;  // rate or channel change (and drift compensation)
  ResamplerPtr converter;  // sample format change only
  AVSampleFormat converter_in = AV_SAMPLE_FMT_NONE, converter_out = AV_SAMPLE_FMT_NONE;
  AudioFifoPtr fifo;
  // Where the last block given to the encoder ended (samples); kNoTimestamp before the first.
  int64_t audio_end = kNoTimestamp;
};

class PictureStage;

// Where decoded pictures go when the picture work runs on a thread of its own: each finished
// picture (decoded, turned, pre-processed and filtered) with its stream's time in microseconds.
class PictureReceiver {
 public:
  virtual ~PictureReceiver() = default;
  virtual void Take(AVFrame& picture, bool filtered, int64_t time_us) = 0;
};

// Where decoded and turned pictures go when their pre-processing (the frame hook) and
// filtering run on a thread after the decoding one, in the order they are handed over. Each
// is finished there by FinishPicture with the stream's time given here; at the end of the
// input, HandFilterFlush asks for FlushPictureFilters in its place after the last picture.
class PictureHandOff {
 public:
  virtual ~PictureHandOff() = default;
  // Takes the picture's reference, leaving `picture` empty.
  virtual void Hand(AVFrame& picture, int64_t time_us) = 0;
  virtual void HandFilterFlush(int64_t time_us) = 0;
};

// The frames one decoding thread works in, and where its pictures go: null sends them straight
// to the encoders.
struct DecodeWork {
  AVFrame* decoded = nullptr;
  AVFrame* filtered = nullptr;
  PictureReceiver* receiver = nullptr;
  int* hooked_frames = nullptr;  // the count of pictures handed to pre-processing
  // When set, the decoding thread stops after turning each picture and hands it over here.
  PictureHandOff* hand_off = nullptr;
};

struct TranscoderState {
  TranscoderState(const TEngineComponent* owner, TranscoderFiles* files);

  const TEngineComponent* sender;
  TranscoderSettings settings;
  UserOptions options;
  FrameHookModules hook_modules;
  OptionDispatcher dispatcher;
  TranscoderCallouts default_callouts;
  TranscoderCallouts* callouts = &default_callouts;
  std::string error_text;

  std::vector<InputFile> input_files;
  std::vector<std::unique_ptr<OutputFile>> output_files;  // each file once
  std::vector<OutputFile*> registered_outputs;            // a joined file once per input
  std::vector<InputStream> input_streams;
  std::vector<OutputStream> output_streams;

  bool program_selected = false;  // an input kept only the streams of one program
  bool join_mode = false;
  int current_input = 0;  // join mode: the input being read
  int64_t total_duration = -1;
  int64_t progress_interval = 500000;
  std::atomic<bool> stop_requested{false};
  bool finished = false;
  // Set when the transcoding ended without a failure: the output files are then kept.
  bool keep_outputs = false;

  // Counters of the loop.
  int64_t video_size = 0, audio_size = 0, extra_size = 0;
  int dup_frames = 0, drop_frames = 0;
  bool new_dup_or_drop = false;
  int64_t transcode_start = 0;  // av_gettime_relative at the start of the loop
  double cpu_start = 0;         // the thread's processor time at the start of the loop, seconds
  int64_t last_report = 0;
  int last_file_index = 0;
  // Decoded video frames handed to pre-processing; with a picture stage, those of the pictures
  // written so far.
  int hooked_frames = 0;
  FilePtr vstats;

  std::vector<uint8_t> subtitle_buffer;  // 1 MiB, made on the first subtitle

  // Whether the picture work of a video stream may run on a thread of its own while this thread
  // encodes and writes (see picture_stage.h); the stage while it runs.
  bool pipelined = true;
  PictureStage* pictures = nullptr;

  // Shared work frames, reused packet after packet.
  FramePtr decoded_frame;
  FramePtr filtered_frame;
  FramePtr audio_frame;
  PacketPtr encoded_packet;

  void Log(TLogLevel level, std::string_view text) const;
  int Verbose() const { return settings.verbose; }
};

// Raises EngineException with the text; the common end of every fatal failure.
[[noreturn]] void Fail(std::string text);
// "#%d.%d (%s)" texts name streams by file, index and kind.
const char* KindName(AVMediaType type);

// Setup (transcode_setup.cpp and its parts).
void PrepareTranscode(TranscoderState& state);
void BuildOutputStreamTable(TranscoderState& state);
void MapStreams(TranscoderState& state);
void PrepareOutputStream(TranscoderState& state, OutputStream& ost);
void BuildVideoFilterGraph(TranscoderState& state, InputStream& ist, OutputStream& ost);
void OpenEncoder(TranscoderState& state, OutputStream& ost);
void OpenPassLogs(TranscoderState& state, OutputStream& ost, int overall_index);

// The input's length as the file announces it, in microseconds; kNoTimestamp when it does not,
// or only guesses it from the bit rate, which can be far off (input_opening.cpp).
int64_t AnnouncedDuration(const AVFormatContext& context);

// The loop (transcode_loop.cpp, packet_processing.cpp).
void RunTranscodeLoop(TranscoderState& state);
// Fails the task when most packets of a decoded video or audio stream could not be decoded:
// its output then lacks what the source holds, whatever was written.
void CheckDecodedStreams(const TranscoderState& state);
// False when the packet could not be decoded. `packet` null flushes the stream's decoder and,
// with `flush_encoders`, the encoders it feeds.
bool ProcessPacket(TranscoderState& state, int ist_index, const AVPacket* packet,
                   bool flush_encoders = true);
// The decoding of one video packet (null: the decoder's flush) without its encoding: on a thread
// of its own, the stream is then this thread's alone. False when the packet could not be decoded.
bool DecodePictures(TranscoderState& state, int ist_index, const AVPacket* packet,
                    DecodeWork& work);
// Pre-processes and filters a decoded, turned picture of the stream, as DecodePictures does
// without a hand-off; `time_us` is the stream's time when it was decoded.
void FinishPicture(TranscoderState& state, int ist_index, AVFrame& picture, int64_t time_us,
                   DecodeWork& work);
// Drains what the stream's filters still hold at the end of its input.
void FlushPictureFilters(TranscoderState& state, int ist_index, int64_t time_us, DecodeWork& work);
// A finished picture of an input stream to every video output it feeds; `time_us` is the
// stream's time when the picture was decoded.
void WritePicture(TranscoderState& state, int ist_index, AVFrame& picture, bool filtered,
                  int64_t time_us);
// Counts a packet given to the stream's decoder; a refused one is logged, or ends the task
// under "exit on error".
void NoteDecodeResult(TranscoderState& state, InputStream& ist, bool decoded);
// Flushes the encoders fed by the input stream.
void FlushEncodersOf(TranscoderState& state, int ist_index);
// The output stream's time reached so far, in microseconds.
int64_t OutputTime(const OutputStream& ost);
void FlushOutputStream(TranscoderState& state, OutputStream& ost);

// The stream outputs.
// `filtered`: the picture came out of the filter graph, already cropped and scaled. `sync_us`:
// the time of the output's sync stream when the picture was decoded.
void WriteVideo(TranscoderState& state, OutputStream& ost, AVFrame& picture, bool filtered,
                int64_t sync_us);
// Writes the output's held picture again until the output reaches `until_us`.
void WriteHeldPicture(TranscoderState& state, OutputStream& ost, int64_t until_us);
void WriteAudio(TranscoderState& state, OutputStream& ost, AVFrame& samples);
// Gives the audio output silence until it reaches `until_us`, after the last of its sound.
void PadSoundWithSilence(TranscoderState& state, OutputStream& ost, int64_t until_us);
void WriteSubtitle(TranscoderState& state, OutputStream& ost, AVSubtitle& subtitle,
                   int64_t packet_pts_us);
void WritePacket(TranscoderState& state, OutputStream& ost, AVPacket& packet);
// Hands the waiting packets of a file that pairs sound with pictures to its muxer: those whose
// partner has come, or, `all`, every one (before the trailer).
void DeliverPairedPackets(OutputFile& file, bool all);
// Receives every packet the encoder has ready and writes it; returns how many were written.
int DrainEncoder(TranscoderState& state, OutputStream& ost, const AVFrame* previewed);

// Reports (transcode_status.cpp).
void ReportProgress(TranscoderState& state, bool final_report);
void WriteVideoStats(TranscoderState& state, OutputStream& ost, int frame_size, int picture_type);

}  // namespace korvex::engine
