// korvex-convert with sources whose pictures and sound do not match: a song with a cover
// picture shows its cover for the whole song in a video format and converts as sound alone in
// an audio format; pictures that end before the sound are held to its end; a video whose codec
// no decoder knows fails the run unless the format takes sound only; a source without sound
// says so; and picture edits leave the sound-only files of a batch alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "convert_command.h"
#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "fixtures/still_media.h"
#include "picture_difference.h"
#include "support/temp_environment.h"

namespace korvex::testing {
namespace {

using fixtures::SongContainer;

// Where the file's first stream of `kind` ends (the end of its last packet, in seconds from the
// file's start) and how many packets it holds; packets 0 when it has no such stream.
struct StreamReach {
  double end_s = 0;
  int packets = 0;
};

StreamReach ReachOf(const std::string& path, AVMediaType kind) {
  const fixtures::OpenedMedia media = fixtures::OpenMedia(path);
  StreamReach reach;
  if (!media.input) {
    ADD_FAILURE() << "cannot open " << path;
    return reach;
  }
  AVFormatContext* context = media.input.get();
  const int index = av_find_best_stream(context, kind, -1, -1, nullptr, 0);
  if (index < 0) return reach;
  const AVStream* stream = context->streams[index];
  const double start =
      context->start_time != AV_NOPTS_VALUE ? static_cast<double>(context->start_time) / 1e6 : 0;
  engine::PacketPtr packet(av_packet_alloc());
  while (av_read_frame(context, packet.get()) >= 0) {
    if (packet->stream_index == index) {
      ++reach.packets;
      const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (time != AV_NOPTS_VALUE) {
        const double end = static_cast<double>(time + std::max<int64_t>(packet->duration, 0)) *
                           av_q2d(stream->time_base);
        reach.end_s = std::max(reach.end_s, end - start);
      }
    }
    av_packet_unref(packet.get());
  }
  return reach;
}

// The four colour bars of the known picture across the top half of a picture that shows it
// whole (the cover, and the uneven clip's pictures).
void ExpectBars(const fixtures::RgbPicture& picture, const std::string& what) {
  for (int bar = 0; bar < 4; ++bar) {
    const int x = picture.width * (2 * bar + 1) / 8, y = picture.height / 4;
    const fixtures::Rgb seen = picture.At(x, y);
    EXPECT_TRUE(Near(seen, fixtures::kBarColours[bar], 56))
        << what << ": bar " << bar << " at " << x << "," << y << ": " << Text(seen);
  }
}

// The one file in `folder`, with its path.
std::string OnlyOutput(const std::string& folder) {
  const std::vector<std::string> entries = FolderEntries(folder);
  if (entries.size() != 1) {
    ADD_FAILURE() << folder << " holds " << entries.size() << " files";
    return "";
  }
  return folder + "/" + entries[0];
}

// ---- songs with a cover picture ----

struct SongCase {
  const char* name;
  SongContainer container;
  const char* extension;
  int code;
  bool pictures;  // the format is a video format
  // The song's length. An MP3's announced length counts its coder's padding, which decodes to
  // nothing; at 4 and 5 s it is more than a picture long.
  double seconds = 3.0;
};

void PrintTo(const SongCase& song, std::ostream* out) { *out << song.name; }

const SongCase kSongCases[] = {
    {"Mp3ToPalDv", SongContainer::kMp3, "mp3", 109, true},
    {"Mp3ToNtscDv", SongContainer::kMp3, "mp3", 108, true},
    {"Mp3ToMov", SongContainer::kMp3, "mp3", 0, true},
    {"Mp3ToIpod", SongContainer::kMp3, "mp3", 1, true},
    {"Mp3ToMpeg1", SongContainer::kMp3, "mp3", 100, true},
    {"Mp3ToMpeg4", SongContainer::kMp3, "mp3", 102, true},
    {"Mp3ToAvi", SongContainer::kMp3, "mp3", 104, true},
    {"Mp3ToWmv", SongContainer::kMp3, "mp3", 105, true},
    {"Mp3ToDivx", SongContainer::kMp3, "mp3", 106, true},
    {"Mp3Of4sToAvi", SongContainer::kMp3, "mp3", 104, true, 4.0},
    {"Mp3Of5sToPalDv", SongContainer::kMp3, "mp3", 109, true, 5.0},
    {"M4aToAvi", SongContainer::kM4a, "m4a", 104, true},
    {"FlacToMpeg4", SongContainer::kFlac, "flac", 102, true},
    {"Mp3ToMp3", SongContainer::kMp3, "mp3", 200, false},
    {"Mp3ToM4a", SongContainer::kMp3, "mp3", 202, false},
    {"M4aToWav", SongContainer::kM4a, "m4a", 204, false},
    {"FlacToOgg", SongContainer::kFlac, "flac", 205, false},
};

class SongWithCoverTest : public TempEnvironment, public ::testing::WithParamInterface<SongCase> {};

TEST_P(SongWithCoverTest, ShowsTheCoverForTheWholeSongOrConvertsTheSoundAlone) {
  const SongCase& song = GetParam();
  const std::string source = Root() + "/song." + song.extension;
  fixtures::WriteSongWithCover(song.container, song.seconds, source);
  const std::string folder = Root() + "/converted";
  const CommandResult result =
      RunConvert({"--format", std::to_string(song.code), "--output-dir", folder, source}, Root());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err.find("breaks off"), std::string::npos) << result.err;
  const std::string output = OnlyOutput(folder);
  ASSERT_FALSE(output.empty());

  const StreamReach sound = ReachOf(output, AVMEDIA_TYPE_AUDIO);
  EXPECT_NEAR(sound.end_s, song.seconds, 0.15);
  const StreamReach pictures = ReachOf(output, AVMEDIA_TYPE_VIDEO);
  if (!song.pictures) {
    EXPECT_EQ(pictures.packets, 0) << "an audio format got the cover";
    return;
  }
  EXPECT_NEAR(pictures.end_s, song.seconds, 0.15);
  // The cover still shows near the end of the song.
  const int late = pictures.packets * 9 / 10;
  const auto decoded = fixtures::DecodePictures(output, {late});
  ExpectBars(decoded.at(late), "picture " + std::to_string(late));
}

INSTANTIATE_TEST_SUITE_P(Formats, SongWithCoverTest, ::testing::ValuesIn(kSongCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- pictures and sound of different lengths ----

struct UnevenCase {
  const char* name;
  double picture_s, sound_s;
  int code;
};

void PrintTo(const UnevenCase& clip, std::ostream* out) { *out << clip.name; }

const UnevenCase kUnevenCases[] = {
    {"ShortPicturesToDv", 3, 8, 109},  {"ShortPicturesToAvi", 3, 8, 104},
    {"ShortPicturesToMp4", 3, 8, 102}, {"LongPicturesToDv", 8, 3, 109},
    {"LongPicturesToAvi", 8, 3, 104},  {"LongPicturesToMpeg1", 8, 3, 100},
};

class UnevenLengthsTest : public TempEnvironment,
                          public ::testing::WithParamInterface<UnevenCase> {};

TEST_P(UnevenLengthsTest, KeepsTheWholeLength) {
  const UnevenCase& clip = GetParam();
  const std::string source = Root() + "/clip.mkv";
  fixtures::WriteUnevenClip(clip.picture_s, clip.sound_s, source);
  const std::string folder = Root() + "/converted";
  const CommandResult result =
      RunConvert({"--format", std::to_string(clip.code), "--output-dir", folder, source}, Root());
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string output = OnlyOutput(folder);
  ASSERT_FALSE(output.empty());
  const double length = std::max(clip.picture_s, clip.sound_s);
  const StreamReach pictures = ReachOf(output, AVMEDIA_TYPE_VIDEO);
  EXPECT_NEAR(pictures.end_s, length, 0.15);
  EXPECT_GE(ReachOf(output, AVMEDIA_TYPE_AUDIO).end_s, clip.sound_s - 0.15);
  // The last picture, held or not, is the clip's.
  const auto decoded = fixtures::DecodePictures(output, {pictures.packets - 1});
  ExpectBars(decoded.at(pictures.packets - 1), "the last picture");
}

INSTANTIATE_TEST_SUITE_P(Clips, UnevenLengthsTest, ::testing::ValuesIn(kUnevenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- pictures that no decoder knows, and no sound at all ----

class StillPicturesRunTest : public TempEnvironment {};

TEST_F(StillPicturesRunTest, UnknownVideoCodecFailsUnlessTheFormatTakesSoundOnly) {
  const std::string source = Root() + "/unknown.avi";
  fixtures::WriteAviWithUnknownVideoCodec(source);
  const std::string reason =
      "Input stream #0.0 (video): no decoder knows its codec (FourCC KVX9), so its pictures "
      "cannot be converted";

  const CommandResult batch =
      RunConvert({"--format", "104", "--output-dir", Root() + "/avi", source}, Root());
  EXPECT_EQ(batch.status, 1);
  EXPECT_NE(batch.err.find(reason), std::string::npos) << batch.err;
  EXPECT_TRUE(FolderEntries(Root() + "/avi").empty());

  const CommandResult raw =
      RunConvert({"--raw", "--output-options", "f=avi<CRLF>vcodec=mpeg4<CRLF>acodec=libmp3lame",
                  source, Root() + "/raw.avi"},
                 Root());
  EXPECT_EQ(raw.status, 1);
  EXPECT_NE(raw.err.find(reason), std::string::npos) << raw.err;
  EXPECT_FALSE(std::filesystem::exists(Root() + "/raw.avi"));

  const std::string folder = Root() + "/mp3";
  const CommandResult sound =
      RunConvert({"--format", "200", "--output-dir", folder, source}, Root());
  ASSERT_EQ(sound.status, 0) << sound.err;
  EXPECT_EQ(sound.err.find("pictures"), std::string::npos) << sound.err;
  const std::string output = OnlyOutput(folder);
  ASSERT_FALSE(output.empty());
  EXPECT_NEAR(ReachOf(output, AVMEDIA_TYPE_AUDIO).end_s, 2.0, 0.15);
}

TEST_F(StillPicturesRunTest, AnAudioFormatFromASilentVideoSaysTheSourceHasNoSound) {
  const std::string source = fixtures::SamplePath(fixtures::Sample::kMkvVideoOnly);
  const CommandResult result =
      RunConvert({"--format", "200", "--output-dir", Root() + "/mp3", source}, Root());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("does not contain any stream: the source has no sound"),
            std::string::npos)
      << result.err;
}

// ---- picture edits in a batch that mixes pictures and sound ----

class MixedBatchEditsTest : public TempEnvironment, public ::testing::WithParamInterface<int> {};

TEST_P(MixedBatchEditsTest, PictureEditsApplyToJobsWithPicturesOnly) {
  const std::string video = fixtures::SamplePath(fixtures::Sample::kAviMpeg4Mp3);
  const std::string sound = fixtures::SamplePath(fixtures::Sample::kWavTone);
  const std::string folder = Root() + "/converted";
  const CommandResult result =
      RunConvert({"--format", std::to_string(GetParam()), "--output-dir", folder, "--crop",
                  "40,40,40,40", "--brightness", "300", video, sound},
                 Root());
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> outputs = FolderEntries(folder);
  ASSERT_EQ(outputs.size(), 2u);
  for (const std::string& name : outputs) {
    const std::string output = folder + "/" + name;
    const bool from_video = name.find(std::filesystem::path(video).stem().string()) == 0;
    const double seconds = from_video ? 2.0 : 1.0;
    EXPECT_NEAR(ReachOf(output, AVMEDIA_TYPE_AUDIO).end_s, seconds, 0.15) << name;
    if (GetParam() == 104 && from_video)
      EXPECT_GT(ReachOf(output, AVMEDIA_TYPE_VIDEO).packets, 0) << name;
    else
      EXPECT_EQ(ReachOf(output, AVMEDIA_TYPE_VIDEO).packets, 0) << name;
  }
}

// An AVI takes the video's pictures and the WAV's sound; an MP3 takes sound from both.
INSTANTIATE_TEST_SUITE_P(Formats, MixedBatchEditsTest, ::testing::Values(104, 200));

}  // namespace
}  // namespace korvex::testing
