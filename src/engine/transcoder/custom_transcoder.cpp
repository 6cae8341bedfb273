/*
 * Implements the transcoder's lifecycle around a heap-held TranscoderState. The constructor builds
 * that state with the option dispatcher wired to it, the accessors hand out its parts, and
 * Transcode runs the preparation and the loop, then closes the codecs. keep_outputs decides
 * whether CloseFiles keeps the outputs: Transcode clears it first and sets it only when the loop
 * returns without raising, DiscardOutputs clears it, and CloseFiles reads it and then resets it.
 * The destructor closes the codecs before the files.
 */
#include "engine/transcoder/custom_transcoder.h"

#include <exception>

#include "engine/codec_lock.h"
#include "engine/engine_exception.h"
#include "engine/file_names.h"
#include "engine/transcoder/output_file_staging.h"
#include "engine/transcoder/transcoder_state.h"

namespace korvex::engine {

// The dispatcher gets the state's own settings, options and hook modules, plus the transcoder as
// TranscoderFiles, so options parsed through it land in this state.
TranscoderState::TranscoderState(const TEngineComponent* owner, TranscoderFiles* files)
    : sender(owner), dispatcher(settings, options, hook_modules, files, owner) {}

void TranscoderState::Log(TLogLevel level, std::string_view text) const {
  TEngineLogger::Instance().Log(sender, level, text);
}

// Failures across the transcoder travel as EngineException; OpenInput catches them into
// error_text.
void Fail(std::string text) { throw EngineException(std::move(text)); }

const char* KindName(AVMediaType type) {
  const char* name = av_get_media_type_string(type);
  // av_get_media_type_string gives null for a type it cannot name, so messages never format a null
  // pointer.
  return name ? name : "unknown";
}

TCustomTranscoder::TCustomTranscoder(const TEngineComponent* sender)
    : state_(std::make_unique<TranscoderState>(sender, this)) {}

TCustomTranscoder::~TCustomTranscoder() {
  // A destructor must not raise, so a failure to put an output in place is only logged.
  CloseCodecs();
  try {
    CloseFiles();
  } catch (const EngineException& error) {
    state_->Log(llError, error.what());
  }
}

TranscoderSettings& TCustomTranscoder::Settings() { return state_->settings; }
OptionDispatcher& TCustomTranscoder::Dispatcher() { return state_->dispatcher; }
UserOptions& TCustomTranscoder::Options() { return state_->options; }
FrameHookModules& TCustomTranscoder::HookModules() { return state_->hook_modules; }

void TCustomTranscoder::SetCallouts(TranscoderCallouts* callouts) {
  // A null argument falls back to the built-in call-outs, so callouts is never null.
  state_->callouts = callouts ? callouts : &state_->default_callouts;
}

void TCustomTranscoder::SetProgressInterval(int64_t microseconds) {
  state_->progress_interval = microseconds;
}

void TCustomTranscoder::SetPipelined(bool pipelined) { state_->pipelined = pipelined; }

const std::string& TCustomTranscoder::ErrorText() const { return state_->error_text; }
void TCustomTranscoder::SetErrorText(std::string text) { state_->error_text = std::move(text); }

int TCustomTranscoder::InputCount() const { return static_cast<int>(state_->input_files.size()); }

AVFormatContext* TCustomTranscoder::InputContext(int index) const {
  // at() raises std::out_of_range for a bad index; a negative one wraps to a huge size_t and is
  // refused the same way.
  return state_->input_files.at(static_cast<size_t>(index)).context.get();
}

void TCustomTranscoder::RequestStop() { state_->stop_requested = true; }
bool TCustomTranscoder::StopRequested() const { return state_->stop_requested; }
bool TCustomTranscoder::Finished() const { return state_->finished; }

void TCustomTranscoder::Transcode() {
  TranscoderState& s = *state_;
  // Both flags are cleared before anything can raise: if preparation or the loop fails, Finished()
  // stays false and CloseFiles removes the outputs.
  s.finished = false;
  s.keep_outputs = false;
  PrepareTranscode(s);
  RunTranscodeLoop(s);
  CloseCodecs();
  // A loop that returned because of RequestStop is not finished, but its outputs are still kept.
  s.finished = !s.stop_requested;
  s.keep_outputs = true;
}

void TCustomTranscoder::DiscardOutputs() { state_->keep_outputs = false; }

void TCustomTranscoder::CloseCodecs() {
  TranscoderState& s = *state_;
  for (OutputStream& ost : s.output_streams) {
    // Streams already closed are skipped, which is what makes a second call do nothing.
    if (!ost.encoder_storage) continue;
    CodecLock lock;
    ost.encoder_storage.reset();
    ost.encoder = nullptr;
    ost.encoder_opened = false;
  }
  for (InputStream& ist : s.input_streams) {
    if (!ist.decoder) continue;
    CodecLock lock;
    ist.decoder.reset();
    ist.decoder_opened = false;
  }
}

void TCustomTranscoder::CloseFiles() {
  TranscoderState& s = *state_;
  for (InputStream& ist : s.input_streams) ist.filters = VideoFilterGraph{};
  s.output_streams.clear();
  s.input_streams.clear();
  s.input_files.clear();
  s.registered_outputs.clear();
  // Every file is closed and settled before the first failure to put one in place is raised.
  std::exception_ptr failure;
  // The muxer context and its I/O are released before settling, so the file is closed when it is
  // renamed or removed.
  for (std::unique_ptr<OutputFile>& file : s.output_files) {
    file->context.reset();
    file->io.reset();
    try {
      SettleOutputFile(*file, s.keep_outputs);
    } catch (const EngineException&) {
      if (!failure) failure = std::current_exception();
    }
  }
  s.output_files.clear();
  // Reset so that a later CloseFiles with no new Transcode removes what it finds.
  s.keep_outputs = false;
  if (failure) std::rethrow_exception(failure);
}

std::vector<AVRational> TCustomTranscoder::InputVideoTimeBases() const {
  std::vector<AVRational> bases;
  for (const InputFile& file : state_->input_files) {
    for (unsigned i = 0; i < file.context->nb_streams; ++i) {
      const AVStream* stream = file.context->streams[i];
      if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
      const AVRational rate = stream->r_frame_rate;
      // A real rate of 30000/1001 gives 1001/30000; a stream with no real rate (numerator 0) gives
      // its own time base.
      bases.push_back(rate.num > 0 ? av_inv_q(rate) : stream->time_base);
    }
  }
  return bases;
}

int TCustomTranscoder::OutputFileCount() const {
  // Counts the registered outputs, not the output_files list.
  return static_cast<int>(state_->registered_outputs.size());
}

}  // namespace korvex::engine
