// A conversion the benchmark times: once as option text for the transcoder, and once as the
// plain encoder and muxer settings that the direct conversion loop applies for the same result.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/sample_media.h"

namespace korvex::bench {

using CodecOptions = std::vector<std::pair<std::string, std::string>>;

// What the direct loop makes: the picture is scaled into `picture_*` and placed at
// `picture_top` in a black frame of `frame_*` (0 = the source's size); every decoder and
// encoder runs with `thread_count` threads (0: as many as the libraries choose).
struct DirectSettings {
  std::string muxer;
  std::string video_encoder;
  int frame_width = 0, frame_height = 0;
  int picture_width = 0, picture_height = 0;
  int picture_top = 0;
  int sar_num = 0, sar_den = 1;  // 0: not set
  int64_t video_bit_rate = 0;    // 0: the encoder's default
  CodecOptions video_options;    // given to avcodec_open2; each must be taken
  // A filter chain between the scaled picture and the encoder, which then takes pictures in
  // `encoder_pixel_format`; empty: the scaled 4:2:0 picture is encoded as it is.
  std::string picture_filter;
  std::string encoder_pixel_format;
  std::string audio_encoder;  // empty: no sound is written
  int64_t audio_bit_rate = 0;
  int sample_rate = 44100;
  int channels = 2;
  int thread_count = 1;
};

struct ConversionJob {
  std::string name;
  fixtures::Sample source = fixtures::Sample::kAvi720p;
  std::string file_suffix;  // ".avi"
  std::string output_options;
  DirectSettings direct;
};

// The letterboxed MPEG-4 AVI and the H.264 MP4 for the iPod, both from the 1280x720 sample,
// with one thread per codec.
std::vector<ConversionJob> BenchmarkJobs();

// The 1080p H.264 sample to H.264 720p at 2500 kb/s with AAC, with one thread per codec.
ConversionJob HdJob();

// The same job with "threads=auto": both sides let the libraries choose the codec threads.
ConversionJob WithAutoThreads(ConversionJob job);

}  // namespace korvex::bench
