#include "workflow/job_options_builder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "engine/dv_pixel_shape.h"
#include "platform/text.h"
#include "workflow/codec_threads.h"
#include "workflow/format_profile.h"
#include "workflow/job_options_picture_fit.h"
#include "workflow/job_options_user_values.h"

namespace korvex::workflow {

namespace {

constexpr const char* kAsSource = "as source";
constexpr const char* kUnchangedVolume = "256";
constexpr const char* kBadSizeQuestion = "Error output Video Size.Use the default size 320x240?";
// Sizes an H.263 encoder takes as they are; others are snapped to 352x288 or 704x576.
constexpr std::string_view kH263Sizes = "704x576,352x288,176x144,160x120,128x96";

constexpr int32_t kTargetVcd = 1, kTargetSvcd = 2, kTargetDvd = 3;
constexpr int32_t kNormPal = 1, kNormNtsc = 2;

struct DiscTarget {
  const char* format;
  int32_t target;
  int32_t norm;
  const char* wide_size;  // the user's frame size that makes a DVD 16:9; nullptr: always 4:3
};

constexpr DiscTarget kDiscTargets[] = {
    {"ntsc-dvd", kTargetDvd, kNormNtsc, "720x480"}, {"pal-dvd", kTargetDvd, kNormPal, "720x576"},
    {"ntsc-vcd", kTargetVcd, kNormNtsc, nullptr},   {"pal-vcd", kTargetVcd, kNormPal, nullptr},
    {"ntsc-svcd", kTargetSvcd, kNormNtsc, nullptr}, {"pal-svcd", kTargetSvcd, kNormPal, nullptr},
};

// Containers named by "Format" that the engine is told explicitly; for the others it goes by
// the output file's extension.
constexpr std::string_view kAudioOnlyContainers[] = {
    "amr", "ac3", "asf", "aiff", "au", "voc", "flac", "flv", "avi", "matroska", "mmf",
};
constexpr std::string_view kVideoContainers[] = {
    "ipod", "3gp", "3g2", "avi", "psp", "mov", "vcd", "flv", "mpegts", "vob", "asf", "dv",
};
// Encoders the engine is given by the stored name; others leave the container's default.
constexpr std::string_view kNamedVideoEncoders[] = {
    "mpeg4",     "libxvid", "mpeg1video", "mpeg2video", "msmpeg4",   "msmpeg4v1",
    "msmpeg4v2", "huffyuv", "dvvideo",    "rawvideo",   "h263p",     "h263",
    "rv10",      "rv20",    "ljpeg",      "mjpeg",      "svq1",      "zlib",
    "wmv1",      "wmv2",    "libx265",    "libvpx-vp9", "libsvtav1", "gif",
};

template <size_t N>
bool IsOneOf(std::string_view text, const std::string_view (&names)[N]) {
  for (std::string_view name : names) {
    if (text == name) return true;
  }
  return false;
}

std::string X264Preset(const std::string& format) {
  const std::string lowered = platform::ToLowerAscii(format);
  if (lowered == "psp" || lowered == "ipod" || lowered == "ps3") return "libx264-" + lowered;
  return "libx264-mp4";
}

struct Size {
  int width = 0;
  int height = 0;
};

Size SnapToH263(Size size) {
  if (size.width > 352) return {704, 576};
  if (size.width > 176) return {352, 288};
  return size;
}

class Builder {
 public:
  Builder(const TlvFilesRecord& job, const FormatProfile& profile, const UserFormatValues& user,
          engine::TCustomMediaProbe& probe, platform::Dialogs& dialogs,
          engine::TOutputOptions& output, engine::TInputOptions& input)
      : job_(job),
        profile_(profile),
        user_(user),
        format_(profile.Format()),
        probe_(probe),
        dialogs_(dialogs),
        output_(output),
        input_(input) {}

  void Run() {
    ApplyDiscTarget();
    if (platform::Trim(user_.Value("paraVideoEncoder", "")).empty()) {
      BuildAudioOnly();
    } else {
      BuildVideo();
    }
    ApplyVideoOptions();
    ApplyThreads();
  }

 private:
  // The aspect ratio set here is replaced by every zoom mode of a video conversion.
  void ApplyDiscTarget() {
    for (const DiscTarget& disc : kDiscTargets) {
      if (!platform::EqualsIgnoreCase(format_, disc.format)) continue;
      output_.Target = disc.target;
      output_.TargetNorm = disc.norm;
      const bool wide = disc.wide_size && user_.Value("paraVideoSize", "null") == disc.wide_size;
      output_.AspectRatio = wide ? "16:9" : "4:3";
      return;
    }
  }

  void BuildAudioOnly() {
    output_.AudioCodec = user_.Value("paraAudioEncoder", "libfaac");
    const std::string container = platform::ToLowerAscii(format_);
    if (IsOneOf(container, kAudioOnlyContainers)) output_.ForceFormat = container;
    const std::optional<int> channels = UserInteger("paraChannel", "2");
    if (channels && *channels > 0) output_.AudioChannels = *channels;
    ApplyAudioSampleRate(user_, profile_, probe_, output_);
    ApplyAudioBitRate(user_, profile_, probe_, output_);
    ApplyVolume();
    input_.ExtOptions = "vn=1";
    output_.DisableVideo = true;
    output_.DisableSubtitle = true;
    LeavePictureEditsOut();
  }

  void BuildVideo() {
    ApplyVideoEncoder(user_.Value("paraVideoEncoder", ""));
    switch (SourcePictures()) {
      case Pictures::kNone:
        output_.DisableVideo = true;
        break;
      case Pictures::kUndecodable:
        // The video stays asked for: the engine refuses the source and says why, rather than
        // passing a file without its pictures off as converted.
        break;
      case Pictures::kDecodable:
        BuildPicture();
        break;
    }
    if (output_.DisableVideo) LeavePictureEditsOut();
    BuildVideoSound();
  }

  enum class Pictures { kNone, kUndecodable, kDecodable };

  // A first video stream of unknown size or pixel format (it holds no frame, or the file is
  // cut before its frames) gives no picture to fit: the job converts the rest, as it does for
  // a source without video. One whose codec no decoder knows has pictures that cannot be had.
  Pictures SourcePictures() {
    if (probe_.VideoStreamCount() < 1) return Pictures::kNone;
    engine::TVideoStreamInfo source;
    probe_.GetVideoStreamInfo(probe_.FirstVideoStream(), source);
    if (!source.Decodable) return Pictures::kUndecodable;
    const bool known = source.Width > 0 && source.Height > 0 && source.PixelFormat >= 0;
    return known ? Pictures::kDecodable : Pictures::kNone;
  }

  // A job without pictures takes no picture edit: the crop margins the caller set would be
  // measured against a picture that is not there.
  void LeavePictureEditsOut() {
    output_.CropTop = output_.CropBottom = output_.CropLeft = output_.CropRight = -1;
  }

  void ApplyVideoEncoder(const std::string& encoder) {
    if (IsOneOf(encoder, kNamedVideoEncoders)) {
      output_.VideoCodec = encoder;
      // The norm stays as the disc target left it.
      if (encoder == "mpeg2video") output_.Target = kTargetDvd;
    } else if (encoder == "libx264") {
      output_.VideoCodec = encoder;
      output_.VideoPreset = X264Preset(format_);
    }
  }

  void BuildPicture() {
    ApplyVideoBitRate(user_, profile_, probe_, output_);
    const std::string frame_rate = user_.Value("paraFrameRate", "29.97");
    if (frame_rate != kAsSource) {
      const std::optional<double> rate = platform::ParseDouble(frame_rate);
      if (rate && *rate > 0) output_.FrameRate = frame_rate;
    }
    if (IsOneOf(platform::ToLowerAscii(format_), kVideoContainers)) output_.ForceFormat = format_;

    engine::TVideoStreamInfo source;
    probe_.GetVideoStreamInfo(probe_.FirstVideoStream(), source);
    for (int32_t* crop :
         {&output_.CropTop, &output_.CropBottom, &output_.CropLeft, &output_.CropRight}) {
      if (*crop == -1) *crop = 0;
    }
    PixelShapes pixels;
    const FrameSizes sizes = OutputFrame(source, pixels);
    AddPictureFilter(FitPicture(job_, sizes, output_, pixels));
    // The format's own filter comes last: it works on the pictures as they are written.
    AddPictureFilter(std::string(platform::Trim(profile_.Value("PictureFilter", ""))));
  }

  void AddPictureFilter(const std::string& filter) {
    if (output_.VideoFilters.empty()) {
      output_.VideoFilters = filter;
    } else if (!filter.empty()) {
      output_.VideoFilters += "," + filter;
    }
  }

  // The options a format always writes its pictures with ("VideoOptions": name=value pairs
  // separated by blanks) go to the engine as option lines; a job without pictures leaves them
  // out, since no video encoder would take them.
  void ApplyVideoOptions() {
    const std::string text = profile_.Value("VideoOptions", "");
    std::string_view rest = text;
    while (!rest.empty()) {
      const size_t blank = rest.find(' ');
      const std::string_view pair = rest.substr(0, blank);
      rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
      if (pair.empty()) continue;
      if (pair.find('=') == std::string_view::npos || pair.front() == '=') {
        throw BadStoredValue(InFormatProfile(profile_.Section()), "VideoOptions", text,
                             "name=value pairs separated by blanks");
      }
      if (output_.DisableVideo) continue;
      if (!output_.ExtOptions.empty()) output_.ExtOptions += "\n";
      output_.ExtOptions += std::string(pair);
    }
  }

  // The output frame and the shape of its pixels, from which the fit keeps the source's shown
  // shape (its stored size times its pixel shape):
  // - DV writes 4:3 or 16:9 frames with its own pixels, and MPEG-2 (DVD, SVCD) a 4:3 or 16:9
  //   aspect at any size: the one nearer the (cropped) source's shown shape; VCD only 4:3;
  // - at the size "as source" the other formats keep the source's pixels, and write their
  //   shape (the output is as sharp as the source, and shows as it does); a format that cannot
  //   write a pixel shape gets square pixels at the width the source shows at;
  // - a size the user chose is a frame of square pixels: 640x480 shows as 4:3.
  FrameSizes OutputFrame(const engine::TVideoStreamInfo& source, PixelShapes& pixels) {
    FrameSizes sizes;
    sizes.source_width = source.Width;
    sizes.source_height = source.Height;
    if (source.SampleAspectNum > 0 && source.SampleAspectDen > 0) {
      pixels.source = {source.SampleAspectNum, source.SampleAspectDen};
    }
    bool as_source = false;
    const Size frame = FrameSize(source.Width, source.Height, as_source);
    sizes.width = frame.width;
    sizes.height = frame.height;
    if (sizes.width <= 0 || sizes.height <= 0) return sizes;  // refused by the fit
    const int64_t shown_width = int64_t{source.Width} - output_.CropLeft - output_.CropRight;
    const int64_t shown_height = int64_t{source.Height} - output_.CropTop - output_.CropBottom;
    const bool wide = shown_height > 0 && engine::NearerWideThanNarrow(
                                              static_cast<double>(shown_width) * pixels.source.num /
                                              pixels.source.den / shown_height);
    const std::string codec = platform::ToLowerAscii(output_.VideoCodec);
    if (codec == "dvvideo") {
      const AVRational dv = engine::DvPixelShape(sizes.width, sizes.height, wide);
      if (dv.num > 0) {
        pixels.frame = {dv.num, dv.den};
        return sizes;
      }
    }
    if (codec == "mpeg2video" || codec == "dvvideo" || output_.Target == kTargetDvd ||
        output_.Target == kTargetSvcd || output_.Target == kTargetVcd) {
      const bool shown_wide = wide && output_.Target != kTargetVcd;
      pixels.frame = PixelsShowing(shown_wide ? 16 : 4, shown_wide ? 9 : 3, sizes);
      return sizes;
    }
    if (job_.ZoomMode == kZoomCenter || as_source) {
      // The centre fit does not scale, so its pixels keep their shape too.
      const bool square = pixels.source.num == pixels.source.den;
      if (square || WritesPixelShape() || job_.ZoomMode == kZoomCenter) {
        pixels.frame = pixels.source;
      } else {
        const double shown =
            static_cast<double>(source.Width) * pixels.source.num / pixels.source.den;
        sizes.width = std::max(2, static_cast<int>(std::lround(shown / 2)) * 2);
      }
    }
    return sizes;
  }

  // The pixel shape that shows the output frame as `aspect_num`:`aspect_den`.
  static PixelShape PixelsShowing(int aspect_num, int aspect_den, const FrameSizes& sizes) {
    AVRational shape{0, 1};
    av_reduce(&shape.num, &shape.den, int64_t{aspect_num} * sizes.height,
              int64_t{aspect_den} * sizes.width, INT_MAX);
    return {shape.num, shape.den};
  }

  // Whether the output records the shape of its pixels exactly enough that players show the
  // frame as wide as the source: MP4, MOV, AVI and ASF do; MPEG-1 knows only a table of
  // shapes, some 3 % away from DV's and others', and Flash Video none, so they get square
  // pixels.
  bool WritesPixelShape() const {
    return platform::ToLowerAscii(output_.VideoCodec) != "mpeg1video" &&
           !platform::EqualsIgnoreCase(format_, "flv");
  }

  // The user's "paraVideoSize": "WxH", where a part that is not a number keeps the source's;
  // "as source"; or anything else, for which the user is asked whether to use 320x240.
  // `as_source` tells when the source's size was taken whole.
  Size FrameSize(int source_width, int source_height, bool& as_source) {
    const std::string text = user_.Value("paraVideoSize", "null");
    as_source = text == kAsSource;
    if (as_source) return {source_width, source_height};
    const size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size()) {
      const platform::DialogResult answer =
          dialogs_.MessageBox("Warning", kBadSizeQuestion, platform::DialogIcon::Warning,
                              platform::DialogButtons::YesNo);
      if (answer == platform::DialogResult::Yes) return {320, 240};
      as_source = true;
      return {source_width, source_height};
    }
    const std::string_view view = text;
    Size size{platform::ParseInt(view.substr(0, x)).value_or(source_width),
              platform::ParseInt(view.substr(x + 1)).value_or(source_height)};
    if (platform::ToLowerAscii(output_.VideoCodec) == "h263" &&
        kH263Sizes.find(text) == std::string_view::npos) {
      size = SnapToH263(size);
    }
    return size;
  }

  void BuildVideoSound() {
    std::string encoder = user_.Value("paraAudioEncoder", "");
    if (encoder == "libamr_nb") encoder = "libopencore_amrnb";
    if (platform::Trim(encoder).empty()) output_.DisableAudio = true;
    output_.AudioCodec = std::move(encoder);
    // Counts not above 0 are passed on; the engine ignores them.
    if (const std::optional<int> channels = UserInteger("paraChannel", "2")) {
      output_.AudioChannels = *channels;
    }
    ApplyVolume();
    ApplyAudioSampleRate(user_, profile_, probe_, output_);
    ApplyAudioBitRate(user_, profile_, probe_, output_);
  }

  // A format may fix the threads of its decoders and encoders ("threads", a count or "auto"),
  // and the user's section may set them for it; the engine checks the value.
  void ApplyThreads() {
    const std::string threads(
        platform::Trim(user_.Value("threads", profile_.Value("threads", ""))));
    if (threads.empty()) return;
    AddThreadsLine(input_.ExtOptions, threads);
    AddThreadsLine(output_.ExtOptions, threads);
  }

  // A missing volume leaves the sound as it is; 256 stands for unchanged.
  void ApplyVolume() {
    const std::string volume = user_.Value("paraVolume", kUnchangedVolume);
    if (volume == kUnchangedVolume) return;
    const std::optional<int> value = platform::ParseInt(volume);
    if (!value) {
      throw BadStoredValue(InUserSettings(user_.Section()), "paraVolume", volume, "a whole number");
    }
    output_.AudioVolume = *value;
  }

  // The user's whole number; nullopt for "as source" or any other text.
  std::optional<int> UserInteger(const char* key, const char* default_value) const {
    const std::string value = user_.Value(key, default_value);
    if (value == kAsSource) return std::nullopt;
    return platform::ParseInt(value);
  }

  const TlvFilesRecord& job_;
  const FormatProfile& profile_;
  const UserFormatValues& user_;
  const std::string format_;  // the profile's "Format", "null" when absent
  engine::TCustomMediaProbe& probe_;
  platform::Dialogs& dialogs_;
  engine::TOutputOptions& output_;
  engine::TInputOptions& input_;
};

}  // namespace

void BuildJobOptions(const TlvFilesRecord& job, int format_code, engine::TOutputOptions& output,
                     engine::TCustomMediaProbe& probe, engine::TInputOptions& input,
                     platform::Dialogs& dialogs, const platform::IniFile& app_ini,
                     const platform::IniFile& format_ini) {
  const FormatProfile profile(format_ini, format_code);
  const UserFormatValues user(app_ini, profile);
  Builder(job, profile, user, probe, dialogs, output, input).Run();
}

}  // namespace korvex::workflow
