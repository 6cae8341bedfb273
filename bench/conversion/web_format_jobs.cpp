/*
 * Builds the benchmark's web-format conversions, each in two matching forms: option text for the
 * transcoder and direct settings for the plain library loop. Three encoder setups go through
 * JobOf, which writes the same muxer, encoders, bit rates, encoder options and sample rate into
 * both forms. The GIF job is built by hand because it has no audio and runs a palette filter
 * chain.
 */
#include "web_format_jobs.h"

namespace korvex::bench {

namespace {

// The video options that the format profiles give, as option text and as encoder options.
struct EncoderSetup {
  const char* name;
  const char* muxer;
  const char* suffix;
  const char* encoder;
  int64_t bit_rate;
  CodecOptions options;     // private options of the encoder, as the profile names them
  const char* option_text;  // the profile's other options, for the transcoder only
  const char* audio_encoder;
  int sample_rate;
};

ConversionJob JobOf(const EncoderSetup& setup) {
  ConversionJob job;
  job.name = setup.name;
  job.file_suffix = setup.suffix;
  // Entries are joined by the literal "<CRLF>" marker, so the H.265 setup begins
  // "f=mp4<CRLF>vcodec=libx265<CRLF>b=1500000<CRLF>pix_fmt=yuv420p<CRLF>preset=fast".
  job.output_options = std::string("f=") + setup.muxer + "<CRLF>vcodec=" + setup.encoder +
                       "<CRLF>b=" + std::to_string(setup.bit_rate) + "<CRLF>pix_fmt=yuv420p";
  for (const auto& [key, value] : setup.options) job.output_options += "<CRLF>" + key + "=" + value;
  // An empty option_text adds no empty entry. The H.265 setup's "vtag=hvc1" reaches only the
  // transcoder, not the direct settings.
  if (*setup.option_text) job.output_options += std::string("<CRLF>") + setup.option_text;
  job.output_options += std::string("<CRLF>acodec=") + setup.audio_encoder +
                        "<CRLF>ab=128000<CRLF>ar=" + std::to_string(setup.sample_rate) +
                        "<CRLF>threads=auto";
  job.direct.muxer = setup.muxer;
  job.direct.video_encoder = setup.encoder;
  job.direct.video_bit_rate = setup.bit_rate;
  job.direct.video_options = setup.options;
  job.direct.audio_encoder = setup.audio_encoder;
  // The audio bit rate is fixed here to match "ab=128000" in the option text.
  job.direct.audio_bit_rate = 128000;
  job.direct.sample_rate = setup.sample_rate;
  // Zero matches "threads=auto", leaving the thread count to the libraries.
  job.direct.thread_count = 0;
  return job;
}

}  // namespace

std::vector<ConversionJob> WebFormatJobs() {
  const EncoderSetup setups[] = {
      {"H.265 MP4 x265 fast 1280x720",
       "mp4",
       ".mp4",
       "libx265",
       1500000,
       {{"preset", "fast"}, {"x265-params", "log-level=error"}},
       "vtag=hvc1",
       "aac",
       44100},
      {"VP9 WebM row-mt cpu-used 4 1280x720",
       "webm",
       ".webm",
       "libvpx-vp9",
       1500000,
       {{"row-mt", "1"}, {"deadline", "good"}, {"cpu-used", "4"}},
       "",
       "libopus",
       48000},
      {kAv1JobName,
       "webm",
       ".webm",
       "libsvtav1",
       1200000,
       {{"preset", "10"}},
       "",
       "libopus",
       48000},
  };
  std::vector<ConversionJob> jobs;
  for (const EncoderSetup& setup : setups) jobs.push_back(JobOf(setup));

  // The GIF's palette comes from all its pictures: the chain holds them until the end.
  constexpr const char* kPalette =
      "split[all][each];[all]palettegen=stats_mode=full[palette];"
      "[each][palette]paletteuse=dither=sierra2_4a";
  ConversionJob gif;
  gif.name = "Animated GIF 480x270 palette";
  gif.file_suffix = ".gif";
  gif.output_options =
      std::string("f=gif<CRLF>vcodec=gif<CRLF>s=480x270<CRLF>pix_fmt=pal8<CRLF>vf=") + kPalette +
      "<CRLF>an=1<CRLF>threads=auto";
  gif.direct.muxer = "gif";
  gif.direct.video_encoder = "gif";
  gif.direct.picture_width = 480;
  gif.direct.picture_height = 270;
  // The same filter string feeds both forms, and pal8 matches the text's "pix_fmt=pal8".
  gif.direct.picture_filter = kPalette;
  gif.direct.encoder_pixel_format = "pal8";
  // No audio encoder is set here, just as "an=1" drops audio from the option text.
  gif.direct.thread_count = 0;
  jobs.push_back(gif);
  return jobs;
}

}  // namespace korvex::bench
