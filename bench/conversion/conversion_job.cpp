#include "conversion_job.h"

namespace korvex::bench {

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

  ConversionJob ipod;
  ipod.name = "H.264 MP4 iPod 1280x720";
  ipod.file_suffix = ".mp4";
  ipod.output_options =
      "f=mp4<CRLF>vcodec=libx264<CRLF>vpre=ipod640<CRLF>acodec=aac<CRLF>ab=128000";
  ipod.direct.muxer = "mp4";
  ipod.direct.video_encoder = "libx264";
  // The lines of the built-in preset "libx264-ipod640".
  ipod.direct.video_options = {{"coder", "0"},
                               {"bf", "0"},
                               {"weightb", "0"},
                               {"8x8dct", "0"},
                               {"wpredp", "0"},
                               {"level", "30"},
                               {"maxrate", "10000000"},
                               {"bufsize", "10000000"},
                               // the transcoder starts the rate buffer three quarters full
                               {"rc_init_occupancy", "7500000"}};
  ipod.direct.audio_encoder = "aac";
  ipod.direct.audio_bit_rate = 128000;

  return {letterbox, ipod};
}

}  // namespace korvex::bench
