#include "engine/player/subtitle_track.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

#include "engine/media_file_io.h"
#include "fixtures/sample_media.h"
#include "subtitle_test_pictures.h"
#include "test_host.h"

namespace korvex::engine {
namespace {

// One subtitle to encode: a solid rectangle shown from its packet's time (seconds; none when
// negative) for end_ms (DVD subtitles start at their packet's time).
struct Cue {
  double time;
  uint32_t end_ms;
  int x, y, w, h;
  uint32_t argb;
};

constexpr uint32_t kRed = 0xffff0000, kHalfRed = 0x88ff0000;
// The stream's packets count milliseconds.
constexpr AVRational kMilliseconds{1, 1000};

// Encodes cues as DVD subtitle packets with a palette that holds their colours exactly.
class DvdSubtitleEncoder {
 public:
  DvdSubtitleEncoder() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
    EXPECT_NE(codec, nullptr);
    encoder_.reset(avcodec_alloc_context3(codec));
    encoder_->time_base = kMilliseconds;
    encoder_->width = 64;
    encoder_->height = 48;
    EXPECT_GE(av_opt_set(encoder_->priv_data, "palette",
                         "000000,ff0000,00ff00,0000ff,ffffff,808080,ffff00,00ffff,"
                         "ff00ff,400000,004000,000040,404040,c0c0c0,800000,008000",
                         0),
              0);
    EXPECT_EQ(avcodec_open2(encoder_.get(), codec, nullptr), 0);
  }

  PacketPtr Encode(const Cue& cue) {
    SolidRect rect(cue.x, cue.y, cue.w, cue.h, cue.argb);
    AVSubtitleRect* rects[] = {&rect.Get()};
    AVSubtitle subtitle{};
    subtitle.num_rects = 1;
    subtitle.rects = rects;
    subtitle.end_display_time = cue.end_ms;
    std::vector<uint8_t> coded(65536);
    const int size = avcodec_encode_subtitle(encoder_.get(), coded.data(),
                                             static_cast<int>(coded.size()), &subtitle);
    EXPECT_GT(size, 0);
    PacketPtr packet(av_packet_alloc());
    EXPECT_EQ(av_new_packet(packet.get(), size), 0);
    std::memcpy(packet->data, coded.data(), static_cast<size_t>(size));
    packet->pts = cue.time < 0 ? AV_NOPTS_VALUE : std::llround(cue.time * 1000);
    return packet;
  }

  // A decoder that knows the encoder's palette.
  CodecContextPtr Decoder() const {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVD_SUBTITLE);
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    decoder->extradata =
        static_cast<uint8_t*>(av_mallocz(encoder_->extradata_size + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(decoder->extradata, encoder_->extradata, encoder_->extradata_size);
    decoder->extradata_size = encoder_->extradata_size;
    EXPECT_EQ(avcodec_open2(decoder.get(), codec, nullptr), 0);
    return decoder;
  }

 private:
  CodecContextPtr encoder_;
};

// A playback context with only a subtitle stream, decoded by a running track. Without a
// stream of a file, packet times count milliseconds.
class TrackBench {
 public:
  explicit TrackBench(CodecContextPtr decoder, AVStream* stream = nullptr) {
    if (!stream) {
      stream_holder_.reset(avformat_alloc_context());
      stream = avformat_new_stream(stream_holder_.get(), nullptr);
      stream->time_base = kMilliseconds;
    }
    context_.subtitle.index = stream->index;
    context_.subtitle.stream = stream;
    context_.subtitle.decoder = std::move(decoder);
    context_.subtitle.queue.Start();
    track_.Start();
  }

  void Put(const AVPacket& packet) { ASSERT_TRUE(context_.subtitle.queue.Put(packet)); }
  void PutFlush() { ASSERT_TRUE(context_.subtitle.queue.PutFlush()); }
  SubtitleTrack& Track() { return track_; }

  void WaitUntilQueued(int count) {
    while (track_.Queued() != count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stops the track once it has taken every packet; the one it took last is decoded before
  // it sees the stop.
  void DecodeAllAndStop() {
    while (context_.subtitle.queue.Packets() > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    track_.Stop();
  }

 private:
  TestHost host_;
  PlayerSignals signals_;
  FormatContextPtr stream_holder_;
  PlaybackContext context_{host_, signals_, PlaybackSettings{}, nullptr, "subtitles"};
  SubtitleTrack track_{context_};
};

// What a red DVD subtitle at (8, 4), 16x8, looks like on a black 64x32 picture.
const std::vector<Probe> kRedAt8x4 = {
    {0, 8, 4, 81}, {0, 23, 11, 81}, {0, 7, 4, kBlackY}, {0, 24, 4, kBlackY},
    {1, 4, 2, 90}, {2, 4, 2, 240},  {2, 11, 5, 240},    {1, 3, 2, kNeutralChroma}};
// Alpha 136: luma (81 x 136 + 16 x 119) / 255, chroma likewise.
const std::vector<Probe> kHalfRedAt8x4 = {
    {0, 8, 4, 51}, {0, 23, 11, 51}, {1, 4, 2, 108}, {2, 11, 5, 188}, {0, 7, 4, kBlackY}};
const std::vector<Probe> kUntouched = {{0, 8, 4, kBlackY}, {1, 4, 2, kNeutralChroma}};

// Decoded subtitles carry Y, U, V palettes and their packet's time, and show from that time.
TEST(SubtitleTrackTest, DecodesBitmapSubtitlesAndBlendsThemFromTheirTime) {
  const struct {
    const char* name;
    Cue cue;
    double picture_time;
    const std::vector<Probe>& probes;
  } cases[] = {
      {"before its time", {1.0, 1000, 8, 4, 16, 8, kRed}, 0.99, kUntouched},
      {"from its time", {1.0, 1000, 8, 4, 16, 8, kRed}, 1.0, kRedAt8x4},
      {"half transparent", {1.0, 1000, 8, 4, 16, 8, kHalfRed}, 1.0, kHalfRedAt8x4},
      {"without a packet time", {-1, 1000, 8, 4, 16, 8, kRed}, 0, kRedAt8x4},
  };
  DvdSubtitleEncoder encoder;
  for (const auto& c : cases) {
    TrackBench bench(encoder.Decoder());
    bench.Put(*encoder.Encode(c.cue));
    bench.WaitUntilQueued(1);
    Overlay overlay(64, 32);
    bench.Track().BlendInto(overlay, c.picture_time);
    ExpectSamples(overlay, c.probes, c.name);
  }
}

// The head subtitle goes once the picture is past its end, or past the start of the next one.
TEST(SubtitleTrackTest, ExpiresTheHeadAtItsEndOrWhenTheNextOneStarts) {
  // DVD subtitles count their end in steps of 1024/90 ms: 1024 and 5120 ms are exact.
  const struct {
    Cue first, second;
  } pairs[] = {
      // The first lasts past the second's start: the second replaces it.
      {{1.0, 5120, 0, 0, 8, 8, kRed}, {2.024, 5120, 0, 0, 8, 8, kRed}},
      // The first ends before the second starts.
      {{1.0, 1024, 0, 0, 8, 8, kRed}, {2.5, 5120, 0, 0, 8, 8, kRed}},
  };
  const struct {
    double picture_time;
    int queued_after;
  } cases[] = {{1.5, 2}, {2.02, 2}, {2.03, 1}};
  DvdSubtitleEncoder encoder;
  for (const auto& pair : pairs) {
    for (const auto& c : cases) {
      TrackBench bench(encoder.Decoder());
      bench.Put(*encoder.Encode(pair.first));
      bench.Put(*encoder.Encode(pair.second));
      bench.WaitUntilQueued(2);
      bench.Track().Expire(c.picture_time);
      EXPECT_EQ(bench.Track().Queued(), c.queued_after)
          << "second at " << pair.second.time << ", picture at " << c.picture_time;
    }
  }
}

// Stop leaves its flush request behind: the next expiry drops every queued subtitle.
TEST(SubtitleTrackTest, ExpiryAfterStopDropsEverySubtitle) {
  DvdSubtitleEncoder encoder;
  TrackBench bench(encoder.Decoder());
  bench.Put(*encoder.Encode({1.0, 1000, 8, 4, 16, 8, kRed}));
  bench.Put(*encoder.Encode({3.0, 1000, 8, 4, 16, 8, kRed}));
  bench.DecodeAllAndStop();
  EXPECT_EQ(bench.Track().Queued(), 2);
  bench.Track().Expire(1.0);
  EXPECT_EQ(bench.Track().Queued(), 0);
  Overlay overlay(64, 32);
  bench.Track().BlendInto(overlay, 1.0);
  ExpectSamples(overlay, kUntouched, "after the flush");
}

// After a seek back, the subtitles decoded ahead of the old position are dropped, so the new
// position's subtitles are shown instead of waiting behind them.
TEST(SubtitleTrackTest, FlushMarkerDropsSubtitlesDecodedBeforeIt) {
  DvdSubtitleEncoder encoder;
  TrackBench bench(encoder.Decoder());
  bench.Put(*encoder.Encode({10.0, 1000, 0, 0, 8, 8, kRed}));
  bench.Put(*encoder.Encode({11.0, 1000, 0, 0, 8, 8, kRed}));
  bench.PutFlush();
  bench.Put(*encoder.Encode({1.0, 1000, 8, 4, 16, 8, kRed}));
  bench.DecodeAllAndStop();
  EXPECT_EQ(bench.Track().Queued(), 1);
  Overlay overlay(64, 32);
  bench.Track().BlendInto(overlay, 1.0);
  ExpectSamples(overlay, kRedAt8x4, "the subtitle after the seek");
}

// A decode thread waiting for room in a full queue ends when the track stops.
TEST(SubtitleTrackTest, StopEndsAThreadWaitingOnAFullQueue) {
  DvdSubtitleEncoder encoder;
  TrackBench bench(encoder.Decoder());
  for (int i = 0; i < 5; ++i) bench.Put(*encoder.Encode({1.0 + i, 1000, 0, 0, 8, 8, kRed}));
  bench.WaitUntilQueued(4);
  bench.DecodeAllAndStop();  // the fifth is taken and waits for a slot
  EXPECT_EQ(bench.Track().Queued(), 4);
}

// Text subtitles are not drawn by the player: they are decoded and dropped.
TEST(SubtitleTrackTest, DropsTextSubtitles) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_SUBRIP);
  ASSERT_NE(codec, nullptr);
  CodecContextPtr decoder(avcodec_alloc_context3(codec));
  decoder->pkt_timebase = kMilliseconds;
  ASSERT_EQ(avcodec_open2(decoder.get(), codec, nullptr), 0);
  TrackBench bench(std::move(decoder));
  const std::string text = "Hello";
  PacketPtr packet(av_packet_alloc());
  ASSERT_EQ(av_new_packet(packet.get(), static_cast<int>(text.size())), 0);
  std::memcpy(packet->data, text.data(), text.size());
  packet->pts = 1000;
  packet->duration = 1000;
  bench.Put(*packet);
  bench.DecodeAllAndStop();
  EXPECT_EQ(bench.Track().Queued(), 0);
}

// Studio-range Y, U, V of the sample's subtitle colours.
struct StudioColour {
  fixtures::Rgb rgb;
  int y, u, v;
};
constexpr StudioColour kStudioColours[] = {{{255, 255, 0}, 210, 16, 146},
                                           {{0, 255, 255}, 170, 166, 16}};

// The sample file's two DVD subtitles, read from Matroska: each shows its rectangle in its
// colour from its start and goes at its end.
TEST(SubtitleTrackTest, ShowsTheSampleFilesSubtitlesInTurn) {
  const fixtures::SampleFacts& facts = fixtures::Facts(fixtures::Sample::kMkvBitmapSubtitles);
  InputContextPtr input;
  ASSERT_EQ(OpenInputContext(fixtures::SamplePath(fixtures::Sample::kMkvBitmapSubtitles), nullptr,
                             nullptr, input),
            0);
  ASSERT_GE(avformat_find_stream_info(input.get(), nullptr), 0);
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
  ASSERT_GE(index, 0);
  AVStream* stream = input->streams[index];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  ASSERT_NE(codec, nullptr);
  CodecContextPtr decoder(avcodec_alloc_context3(codec));
  ASSERT_GE(avcodec_parameters_to_context(decoder.get(), stream->codecpar), 0);
  ASSERT_EQ(avcodec_open2(decoder.get(), codec, nullptr), 0);

  TrackBench bench(std::move(decoder), stream);
  PacketPtr packet(av_packet_alloc());
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == index) bench.Put(*packet);
    av_packet_unref(packet.get());
  }
  const int cues = static_cast<int>(facts.bitmap_subtitles.size());
  ASSERT_EQ(cues, 2);
  bench.WaitUntilQueued(cues);

  for (int i = 0; i < cues; ++i) {
    const fixtures::BitmapCue& cue = facts.bitmap_subtitles[i];
    const StudioColour& colour = kStudioColours[i];
    ASSERT_EQ(std::tie(cue.colour.r, cue.colour.g, cue.colour.b),
              std::tie(colour.rgb.r, colour.rgb.g, colour.rgb.b));
    const double start = cue.start_us / 1e6, end = cue.end_us / 1e6;
    const int right = cue.x + cue.width - 1, bottom = cue.y + cue.height - 1;
    const std::vector<Probe> shown = {
        {0, cue.x, cue.y, colour.y},         {0, right, bottom, colour.y},
        {1, cue.x / 2, cue.y / 2, colour.u}, {2, right / 2, bottom / 2, colour.v},
        {0, cue.x - 1, cue.y, kBlackY},      {0, right + 1, bottom, kBlackY},
        {0, cue.x, cue.y - 1, kBlackY},      {0, right, bottom + 1, kBlackY}};
    const std::vector<Probe> hidden = {{0, cue.x, cue.y, kBlackY},
                                       {1, cue.x / 2, cue.y / 2, kNeutralChroma}};

    Overlay before(facts.width, facts.height), during(facts.width, facts.height);
    bench.Track().BlendInto(before, start - 0.05);
    ExpectSamples(before, hidden, "before cue " + std::to_string(i));
    bench.Track().Expire((start + end) / 2);
    bench.Track().BlendInto(during, (start + end) / 2);
    ExpectSamples(during, shown, "during cue " + std::to_string(i));
    EXPECT_EQ(bench.Track().Queued(), cues - i);
    bench.Track().Expire(end + 0.05);
    EXPECT_EQ(bench.Track().Queued(), cues - i - 1) << "after cue " << i;
  }
}

}  // namespace
}  // namespace korvex::engine
