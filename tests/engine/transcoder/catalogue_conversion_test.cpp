// Every container and encoder that the delivered format profiles (korvexavimovformat.ini:
// formatInfo0, 1, 100-109 and 200-206) can hand to the engine, converted from a sample and
// read back: the muxer, the codecs, the picture and sound figures and the length are what was
// asked for, and the file decodes to its end. The encoder names are the ones the workflow
// passes on ("libfaac", "vorbis", "libxvid"); the transcoder finds the encoder that does their
// job today. The rows zip each format's video and audio encoder lists, so every entry of both
// is converted at least once; the formats that the engine is not told by name go by the
// output file's extension, as the workflow leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "media_checks.h"
#include "support/temp_environment.h"

namespace korvex::engine::checks {
namespace {

using fixtures::Facts;
using fixtures::Sample;
using fixtures::SampleFacts;
using fixtures::SamplePath;

constexpr const char* kMovDemuxer = "mov,mp4,m4a,3gp,3g2,mj2";
// What the workflow gives an audio format: no video or subtitle stream, and the input's video
// left undecoded.
constexpr const char* kAudioOnlyInput = "vn=1";

struct CatalogueRow {
  const char* name;  // format code, muxer, the encoders asked for
  Sample source;
  const char* extension;  // the format's FileExt
  const char* input_text = "";
  const char* output_text = "";
  // What the output holds; 0 means "as the source".
  const char* container = "";
  const char* video_codec = "";  // "" for an audio format
  const char* audio_codec = "";
  int width = 0, height = 0;
  AVRational frame_rate{0, 1};
  int sample_rate = 0;
  int64_t duration_us = 0;  // a recording time that the row sets
};

void PrintTo(const CatalogueRow& row, std::ostream* out) { *out << row.name; }

const CatalogueRow kRows[] = {
    // MOV: MPEG-4, H264, MJPEG x AAC, MP3, PCM-16bit.
    {.name = "fmt0_mov_mpeg4_libfaac",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "mov",
     .output_text = "f=mov<CRLF>vcodec=mpeg4<CRLF>acodec=libfaac",
     .container = kMovDemuxer,
     .video_codec = "mpeg4",
     .audio_codec = "aac"},
    {.name = "fmt0_mov_libx264_libmp3lame",
     .source = Sample::kMp4H264Aac,
     .extension = "mov",
     .output_text = "f=mov<CRLF>vcodec=libx264<CRLF>vpre=libx264-mp4<CRLF>acodec=libmp3lame",
     .container = kMovDemuxer,
     .video_codec = "h264",
     .audio_codec = "mp3"},
    {.name = "fmt0_mov_mjpeg_pcm_s16be",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "mov",
     .output_text = "f=mov<CRLF>vcodec=mjpeg<CRLF>acodec=pcm_s16be",
     .container = kMovDemuxer,
     .video_codec = "mjpeg",
     .audio_codec = "pcm_s16be"},
    // iPod: MPEG-4, H264 x AAC.
    {.name = "fmt1_ipod_mpeg4_libfaac",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "mp4",
     .output_text = "f=ipod<CRLF>vcodec=mpeg4<CRLF>acodec=libfaac<CRLF>ab=128000",
     .container = kMovDemuxer,
     .video_codec = "mpeg4",
     .audio_codec = "aac"},
    {.name = "fmt1_ipod_libx264_libfaac",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "mp4",
     .output_text = "f=ipod<CRLF>vcodec=libx264<CRLF>vpre=libx264-ipod<CRLF>acodec=libfaac",
     .container = kMovDemuxer,
     .video_codec = "h264",
     .audio_codec = "aac"},
    // MPEG-1: MPEG1VIDEO x MP2, MP3; a program stream chosen by the .mpg extension.
    {.name = "fmt100_mpeg_mpeg1video_mp2",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "mpg",
     .output_text = "vcodec=mpeg1video<CRLF>acodec=mp2",
     .container = "mpeg",
     .video_codec = "mpeg1video",
     .audio_codec = "mp2"},
    {.name = "fmt100_mpeg_mpeg1video_libmp3lame",
     .source = Sample::kMp4H264Aac,
     .extension = "mpg",
     .output_text = "vcodec=mpeg1video<CRLF>acodec=libmp3lame",
     .container = "mpeg",
     .video_codec = "mpeg1video",
     .audio_codec = "mp3"},
    // MPEG-2: MPEG2VIDEO x MP2, AC-3, written for a PAL DVD: 720x576, 25 fps, 48000 Hz.
    {.name = "fmt101_dvd_mpeg2video_mp2",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "mpg",
     .output_text = "f=dvd<CRLF>vcodec=mpeg2video<CRLF>acodec=mp2<CRLF>s=720x576<CRLF>r=25<CRLF>"
                    "ar=48000",
     .container = "mpeg",
     .video_codec = "mpeg2video",
     .audio_codec = "mp2",
     .width = 720,
     .height = 576,
     .sample_rate = 48000},
    {.name = "fmt101_dvd_mpeg2video_ac3",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "mpg",
     .output_text = "f=dvd<CRLF>vcodec=mpeg2video<CRLF>acodec=ac3<CRLF>s=720x576<CRLF>r=25<CRLF>"
                    "ar=48000",
     .container = "mpeg",
     .video_codec = "mpeg2video",
     .audio_codec = "ac3",
     .width = 720,
     .height = 576,
     .sample_rate = 48000},
    // MPEG-4: MPEG-4, XVID x AAC, MP3; the muxer chosen by the .mp4 extension.
    {.name = "fmt102_mp4_mpeg4_libfaac",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "mp4",
     .output_text = "vcodec=mpeg4<CRLF>acodec=libfaac",
     .container = kMovDemuxer,
     .video_codec = "mpeg4",
     .audio_codec = "aac"},
    {.name = "fmt102_mp4_libxvid_libmp3lame",
     .source = Sample::kMp4H264Aac,
     .extension = "mp4",
     .output_text = "vcodec=libxvid<CRLF>acodec=libmp3lame",
     .container = kMovDemuxer,
     .video_codec = "mpeg4",
     .audio_codec = "mp3"},
    // H.264 MP4: H264 x AAC, MP3.
    {.name = "fmt103_mp4_libx264_libfaac",
     .source = Sample::kMp4H264Aac,
     .extension = "mp4",
     .output_text = "vcodec=libx264<CRLF>vpre=libx264-mp4<CRLF>acodec=libfaac",
     .container = kMovDemuxer,
     .video_codec = "h264",
     .audio_codec = "aac"},
    {.name = "fmt103_mp4_libx264_libmp3lame",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "mp4",
     .output_text = "vcodec=libx264<CRLF>vpre=libx264-mp4<CRLF>acodec=libmp3lame",
     .container = kMovDemuxer,
     .video_codec = "h264",
     .audio_codec = "mp3"},
    // AVI: MPEG-4, XVID, MSMPEG4V2, MJPEG x MP3, AC-3, MP2, PCM_S16.
    {.name = "fmt104_avi_mpeg4_libmp3lame",
     .source = Sample::kMp4H264Aac,
     .extension = "avi",
     .output_text = "f=avi<CRLF>vcodec=mpeg4<CRLF>acodec=libmp3lame<CRLF>ab=128000",
     .container = "avi",
     .video_codec = "mpeg4",
     .audio_codec = "mp3"},
    {.name = "fmt104_avi_libxvid_ac3",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "avi",
     .output_text = "f=avi<CRLF>vcodec=libxvid<CRLF>acodec=ac3",
     .container = "avi",
     .video_codec = "mpeg4",
     .audio_codec = "ac3"},
    {.name = "fmt104_avi_msmpeg4v2_mp2",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "avi",
     .output_text = "f=avi<CRLF>vcodec=msmpeg4v2<CRLF>acodec=mp2",
     .container = "avi",
     .video_codec = "msmpeg4v2",
     .audio_codec = "mp2"},
    {.name = "fmt104_avi_mjpeg_pcm_s16le",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "avi",
     .output_text = "f=avi<CRLF>vcodec=mjpeg<CRLF>acodec=pcm_s16le",
     .container = "avi",
     .video_codec = "mjpeg",
     .audio_codec = "pcm_s16le"},
    // WMV: WMV2, WMV1 x WMA2, WMA1.
    {.name = "fmt105_asf_wmv2_wmav2",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "wmv",
     .output_text = "f=asf<CRLF>vcodec=wmv2<CRLF>acodec=wmav2",
     .container = "asf",
     .video_codec = "wmv2",
     .audio_codec = "wmav2"},
    {.name = "fmt105_asf_wmv1_wmav1",
     .source = Sample::kMp4H264Aac,
     .extension = "wmv",
     .output_text = "f=asf<CRLF>vcodec=wmv1<CRLF>acodec=wmav1",
     .container = "asf",
     .video_codec = "wmv1",
     .audio_codec = "wmav1"},
    // DivX AVI: MPEG-4 x MP3, AC-3; the first row stops after a recording time of 1 s.
    {.name = "fmt106_avi_mpeg4_libmp3lame_for_1s",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "avi",
     .output_text = "f=avi<CRLF>vcodec=mpeg4<CRLF>acodec=libmp3lame<CRLF>t=1",
     .container = "avi",
     .video_codec = "mpeg4",
     .audio_codec = "mp3",
     .duration_us = 1000000},
    {.name = "fmt106_avi_mpeg4_ac3",
     .source = Sample::kMp4H264Aac,
     .extension = "avi",
     .output_text = "f=avi<CRLF>vcodec=mpeg4<CRLF>acodec=ac3",
     .container = "avi",
     .video_codec = "mpeg4",
     .audio_codec = "ac3"},
    // Xvid AVI: XVID x MP3, AC-3.
    {.name = "fmt107_avi_libxvid_libmp3lame",
     .source = Sample::kMp4H264Aac,
     .extension = "avi",
     .output_text = "f=avi<CRLF>vcodec=libxvid<CRLF>acodec=libmp3lame",
     .container = "avi",
     .video_codec = "mpeg4",
     .audio_codec = "mp3"},
    {.name = "fmt107_avi_libxvid_ac3",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "avi",
     .output_text = "f=avi<CRLF>vcodec=libxvid<CRLF>acodec=ac3",
     .container = "avi",
     .video_codec = "mpeg4",
     .audio_codec = "ac3"},
    // DV NTSC and PAL: DVVIDEO x PCM_S16 at the sizes, rates and sampling DV allows; NTSC DV
    // is 4:1:1.
    {.name = "fmt108_dv_ntsc_dvvideo_pcm_s16le",
     .source = Sample::kMp4H264Aac,
     .extension = "dv",
     .output_text =
         "f=dv<CRLF>vcodec=dvvideo<CRLF>acodec=pcm_s16le<CRLF>s=720x480<CRLF>r=29.97<CRLF>"
         "pix_fmt=yuv411p<CRLF>ar=48000<CRLF>ac=2",
     .container = "dv",
     .video_codec = "dvvideo",
     .audio_codec = "pcm_s16le",
     .width = 720,
     .height = 480,
     .frame_rate = {30000, 1001},
     .sample_rate = 48000},
    {.name = "fmt109_dv_pal_dvvideo_pcm_s16le",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "dv",
     .output_text = "f=dv<CRLF>vcodec=dvvideo<CRLF>acodec=pcm_s16le<CRLF>s=720x576<CRLF>r=25<CRLF>"
                    "ar=48000<CRLF>ac=2",
     .container = "dv",
     .video_codec = "dvvideo",
     .audio_codec = "pcm_s16le",
     .width = 720,
     .height = 576,
     .sample_rate = 48000},
    // The audio formats, each from an audio file or from the sound of a video.
    {.name = "fmt200_mp3_libmp3lame",
     .source = Sample::kWavTone,
     .extension = "mp3",
     .input_text = kAudioOnlyInput,
     .output_text = "acodec=libmp3lame<CRLF>ab=128000<CRLF>vn=1<CRLF>sn=1",
     .container = "mp3",
     .audio_codec = "mp3"},
    {.name = "fmt201_adts_libfaac",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "aac",
     .input_text = kAudioOnlyInput,
     .output_text = "acodec=libfaac<CRLF>vn=1<CRLF>sn=1",
     .container = "aac",
     .audio_codec = "aac"},
    {.name = "fmt202_m4a_libfaac",
     .source = Sample::kTaggedMp3,
     .extension = "m4a",
     .input_text = kAudioOnlyInput,
     .output_text = "acodec=libfaac<CRLF>vn=1<CRLF>sn=1",
     .container = kMovDemuxer,
     .audio_codec = "aac"},
    {.name = "fmt203_asf_wmav2",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "wma",
     .input_text = kAudioOnlyInput,
     .output_text = "f=asf<CRLF>acodec=wmav2<CRLF>vn=1<CRLF>sn=1",
     .container = "asf",
     .audio_codec = "wmav2"},
    {.name = "fmt203_asf_wmav1",
     .source = Sample::kM4aAudioOnly,
     .extension = "wma",
     .input_text = kAudioOnlyInput,
     .output_text = "f=asf<CRLF>acodec=wmav1<CRLF>vn=1<CRLF>sn=1",
     .container = "asf",
     .audio_codec = "wmav1"},
    {.name = "fmt204_wav_pcm_s16le_for_1_5s",
     .source = Sample::kMp4H264Aac,
     .extension = "wav",
     .input_text = kAudioOnlyInput,
     .output_text = "acodec=pcm_s16le<CRLF>vn=1<CRLF>sn=1<CRLF>t=1.5",
     .container = "wav",
     .audio_codec = "pcm_s16le",
     .duration_us = 1500000},
    {.name = "fmt204_wav_pcm_alaw",
     .source = Sample::kWavTone,
     .extension = "wav",
     .input_text = kAudioOnlyInput,
     .output_text = "acodec=pcm_alaw<CRLF>vn=1<CRLF>sn=1",
     .container = "wav",
     .audio_codec = "pcm_alaw"},
    {.name = "fmt204_wav_pcm_mulaw",
     .source = Sample::kM4aAudioOnly,
     .extension = "wav",
     .input_text = kAudioOnlyInput,
     .output_text = "acodec=pcm_mulaw<CRLF>vn=1<CRLF>sn=1",
     .container = "wav",
     .audio_codec = "pcm_mulaw"},
    {.name = "fmt204_wav_adpcm_ms",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "wav",
     .input_text = kAudioOnlyInput,
     .output_text = "acodec=adpcm_ms<CRLF>vn=1<CRLF>sn=1",
     .container = "wav",
     .audio_codec = "adpcm_ms"},
    {.name = "fmt204_wav_adpcm_ima_wav",
     .source = Sample::kWavTone,
     .extension = "wav",
     .input_text = kAudioOnlyInput,
     .output_text = "acodec=adpcm_ima_wav<CRLF>vn=1<CRLF>sn=1",
     .container = "wav",
     .audio_codec = "adpcm_ima_wav"},
    {.name = "fmt205_ogg_vorbis",
     .source = Sample::kAviMpeg4Mp3,
     .extension = "ogg",
     .input_text = kAudioOnlyInput,
     .output_text = "acodec=vorbis<CRLF>vn=1<CRLF>sn=1",
     .container = "ogg",
     .audio_codec = "vorbis"},
    {.name = "fmt206_ac3_ac3",
     .source = Sample::kM4aAudioOnly,
     .extension = "ac3",
     .input_text = kAudioOnlyInput,
     .output_text = "f=ac3<CRLF>acodec=ac3<CRLF>vn=1<CRLF>sn=1",
     .container = "ac3",
     .audio_codec = "ac3"},
};

// Each source decoded once for all the rows that convert it.
const DecodeReport& SourceDecoded(Sample sample) {
  static std::map<Sample, DecodeReport> decoded;
  auto found = decoded.find(sample);
  if (found == decoded.end()) found = decoded.emplace(sample, DecodeAll(SamplePath(sample))).first;
  return found->second;
}

class CatalogueConversionTest : public korvex::testing::TempEnvironment,
                                public ::testing::WithParamInterface<CatalogueRow> {};

TEST_P(CatalogueConversionTest, WritesWhatWasAskedForAndDecodesBackWhole) {
  const CatalogueRow& row = GetParam();
  const SampleFacts& source = Facts(row.source);
  const std::string output = Root() + "/converted." + row.extension;
  const ConvertResult result =
      Convert(SamplePath(row.source), output, row.input_text, row.output_text);
  ASSERT_TRUE(result.success) << result.error;
  EXPECT_TRUE(result.finished);
  EXPECT_NE(result.FinalReport(), nullptr);

  const MediaSummary summary = ReadSummary(output);
  EXPECT_EQ(summary.container, row.container);
  EXPECT_EQ(summary.video_codec, row.video_codec);
  EXPECT_EQ(summary.audio_codec, row.audio_codec);
  const bool video = *row.video_codec != '\0';
  const AVRational frame_rate = row.frame_rate.num > 0
                                    ? row.frame_rate
                                    : AVRational{source.frame_rate_num, source.frame_rate_den};
  if (video) {
    EXPECT_EQ(summary.width, row.width > 0 ? row.width : source.width);
    EXPECT_EQ(summary.height, row.height > 0 ? row.height : source.height);
    EXPECT_EQ(av_cmp_q(summary.frame_rate, frame_rate), 0)
        << summary.frame_rate.num << "/" << summary.frame_rate.den;
  }
  const int sample_rate = row.sample_rate > 0 ? row.sample_rate : source.sample_rate;
  EXPECT_EQ(summary.sample_rate, sample_rate);
  EXPECT_EQ(summary.channels, source.channels);

  // Within one frame of what was converted. The sound is measured against the source as it
  // decodes (its coder's priming included), cut at the recording time; coded sound may differ
  // by one block of the source (a packet that starts before the recording time is kept whole)
  // and two blocks of the output's coder (its priming, and the last block padded with silence).
  const DecodeReport decoded = DecodeAll(output);
  EXPECT_EQ(decoded.error, "");
  const DecodeReport& original = SourceDecoded(row.source);
  const int64_t converted_us = row.duration_us > 0 ? row.duration_us : source.duration_us;
  double audio_us = original.audio_samples * 1e6 / source.sample_rate;
  if (row.duration_us > 0) audio_us = std::min(audio_us, static_cast<double>(row.duration_us));
  const double audio_slack_us = 1e6 * original.largest_audio_block / source.sample_rate +
                                2e6 * decoded.largest_audio_block / sample_rate + 1;
  EXPECT_NEAR(decoded.audio_samples * 1e6 / sample_rate, audio_us, audio_slack_us);

  const double frame_us = video ? 1e6 / av_q2d(frame_rate) : 0;
  if (video) {
    EXPECT_NEAR(decoded.video_frames * frame_us, converted_us, frame_us);
    EXPECT_NEAR(decoded.last_video_us - decoded.first_video_us + frame_us, converted_us, frame_us);
  }
  const double longest_us = std::max(video ? static_cast<double>(converted_us) : 0.0, audio_us);
  EXPECT_NEAR(summary.duration_us, longest_us, std::max(frame_us, audio_slack_us));
}

// Mean difference of two pictures' channels, 0 to 255.
double MeanDifference(const fixtures::RgbPicture& a, const fixtures::RgbPicture& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    sum += std::abs(a.pixels[i].r - b.pixels[i].r) + std::abs(a.pixels[i].g - b.pixels[i].g) +
           std::abs(a.pixels[i].b - b.pixels[i].b);
  }
  return sum / (3.0 * static_cast<double>(std::max<size_t>(a.pixels.size(), 1)));
}

// With the picture work on a thread of its own, the encoders and the muxer see the same pictures
// with the same times in the same order as on the task's single thread. Where the coder gives
// the same bytes for the same pictures the files are equal; otherwise they decode to the same
// frames and times, and to pictures within the coder's own run-to-run tolerance.
TEST_P(CatalogueConversionTest, PipelinedLoopWritesWhatTheSingleThreadWrites) {
  const CatalogueRow& row = GetParam();
  if (*row.video_codec == '\0') GTEST_SKIP() << "no pictures to move to a thread";
  const std::string pipelined = Root() + "/pipelined." + row.extension;
  const std::string direct = Root() + "/direct." + row.extension;
  const ConvertResult piped =
      Convert(SamplePath(row.source), pipelined, row.input_text, row.output_text, true);
  ASSERT_TRUE(piped.success) << piped.error;
  const ConvertResult single =
      Convert(SamplePath(row.source), direct, row.input_text, row.output_text, false);
  ASSERT_TRUE(single.success) << single.error;
  ASSERT_FALSE(piped.reports.empty());
  ASSERT_FALSE(single.reports.empty());
  EXPECT_EQ(piped.reports.back().FrameNumber, single.reports.back().FrameNumber);
  if (fixtures::ReadBytes(pipelined) == fixtures::ReadBytes(direct)) return;

  const DecodeReport a = DecodeAll(pipelined);
  const DecodeReport b = DecodeAll(direct);
  EXPECT_EQ(a.error, "");
  EXPECT_EQ(a.video_frames, b.video_frames);
  EXPECT_EQ(a.first_video_us, b.first_video_us);
  EXPECT_EQ(a.last_video_us, b.last_video_us);
  EXPECT_EQ(a.audio_samples, b.audio_samples);
  ASSERT_GT(a.video_frames, 0);
  const std::set<int> frames{0, a.video_frames / 2, a.video_frames - 1};
  const auto pictures_a = fixtures::DecodePictures(pipelined, frames);
  const auto pictures_b = fixtures::DecodePictures(direct, frames);
  for (const int frame : frames)
    EXPECT_LT(MeanDifference(pictures_a.at(frame), pictures_b.at(frame)), 2.0) << frame;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueConversionTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvex::engine::checks
