// Opening files into the player: what it shows and reports, and how files it cannot play fail.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "engine/engine_logger.h"
#include "engine/library_loader.h"
#include "engine/player/output_area.h"
#include "player_fixture.h"

namespace korvex::engine {
namespace {

using fixtures::Facts;
using fixtures::Sample;

// Before the libraries are bound nothing opens, and nothing is reported.
TEST_F(PlayerTest, OpenBeforeTheLibrariesAreLoadedFails) {
  TMediaPlayer unbound;
  EventRecord events;
  events.Attach(unbound);
  TLibraryLoader::Instance().UnloadLibs(kPlayerLibraries);
  EXPECT_FALSE(unbound.Open(fixtures::SamplePath(Sample::kAviMpeg4Mp3), &surface_));
  EXPECT_EQ(unbound.LastErrMsg(), "libav or libsdl not loaded.");
  EXPECT_TRUE(events.States().empty());
  EXPECT_TRUE(events.FileOpens().empty());
}

// The known picture's bars land where they belong, through the letterbox: a 4:3 picture fills
// a 4:3 surface, a 16:9 one gets black bands above and below in a 4:3 surface.
struct Placement {
  const char* name;
  Sample sample;
  SurfaceSize surface;
};

class PicturePlacementTest : public PlayerTest, public ::testing::WithParamInterface<Placement> {};

using Point = fixtures::PicturePoint;

// Where the stored picture's pixel shows on the surface: turned as the stream asks, then
// scaled into the picture's rectangle.
Point OnSurface(const fixtures::SampleFacts& facts, const PictureRect& rect, Point stored) {
  const Point turned = fixtures::TurnedPoint(facts.width, facts.height, facts.rotation, stored);
  const bool sideways = facts.rotation == 90 || facts.rotation == 270;
  const int width = sideways ? facts.height : facts.width;
  const int height = sideways ? facts.width : facts.height;
  return {rect.x + turned.x * rect.width / width, rect.y + turned.y * rect.height / height};
}

TEST_P(PicturePlacementTest, BarsAndBandsWhereTheAspectPutsThem) {
  const Placement& placement = GetParam();
  surface_.SetSize(placement.surface);
  OpenSample(placement.sample);
  ASSERT_TRUE(WaitForPictures(2));
  const auto& facts = Facts(placement.sample);
  const bool sideways = facts.rotation == 90 || facts.rotation == 270;
  const PictureRect rect = PictureRectIn(placement.surface.width, placement.surface.height,
                                         sideways ? facts.height : facts.width,
                                         sideways ? facts.width : facts.height, {1, 1}, 0);
  const auto picture = surface_.Latest();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, placement.surface.width);
  EXPECT_EQ(picture->height, placement.surface.height);
  for (int bar = 0; bar < 4; ++bar) {
    const Point at = OnSurface(facts, rect, {facts.width * (2 * bar + 1) / 8, facts.height / 4});
    EXPECT_TRUE(Near(PixelAt(at.x, at.y), fixtures::kBarColours[bar]))
        << "bar " << bar << " at " << at.x << "," << at.y;
  }
  if (rect.y > 0) {
    for (int y : {0, rect.y - 1, rect.y + rect.height, placement.surface.height - 1})
      EXPECT_TRUE(Near(PixelAt(placement.surface.width / 2, y), {0, 0, 0}, 0)) << "band row " << y;
    // The top band ends where the picture starts.
    EXPECT_FALSE(Near(PixelAt(rect.x + rect.width / 8, rect.y + 2), {0, 0, 0}));
  }
  player_->Stop(true);
}

INSTANTIATE_TEST_SUITE_P(
    Player, PicturePlacementTest,
    ::testing::Values(Placement{"FourByThreeFills", Sample::kAviMpeg4Mp3, {320, 240}},
                      Placement{"SixteenByNineLetterboxed", Sample::kMp4Hd2997, {400, 300}},
                      Placement{
                          "TurnedPhoneVideoStandsUpright", Sample::kMp4Rotated90, {240, 320}}),
    [](const auto& info) { return std::string(info.param.name); });

// The open event tells the duration and coded size; a single picture read as an image sequence
// has no duration; a file without pictures has no frame size.
TEST_F(PlayerTest, FileOpenReportsDurationAndSize) {
  struct Case {
    Sample sample;
    int64_t duration;
    int width, height;
  };
  const auto& avi = Facts(Sample::kAviMpeg4Mp3);
  for (const Case& c : {Case{Sample::kAviMpeg4Mp3, avi.duration_us, avi.width, avi.height},
                        Case{Sample::kPictureSequence, 0, Facts(Sample::kPictureSequence).width,
                             Facts(Sample::kPictureSequence).height}}) {
    SCOPED_TRACE(fixtures::SampleName(c.sample));
    OpenSample(c.sample);
    const auto opens = events_.FileOpens();
    ASSERT_FALSE(opens.empty());
    EXPECT_NEAR(static_cast<double>(opens.back()[0]), static_cast<double>(c.duration), 50000);
    EXPECT_EQ(opens.back()[1], c.width);
    EXPECT_EQ(opens.back()[2], c.height);
    player_->Stop(true);
  }
}

// A single picture read as an image sequence is shown, and its end is no read error.
TEST_F(PlayerTest, SinglePictureIsShownWithoutReadErrors) {
  std::mutex mutex;
  std::vector<std::string> lines;
  auto& logger = TEngineLogger::Instance();
  logger.SetTriggerEventInMainThread(false);
  logger.SetLogLevel(llInfo);
  logger.SetOnLog([&](TEngineLogger*, uint32_t, TLogLevel, const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  });
  OpenSample(Sample::kPictureSequence);
  ASSERT_TRUE(WaitForPictures(1));
  EXPECT_GE(player_->AVProbe().StreamCount(), 1) << "the probe describes the open file";
  Settle(std::chrono::milliseconds(300));
  EXPECT_TRUE(Near(PixelAt(40, 60), fixtures::kBarColours[0]));
  player_->Stop(true);
  logger.SetOnLog(nullptr);
  std::lock_guard lock(mutex);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("end of file"), std::string::npos) << line;
    EXPECT_EQ(line.find("while reading"), std::string::npos) << line;
  }
}

// Files that cannot be played fail with their reason, leave no thread running and report no
// state.
TEST_F(PlayerTest, UnplayableFilesFailWithTheirReasonAndNoThreadLeft) {
  // A thread started and ended first: a sanitizer starts its own helper thread with the
  // process's first thread, which is not the player's.
  std::thread([] {}).join();
  const int threads_before = ThreadCount();
  struct Case {
    Sample sample;
    const char* reason;
  };
  for (const Case& c :
       {Case{Sample::kNotMedia, ": Invalid data found when processing input"},
        Case{Sample::kTruncatedMp4, ": Invalid data found when processing input"}}) {
    SCOPED_TRACE(fixtures::SampleName(c.sample));
    const std::string path = fixtures::SamplePath(c.sample);
    EXPECT_FALSE(player_->Open(path, &surface_));
    EXPECT_EQ(player_->LastErrMsg(), path + c.reason);
  }
  EXPECT_FALSE(player_->Open(Root() + "/missing.avi", &surface_));
  EXPECT_EQ(player_->LastErrMsg(), Root() + "/missing.avi: No such file or directory");
  EXPECT_TRUE(events_.States().empty());
  EXPECT_EQ(ThreadCount(), threads_before);
  EXPECT_TRUE(player_->Paused());
}

// The output follows the surface's size, and a new aspect redraws the shown picture at once.
TEST_F(PlayerTest, OutputFollowsTheSurfaceAndTheAspect) {
  OpenSample(Sample::kAviMpeg4Mp3);
  ASSERT_TRUE(WaitForPictures(1));
  player_->Pause();
  surface_.SetSize({200, 300});
  ASSERT_TRUE(WaitFor([&] {
    const auto picture = surface_.Latest();
    return picture && picture->width == 200 && picture->height == 300;
  }));
  EXPECT_EQ(player_->ScreenWidth(), 200);
  EXPECT_EQ(player_->ScreenHeight(), 300);
  // 4:3 in 200x300: bands above and below; stretched: none.
  EXPECT_TRUE(Near(PixelAt(100, 10), {0, 0, 0}, 0));
  player_->SetAspectRatio(-1);
  ASSERT_TRUE(WaitFor([&] { return !Near(PixelAt(100, 10), {0, 0, 0}, 0); }));
  EXPECT_TRUE(Near(PixelAt(10, 10), fixtures::kBarColours[0]));
}

// Picture subtitles are drawn over the pictures of their time, in their colour and place, and
// gone between them.
TEST_F(PlayerTest, PictureSubtitlesShowInTheirTime) {
  const auto& facts = Facts(Sample::kMkvBitmapSubtitles);
  ASSERT_EQ(facts.bitmap_subtitles.size(), 2u);
  std::mutex mutex;
  std::vector<std::pair<double, fixtures::Rgb>> seen;  // picture time, colour at each cue
  std::vector<fixtures::Rgb> first_cue, second_cue;
  surface_.SetOnPresent([&](const SurfacePicture& picture) {
    auto colour_at = [&](const fixtures::BitmapCue& cue) {
      const uint32_t pixel = picture.At(cue.x + cue.width / 2, cue.y + cue.height / 2);
      return fixtures::Rgb{static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                           static_cast<uint8_t>(pixel)};
    };
    std::lock_guard lock(mutex);
    seen.push_back({picture.picture_time, colour_at(facts.bitmap_subtitles[0])});
    second_cue.push_back(colour_at(facts.bitmap_subtitles[1]));
  });
  OpenSample(Sample::kMkvBitmapSubtitles);
  ASSERT_TRUE(WaitFor([&] { return events_.CountOf(psEnd) == 1; }));
  player_->Stop(true);
  std::lock_guard lock(mutex);
  int checked = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    const double time = seen[i].first;
    for (int cue = 0; cue < 2; ++cue) {
      const auto& facts_cue = facts.bitmap_subtitles[cue];
      const fixtures::Rgb colour = cue == 0 ? seen[i].second : second_cue[i];
      // A margin of a picture at each end: the end comes back a little early.
      const bool inside =
          time > facts_cue.start_us / 1e6 + 0.05 && time < facts_cue.end_us / 1e6 - 0.05;
      const bool outside =
          time < facts_cue.start_us / 1e6 - 0.05 || time > facts_cue.end_us / 1e6 + 0.05;
      if (inside) {
        EXPECT_TRUE(Near(colour, facts_cue.colour)) << "cue " << cue << " at " << time;
        ++checked;
      } else if (outside) {
        EXPECT_TRUE(Near(colour, {0, 0, 0})) << "no cue " << cue << " at " << time;
      }
    }
  }
  EXPECT_GT(checked, 10);
}

// An Open asked for while another is under way (from an event let through by the first) is
// refused; the first file plays and stops as usual.
TEST_F(PlayerTest, AnOpenDuringAnOpenIsRefused) {
  bool nested_opened = true;
  std::string nested_reason;
  player_->OnFileOpen = [&](TCustomMediaPlayer*, int64_t, int, int, int&, int&) {
    nested_opened = player_->Open(fixtures::SamplePath(Sample::kMkvVideoOnly), &surface_);
    nested_reason = player_->LastErrMsg();
  };
  ASSERT_TRUE(player_->Open(fixtures::SamplePath(Sample::kAviMpeg4Mp3), &surface_));
  EXPECT_FALSE(nested_opened);
  EXPECT_EQ(nested_reason, "Another file is being opened.");
  EXPECT_EQ(player_->FileName(), fixtures::SamplePath(Sample::kAviMpeg4Mp3));
  ASSERT_TRUE(WaitForPictures(1));
  player_->Stop(true);
  EXPECT_EQ(player_->FileName(), "");
}

// With nothing open the current picture is empty and has no time.
TEST_F(PlayerTest, CurrentFrameWithNothingOpenIsEmpty) {
  int64_t pts = 0;
  const Bitmap24* frame = player_->CurrentFrame(pts);
  EXPECT_EQ(frame->Width(), 0);
  EXPECT_EQ(frame->Height(), 0);
  EXPECT_EQ(pts, -1);
}

}  // namespace
}  // namespace korvex::engine
