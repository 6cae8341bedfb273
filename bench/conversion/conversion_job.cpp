/*
 * Builds the jobs that the conversion benchmark times, each stated twice: once as the transcoder's
 * option text, with its lines joined by "<CRLF>", and once as DirectSettings for the direct loop.
 * The two forms are kept in agreement by hand, so that both sides make the same output.
 * BenchmarkJobs and HdJob give the jobs with one thread per codec, and WithAutoThreads turns any
 * of them into its "threads=auto" twin.
 */
#include "conversion_job.h"

namespace korvex::bench {

// Both jobs keep the default source, the 720p AVI sample, and the default thread_count of 1, so
// each of them runs with one thread per codec.
std::vector<ConversionJob> BenchmarkJobs() {
  ConversionJob letterbox;
  letterbox.name = "MPEG-4 AVI 640x480 letterbox";
  letterbox.file_suffix = ".avi";
  // As the application asks for a 16:9 picture in a 4:3 frame: the scaler makes 640x360 and
  // the pad filter adds 60-row bars above and below.
  letterbox.output_options =
      "f=avi<CRLF>vcodec=mpeg4<CRLF>s=640x360<CRLF>aspect=640:360<CRLF>"
      "vf=pad=640:480:0:60<CRLF>b=1000000<CRLF>acodec=libmp3lame<CRLF>ab=128000";
  letterbox.direct.muxer = "avi";
  letterbox.direct.video_encoder = "mpeg4";
  // The frame and the picture agree with the pad filter: the bars are 60 rows, then the picture is
  // 360 rows, then 60 more rows, which makes the frame's 480.
  letterbox.direct.frame_width = 640;
  letterbox.direct.frame_height = 480;
  letterbox.direct.picture_width = 640;
  letterbox.direct.picture_height = 360;
  letterbox.direct.picture_top = 60;
  letterbox.direct.sar_num = 1;  // 640:360 on a 640x360 picture: square pixels
  letterbox.direct.sar_den = 1;
  letterbox.direct.video_bit_rate = 1000000;
  letterbox.direct.audio_encoder = "libmp3lame";
  letterbox.direct.audio_bit_rate = 128000;

  // No picture size is set, so the direct loop keeps the source's 1280x720. The sound uses
  // DirectSettings' own 44100 Hz and two channels.
  ConversionJob ipod;
  ipod.name = "H.264 MP4 libx264-ipod 1280x720";
  ipod.file_suffix = ".mp4";
  // The transcoder names the preset through vpre. The direct side spells out its lines in
  // video_options below, and OpenEncoder throws on any line the encoder does not take.
  ipod.output_options =
      "f=mp4<CRLF>vcodec=libx264<CRLF>vpre=libx264-ipod<CRLF>acodec=aac<CRLF>ab=128000";
  ipod.direct.muxer = "mp4";
  ipod.direct.video_encoder = "libx264";
  // The lines of the built-in preset "libx264-ipod", in its order.
  ipod.direct.video_options = {{"coder", "0"},
                               {"flags", "+loop"},
                               {"level", "30"},
                               {"cmp", "+chroma"},
                               {"partitions", "i4x4,i8x8,p8x8"},
                               {"me_method", "umh"},
                               {"subq", "7"},
                               {"me_range", "16"},
                               {"g", "250"},
                               {"keyint_min", "25"},
                               {"sc_threshold", "40"},
                               {"i_qfactor", "0.71"},
                               {"b_strategy", "1"},
                               {"qcomp", "0.6"},
                               {"qmin", "10"},
                               {"qmax", "51"},
                               {"qdiff", "4"},
                               {"refs", "1"},
                               {"direct-pred", "spatial"},
                               {"trellis", "2"},
                               {"b", "1000000"},
                               {"maxrate", "1250000"},
                               {"bufsize", "4000000"},
                               {"bt", "256000"},
                               // the transcoder starts the rate buffer three quarters full
                               {"rc_init_occupancy", "3000000"}};
  ipod.direct.audio_encoder = "aac";
  ipod.direct.audio_bit_rate = 128000;

  return {letterbox, ipod};
}

ConversionJob HdJob() {
  ConversionJob hd;
  hd.name = "1080p H.264 to H.264 720p";
  hd.source = fixtures::Sample::kMp4Hd1080p;
  hd.file_suffix = ".mp4";
  hd.output_options =
      "f=mp4<CRLF>vcodec=libx264<CRLF>s=1280x720<CRLF>b=2500000<CRLF>acodec=aac<CRLF>ab=128000";
  hd.direct.muxer = "mp4";
  hd.direct.video_encoder = "libx264";
  hd.direct.picture_width = 1280;
  hd.direct.picture_height = 720;
  hd.direct.video_bit_rate = 2500000;
  hd.direct.audio_encoder = "aac";
  hd.direct.audio_bit_rate = 128000;
  hd.direct.sample_rate = 48000;  // the transcoder keeps the source's rate
  return hd;
}

// The job is taken by value, so the caller's job is left unchanged. The option is appended with
// the same "<CRLF>" separator. A thread_count of 0 lets libavcodec choose the threads, as
// "threads=auto" does on the transcoder side.
ConversionJob WithAutoThreads(ConversionJob job) {
  job.name += ", threads auto";
  job.output_options += "<CRLF>threads=auto";
  job.direct.thread_count = 0;
  return job;
}

}  // namespace korvex::bench
