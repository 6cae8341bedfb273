/*
 * Opens a media file through OpenInputContext, or describes a demuxer context that the caller
 * attaches, and answers questions about its container and streams. LoadFile and AttachContext both
 * close what was there first and end in Recount. Recount caches the file size, the stream counts
 * and the first stream of each kind, and -1 in that cache means no file is described. The queries
 * read that cache or the context's own fields and streams. Lookups by stream index pass through
 * CheckLoaded, CheckIndex and LookUpStream, which log each failure through Fail and keep its text
 * in last_err_msg_.
 */
#include "engine/media_probe.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "engine/codec_lock.h"
#include "engine/display_turn.h"
#include "engine/engine_exception.h"
#include "engine/engine_logger.h"
#include "engine/engine_texts.h"
#include "engine/file_names.h"
#include "engine/library_loader.h"
#include "engine/plausible_length.h"
#include "engine/probe_text.h"
#include "platform/text.h"

namespace korvex::engine {
namespace {

// Bit rates are 64-bit in the libraries, but the records hold int; a rate of 5,000,000,000 becomes
// INT_MAX instead of wrapping.
int ClampToInt(int64_t value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::string Tag(const AVDictionary* tags, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0);
  // A missing tag and a null dictionary both give an empty string, so callers test with empty().
  return entry ? entry->value : "";
}

// The leading number of a tag such as "3/12" or "2026-05-01"; 0 when there is none.
int LeadingNumber(const std::string& text) {
  int value = 0;
  // sscanf reads digits up to the first non-digit and skips leading blanks: "3/12" gives 3, " 7"
  // gives 7 and "abc" gives 0.
  return sscanf(text.c_str(), "%d", &value) == 1 ? value : 0;
}

AVRational UsableTimeBase(AVRational time_base) {
  // Keeps av_rescale_q from dividing by zero: {25, 0} becomes {25, 25}, one second per tick, and
  // {0, 0} becomes {0, 1}.
  if (time_base.den == 0) time_base.den = time_base.num != 0 ? time_base.num : 1;
  return time_base;
}

}  // namespace

// Closes only an input this probe opened; an attached context is left to its owner, because
// CloseFile resets owned_input_ and never frees context_.
TCustomMediaProbe::~TCustomMediaProbe() { CloseFile(); }

bool TCustomMediaProbe::LoadAVLib(const std::string& folder) {
  // On failure the loader writes its reason into last_err_msg_, which LastErrMsg returns.
  return TLibraryLoader::Instance().LoadLibsFrom(folder, kProbeLibraries, last_err_msg_);
}

bool TCustomMediaProbe::AVLibLoaded() const {
  return TLibraryLoader::Instance().LibsLoaded(kProbeLibraries);
}

void TCustomMediaProbe::CheckLibraries() const {
  const TLibraryLoader& loader = TLibraryLoader::Instance();
  // Throws at the first missing library, so the message names one library even when several are
  // missing.
  if (!loader.LibLoaded(lsAVCodec)) throw EngineException("LibAVCodec not loaded.");
  if (!loader.LibLoaded(lsAVFormat)) throw EngineException("LibAVFormat not loaded.");
  if (!loader.LibLoaded(lsAVUtil)) throw EngineException("LibAVUtil not loaded.");
  if (!loader.LibLoaded(lsSwScale)) throw EngineException("LibSwScale not loaded.");
}

void TCustomMediaProbe::Fail(int level, const std::string& message) {
  // The reason is kept even when the logger's level filters the message out.
  last_err_msg_ = message;
  TEngineLogger::Instance().Log(this, static_cast<TLogLevel>(level), message);
}

bool TCustomMediaProbe::LoadFile(const std::string& file_name, const std::string& format_name) {
  // Throws before anything changes, so a probe without libraries keeps whatever it described.
  CheckLibraries();
  // Drops the previous file up front, so a failed load leaves the probe empty and not still
  // describing the old file.
  CloseFile();
  const AVInputFormat* format = nullptr;
  if (!format_name.empty()) {
    format = av_find_input_format(format_name.c_str());
    if (!format) {
      // This early return sets the reason without logging it, unlike the failures below.
      last_err_msg_ = "Unknown input format: " + format_name;
      return false;
    }
  }
  InputContextPtr input;
  if (const int error = OpenInputContext(file_name, format, nullptr, input); error < 0) {
    // ErrorText turns the library code into a message, for example the kErrorFifoInput refusal for
    // a named pipe.
    Fail(llError, ErrorText(file_name, error));
    CloseFile();
    return false;
  }
  int found;
  {
    // The lock is held only for the stream analysis, which may open decoders.
    CodecLock lock;
    found = avformat_find_stream_info(input.get(), nullptr);
  }
  // On this path the local input is closed by InputContextDeleter as it goes out of scope.
  if (found < 0) {
    last_err_msg_ = file_name + ": could not find codec parameters";
    CloseFile();
    return false;
  }
  // Ownership moves before context_ points at the input, and Recount needs context_ set to count
  // anything.
  owned_input_ = std::move(input);
  context_ = owned_input_.get();
  Recount();
  // The forced format is kept only after success, since CloseFile cleared it.
  force_format_ = format_name;
  return true;
}

void TCustomMediaProbe::CloseFile() {
  force_format_.clear();
  // context_ is cleared together with the owned input, so it never points at a freed context.
  // Recount then puts every count back to -1.
  context_ = nullptr;
  owned_input_.reset();
  Recount();
}

void TCustomMediaProbe::AttachContext(AVFormatContext* context) {
  CheckLibraries();
  CloseFile();
  // owned_input_ stays empty, so neither CloseFile nor the destructor will close this context. A
  // nullptr leaves the probe closed.
  context_ = context;
  Recount();
}

void TCustomMediaProbe::Recount() {
  // All values start at -1, so a null context leaves every count and index as unknown.
  file_size_ = -1;
  stream_count_ = program_count_ = -1;
  audio_stream_count_ = video_stream_count_ = subtitle_stream_count_ = -1;
  first_audio_stream_ = first_video_stream_ = first_subtitle_stream_ = -1;
  if (!context_) return;

  // avio_size can give 0 or a negative error when the I/O context cannot report a size; the stat
  // below then tries the path instead.
  const int64_t container_size = context_->pb ? avio_size(context_->pb) : -1;
  file_size_ = container_size;
  if (container_size <= 0 && context_->url) {
    struct stat info {};
    // context_->url holds the library form of the name, so it is turned back into a plain path
    // before stat.
    const std::string path = FileNameFromLibrary(context_->url);
    if (stat(path.c_str(), &info) == 0) file_size_ = static_cast<int64_t>(info.st_size);
  }
  stream_count_ = static_cast<int>(context_->nb_streams);
  program_count_ = static_cast<int>(context_->nb_programs);
  // With a context present the counts start from 0, while the first-stream indexes stay -1 until a
  // stream of that kind is found.
  audio_stream_count_ = video_stream_count_ = subtitle_stream_count_ = 0;
  int first_still_picture = -1;
  for (int index = 0; index < stream_count_; ++index) {
    switch (Stream(index)->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        ++video_stream_count_;
        // An attached picture counts as a video stream but is not taken as the first video stream
        // while a moving one may follow.
        if (Stream(index)->disposition & AV_DISPOSITION_ATTACHED_PIC) {
          if (first_still_picture < 0) first_still_picture = index;
        } else if (first_video_stream_ < 0) {
          first_video_stream_ = index;
        }
        break;
      case AVMEDIA_TYPE_AUDIO:
        ++audio_stream_count_;
        if (first_audio_stream_ < 0) first_audio_stream_ = index;
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        ++subtitle_stream_count_;
        if (first_subtitle_stream_ < 0) first_subtitle_stream_ = index;
        break;
      default:
        break;
    }
  }
  // The cover is used only when no moving video exists: streams [audio, cover, video] give 2, and
  // [audio, cover] give 1.
  if (first_video_stream_ < 0) first_video_stream_ = first_still_picture;
}

void TCustomMediaProbe::GetFileStreamInfo(TFileStreamInfo& info) {
  // Resetting first makes an early return hand back the defaults (-1 and empty strings).
  info = TFileStreamInfo{};
  if (!CheckLoaded()) return;
  // The library's "no value" marker would otherwise be stored as a huge negative time, so it
  // leaves -1 in place.
  if (context_->start_time != AV_NOPTS_VALUE) info.StartTime = context_->start_time;
  const int64_t duration = PlausibleDuration(*context_);
  if (duration != AV_NOPTS_VALUE) info.Duration = duration;
  info.BitRate = ClampToInt(context_->bit_rate);
  const AVDictionary* tags = context_->metadata;
  info.Timestamp = CreationTime(tags);
  const std::string date = Tag(tags, "date");
  // "date" wins over "year" whenever it is present, even when its leading number is 0.
  info.Year = LeadingNumber(date.empty() ? Tag(tags, "year") : date);
  info.Track = LeadingNumber(Tag(tags, "track"));
  info.Title = Tag(tags, "title");
  // Current demuxers name the author tag "artist".
  info.Author = Tag(tags, "author");
  if (info.Author.empty()) info.Author = Tag(tags, "artist");
  info.Copyright = Tag(tags, "copyright");
  info.Comment = Tag(tags, "comment");
  info.Album = Tag(tags, "album");
  info.Genre = Tag(tags, "genre");
}

bool TCustomMediaProbe::CheckLoaded() {
  if (!context_) Fail(llWarning, "file not loaded.");
  return context_ != nullptr;
}

bool TCustomMediaProbe::CheckIndex(int stream_index) {
  // stream_count_ is -1 without a file, so every index fails here then.
  if (stream_index >= 0 && stream_index < stream_count_) return true;
  char message[64];
  snprintf(message, sizeof message, "stream index #%d is invalid.", stream_index);
  Fail(llError, message);
  return false;
}

int TCustomMediaProbe::LookUpStream(int stream_index, AVMediaType kind) {
  const bool video = kind == AVMEDIA_TYPE_VIDEO;
  if (!CheckLoaded()) return -1;
  // A negative index asks for the first stream of the kind. With none, for example -1 on an
  // audio-only file, it logs "no video stream." and returns the -1.
  if (stream_index < 0) {
    const int first = video ? first_video_stream_ : first_audio_stream_;
    if (first < 0) Fail(llError, video ? "no video stream." : "no audio stream.");
    return first;
  }
  if (!CheckIndex(stream_index)) return -1;
  // Any kind other than video is named "audio" in these messages; only the two callers' kinds
  // reach this function.
  if (Stream(stream_index)->codecpar->codec_type != kind) {
    char message[64];
    snprintf(message, sizeof message, "stream #%d is not %s stream.", stream_index,
             video ? "video" : "audio");
    Fail(llError, message);
    return -1;
  }
  return stream_index;
}

namespace {

// Language, codec text, start and duration: the fields every stream record has.
template <typename Info>
void FillCommon(const AVFormatContext& context, const AVStream* stream, Info& info) {
  // The TB fields stay in the stream's own time base. StartTime and Duration are rescaled to
  // microseconds, so a start of 90000 in 1/90000 gives 1,000,000.
  info.Language = Tag(stream->metadata, "language");
  info.CodecDesc = CodecNameText(stream->codecpar->codec_id, stream->codecpar->codec_tag, false);
  info.StartTimeTB = stream->start_time;
  info.DurationTB = PlausibleStreamDuration(context, *stream);
  // Guards the rescale below when a demuxer leaves the denominator at 0.
  const AVRational time_base = UsableTimeBase(stream->time_base);
  if (stream->start_time != AV_NOPTS_VALUE) {
    info.StartTime = av_rescale_q(stream->start_time, time_base, AV_TIME_BASE_Q);
  }
  if (info.DurationTB != AV_NOPTS_VALUE) {
    info.Duration = av_rescale_q(info.DurationTB, time_base, AV_TIME_BASE_Q);
  }
}

}  // namespace

void TCustomMediaProbe::GetVideoStreamInfo(int stream_index, TVideoStreamInfo& info) {
  info = TVideoStreamInfo{};
  const int index = LookUpStream(stream_index, AVMEDIA_TYPE_VIDEO);
  if (index < 0) return;
  const AVStream* stream = Stream(index);
  FillCommon(*context_, stream, info);
  const AVCodecParameters* parameters = stream->codecpar;
  info.BitRate = ClampToInt(parameters->bit_rate);
  // The size is the picture's as it is shown: a stream turned a quarter reports it turned.
  const ShownPicture shown = ShownPictureOf(*stream, DisplayTurn(*stream));
  info.Height = shown.height;
  info.Width = shown.width;
  info.PixelFormat = parameters->format;
  // An unknown sample aspect (0) means square pixels, so the display aspect stays meaningful.
  AVRational sar = shown.sample_aspect;
  // A negative or zero part is treated as square pixels as well.
  if (sar.num <= 0 || sar.den <= 0) sar = AVRational{1, 1};
  // Reducing makes 16:12 read 4:3, the smallest terms.
  av_reduce(&sar.num, &sar.den, sar.num, sar.den, INT_MAX);
  info.SampleAspectNum = sar.num;
  info.SampleAspectDen = sar.den;
  const double pixel_aspect = av_q2d(sar);
  info.DisplayAspect =
      info.Height > 0 ? static_cast<float>(pixel_aspect * info.Width / info.Height) : 0.0f;
  if (info.Width > 0 && info.Height > 0) {
    // The same 1440x1080 picture gives 1920; max keeps a very small aspect from rounding the width
    // down to 0.
    info.DisplayWidth = std::max(1, static_cast<int>(std::lround(pixel_aspect * info.Width)));
    info.DisplayHeight = info.Height;
  }
  // This is the stream's real base frame rate as the demuxer guessed it; 0/0 when unknown.
  info.FrameRateNum = stream->r_frame_rate.num;
  info.FrameRateDen = stream->r_frame_rate.den;
  info.StillPicture = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
  // Only a decoder in the loaded libavcodec counts, so a build without it reports false.
  info.Decodable = avcodec_find_decoder(parameters->codec_id) != nullptr;
}

void TCustomMediaProbe::GetAudioStreamInfo(int stream_index, TAudioStreamInfo& info) {
  info = TAudioStreamInfo{};
  const int index = LookUpStream(stream_index, AVMEDIA_TYPE_AUDIO);
  if (index < 0) return;
  const AVStream* stream = Stream(index);
  FillCommon(*context_, stream, info);
  const AVCodecParameters* parameters = stream->codecpar;
  info.BitRate = ClampToInt(parameters->bit_rate);
  // The count comes from the channel layout, so a stream without a known layout gives 0.
  info.Channels = parameters->ch_layout.nb_channels;
  info.SampleRate = parameters->sample_rate;
  info.SampleFormat = parameters->format;
}

bool TCustomMediaProbe::IsAudioStream(int stream_index) {
  return IsStreamOfKind(stream_index, AVMEDIA_TYPE_AUDIO);
}

bool TCustomMediaProbe::IsVideoStream(int stream_index) {
  return IsStreamOfKind(stream_index, AVMEDIA_TYPE_VIDEO);
}

bool TCustomMediaProbe::IsStreamOfKind(int stream_index, AVMediaType kind) {
  // CheckLoaded comes first, so Stream is never read through a null context. Each check that fails
  // logs its reason.
  return CheckLoaded() && CheckIndex(stream_index) &&
         Stream(stream_index)->codecpar->codec_type == kind;
}

std::string TCustomMediaProbe::FileName() const {
  // Gives an empty string when nothing is described.
  return context_ && context_->url ? FileNameFromLibrary(context_->url) : "";
}

std::string TCustomMediaProbe::FormatName() const {
  // This is the demuxer's short name, whether it was forced or detected.
  return context_ && context_->iformat ? context_->iformat->name : "";
}

}  // namespace korvex::engine
