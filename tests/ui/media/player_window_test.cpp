// The player window on a real file, driven by key presses as a user would.
#include "ui/media/player_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QKeySequence>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "fixtures/sample_media.h"
#include "platform/app_paths.h"
#include "support/temp_environment.h"
#include "ui/app/qt_main_thread.h"
#include "ui/media/video_widget.h"

namespace korvex::ui {
namespace {

using engine::TCustomMediaPlayer;
using engine::TPlayState;
using fixtures::Sample;

TEST(PlayerWindowTimeTest, ShowsWholeSecondsAsMinutesOrHours) {
  const struct {
    int64_t microseconds;
    const char* text;
  } cases[] = {
      {-1, "0:00"},
      {0, "0:00"},
      {999'999, "0:00"},
      {59'999'999, "0:59"},
      {61'000'000, "1:01"},
      {3'599'000'000, "59:59"},
      {3'600'000'000, "1:00:00"},
      {3'725'000'000, "1:02:05"},
      {36'000'000'000, "10:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlayerWindow::TimeText(c.microseconds).toStdString(), c.text) << c.microseconds;
  }
}

// Where the window's picture differs from the sample's bars fitted into it with their shape
// kept and black bands beside them; "" when it shows them so.
std::string FittedPictureDifference(const QImage& shown, const fixtures::SampleFacts& facts) {
  const int width = shown.width(), height = shown.height();
  const int fitted_width = std::min(width, height * facts.width / facts.height);
  const int fitted_height = fitted_width * facts.height / facts.width;
  const int left = (width - fitted_width) / 2, top = (height - fitted_height) / 2;
  struct Spot {
    int x, y;
    fixtures::Rgb colour;
  };
  std::vector<Spot> spots;
  for (int bar = 0; bar < 4; ++bar) {
    spots.push_back({left + fitted_width * (2 * bar + 1) / 8, top + fitted_height / 4,
                     fixtures::kBarColours[bar]});
  }
  // Near the picture's top corners, which a smaller picture in the middle would not reach.
  spots.push_back({left + fitted_width / 32, top + fitted_height / 16, fixtures::kBarColours[0]});
  spots.push_back(
      {left + fitted_width * 31 / 32, top + fitted_height / 16, fixtures::kBarColours[3]});
  if (left > 2) {
    spots.push_back({left / 2, height / 2, fixtures::kBackground});
    spots.push_back({width - 1 - left / 2, height / 2, fixtures::kBackground});
  }
  if (top > 2) {
    spots.push_back({width / 2, top / 2, fixtures::kBackground});
    spots.push_back({width / 2, height - 1 - top / 2, fixtures::kBackground});
  }
  for (const Spot& spot : spots) {
    const QColor colour = shown.pixelColor(spot.x, spot.y);
    // Coding and colour conversion move the colours a little.
    if (std::abs(colour.red() - spot.colour.r) > 48 ||
        std::abs(colour.green() - spot.colour.g) > 48 ||
        std::abs(colour.blue() - spot.colour.b) > 48) {
      return colour.name().toStdString() + " at " + std::to_string(spot.x) + "," +
             std::to_string(spot.y) + " of " + std::to_string(width) + "x" + std::to_string(height);
    }
  }
  return "";
}

class PlayerWindowTest : public korvex::testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    window_ = std::make_unique<PlayerWindow>();
    Player().OnState = [this](TCustomMediaPlayer*, TPlayState state) { states_.push_back(state); };
    ASSERT_TRUE(Player().LoadAVLib(platform::ExecutableFolder() + "/LibAV"));
    // Shown first, as a preview is: the picture has the window's size from the start.
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    ASSERT_TRUE(window_->Open(fixtures::SamplePath(kSample))) << Player().LastErrMsg();
    // Undelivered state changes collapse into the latest: a key pressed before the start of
    // playback is reported could hide its own state change.
    ASSERT_TRUE(WaitFor([&] { return Raised(engine::psPlay); }));
  }

  void TearDown() override {
    window_.reset();
    TempEnvironment::TearDown();
  }

  engine::TMediaPlayer& Player() { return window_->Player(); }
  void Press(Qt::Key key, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::keyClick(window_.get(), key);
  }
  // Lets the event loop run, which delivers the player's events, until `done`.
  static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }
  bool Raised(TPlayState state) const {
    return std::find(states_.begin(), states_.end(), state) != states_.end();
  }
  std::string Title() const { return window_->windowTitle().toStdString(); }

  static constexpr Sample kSample = Sample::kAviMpeg4Mp3;  // 2 s
  QtMainThread hooks_;  // outlives the window, whose player hands its events over
  std::unique_ptr<PlayerWindow> window_;
  std::vector<TPlayState> states_;
};

TEST_F(PlayerWindowTest, TitleShowsTheFileThePositionAndTheDuration) {
  const std::string name = fixtures::SampleFileName(kSample);
  EXPECT_EQ(Title(), name + " - 0:00 / 0:02");
  EXPECT_TRUE(WaitFor([&] { return Title() == name + " - 0:01 / 0:02"; })) << Title();
}

TEST_F(PlayerWindowTest, SpacePausesAndResumes) {
  Press(Qt::Key_Space);
  EXPECT_TRUE(Player().Paused());
  EXPECT_TRUE(WaitFor([&] { return Raised(engine::psPause); }));
  Press(Qt::Key_Space);
  EXPECT_FALSE(Player().Paused());
  EXPECT_TRUE(WaitFor([&] { return Raised(engine::psResume); }));
}

TEST_F(PlayerWindowTest, MTogglesMute) {
  Press(Qt::Key_M);
  EXPECT_TRUE(Player().Mute());
  Press(Qt::Key_M);
  EXPECT_FALSE(Player().Mute());
}

TEST_F(PlayerWindowTest, NineAndZeroStepTheVolumeWithinItsRange) {
  const struct {
    Qt::Key key;
    int presses;
    engine::TAudioVolume volume;
  } steps[] = {
      {Qt::Key_0, 1, 128}, {Qt::Key_9, 1, 120}, {Qt::Key_9, 14, 8},
      {Qt::Key_9, 2, 0},   {Qt::Key_0, 3, 24},
  };
  for (const auto& step : steps) {
    Press(step.key, step.presses);
    EXPECT_EQ(Player().AudioVolume(), step.volume) << step.presses << " x key " << step.key;
  }
}

// Paused, so that only the seeks move the position: Right to the end (the file is shorter than
// a step), Left back to the start.
TEST_F(PlayerWindowTest, RightAndLeftSeekForwardAndBack) {
  Press(Qt::Key_Space);
  ASSERT_TRUE(Player().Paused());
  Press(Qt::Key_Right);
  EXPECT_TRUE(WaitFor([&] { return Player().CurrentPosition() >= 1'000'000; }))
      << Player().CurrentPosition();
  Press(Qt::Key_Left);
  EXPECT_TRUE(WaitFor([&] { return Player().CurrentPosition() < 500'000; }))
      << Player().CurrentPosition();
  EXPECT_TRUE(Player().Paused());
}

// Paused once a picture after the first is shown, so that the step has a later one to show.
TEST_F(PlayerWindowTest, PeriodStepsOnePicture) {
  ASSERT_TRUE(WaitFor([&] { return Player().CurrentPosition() > 0; }));
  Press(Qt::Key_Space);
  ASSERT_TRUE(WaitFor([&] { return Raised(engine::psPause); }));
  const int64_t before = Player().CurrentPosition();
  Press(Qt::Key_Period);
  EXPECT_TRUE(WaitFor([&] {
    return Raised(engine::psStep) && Player().CurrentPosition() > before;
  })) << before
      << " -> " << Player().CurrentPosition();
}

// Once shown, paused, so that the player redraws that picture for each new size.
TEST_F(PlayerWindowTest, ThePictureIsFittedIntoTheWindowAndFollowsItsSize) {
  std::string difference;
  const auto fitted = [&] {
    difference =
        FittedPictureDifference(window_->Video().grab().toImage(), fixtures::Facts(kSample));
    return difference.empty();
  };
  ASSERT_EQ(window_->size(), QSize(640, 360));
  ASSERT_TRUE(WaitFor(fitted)) << difference;
  Press(Qt::Key_Space);
  const QSize sizes[] = {{300, 400}, {500, 375}, {800, 300}};
  for (QSize size : sizes) {
    window_->resize(size);
    EXPECT_TRUE(WaitFor(fitted)) << difference;
  }
}

class PlayerWindowCloseTest : public PlayerWindowTest,
                              public ::testing::WithParamInterface<Qt::Key> {};

TEST_P(PlayerWindowCloseTest, ClosesTheWindowAndStopsThePlayer) {
  Press(GetParam());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(Player().State(), engine::psStop);
  EXPECT_TRUE(Player().FileName().empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, PlayerWindowCloseTest, ::testing::Values(Qt::Key_Q, Qt::Key_Escape),
                         [](const ::testing::TestParamInfo<Qt::Key>& key) {
                           return QKeySequence(key.param).toString().toStdString();
                         });

// A name that is not UTF-8 opens as the system's bytes; the title shows what it can of it.
TEST_F(PlayerWindowTest, AFileNamedWithBytesThatAreNotUtf8Plays) {
  const std::string clip = Root() + "/caf\xe9_\xff.avi";
  std::filesystem::copy_file(fixtures::SamplePath(kSample), clip);
  ASSERT_TRUE(window_->Open(clip)) << Player().LastErrMsg();
  EXPECT_EQ(Player().FileName(), clip);
  const int64_t shown = Player().PlaybackStatistics().shown;
  EXPECT_TRUE(WaitFor([&] { return Player().PlaybackStatistics().shown > shown + 2; }));
  const QString title = window_->windowTitle();
  EXPECT_TRUE(title.startsWith("caf") && title.contains(".avi - 0:0")) << Title();
}

}  // namespace
}  // namespace korvex::ui
