// The player with sound: files without pictures, and what the sound device was given at each
// volume, captured with SDL's "disk" device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "player_fixture.h"

namespace korvex::engine {
namespace {

using fixtures::Facts;
using fixtures::Sample;

// A file without pictures shows its waveform, reports no frame size, and reports its end at
// every refresh until a seek.
TEST_F(PlayerTest, SoundOnlyShowsTheWaveformAndRepeatsItsEnd) {
  OpenSample(Sample::kWavTone, true);
  ASSERT_EQ(events_.FileOpens().size(), 1u);
  EXPECT_EQ(events_.FileOpens()[0][1], -1);
  EXPECT_EQ(events_.FileOpens()[0][2], -1);
  ASSERT_TRUE(WaitForPictures(3));
  const auto picture = surface_.Latest();
  ASSERT_TRUE(picture);
  int white = 0, black = 0;
  for (uint32_t pixel : picture->pixels) {
    white += (pixel & 0xffffff) == 0xffffff;
    black += (pixel & 0xffffff) == 0;
  }
  EXPECT_GT(white, picture->width) << "the wave and the channels' separator";
  EXPECT_GT(black, static_cast<int>(picture->pixels.size()) / 2);
  ASSERT_TRUE(WaitFor([&] { return events_.CountOf(psEnd) >= 3; }));
  EXPECT_EQ(events_.Positions().back(), Facts(Sample::kWavTone).duration_us);
  player_->Seek(0, TSeekFlags{}, true);
  EXPECT_TRUE(WaitFor([&] {
    const auto positions = events_.Positions();
    return positions.back() < Facts(Sample::kWavTone).duration_us / 2;
  }));
}

// The sound reaches the device at the set volume; muted or at volume 0 it is silent.
struct Loudness {
  const char* name;
  TAudioVolume volume;
  bool mute;
  double amplitude;  // of full scale
};

class PlayedSoundTest : public PlayerTest, public ::testing::WithParamInterface<Loudness> {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    capture_ = Root() + "/played.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture_.c_str(), 1);
  }
  void TearDown() override {
    PlayerTest::TearDown();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
  }
  std::string capture_;
};

TEST_P(PlayedSoundTest, TheToneAtTheSetVolume) {
  const Loudness& loudness = GetParam();
  player_->SetAudioVolume(loudness.volume);
  player_->SetMute(loudness.mute);
  OpenSample(Sample::kWavTone, true);
  ASSERT_TRUE(WaitFor([&] { return events_.CountOf(psEnd) >= 1; }));
  EXPECT_EQ(events_.Positions().back(), Facts(Sample::kWavTone).duration_us)
      << "the position moves on while silent";
  player_->Stop(true);

  std::ifstream file(capture_, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), {});
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  ASSERT_GT(samples.size(), 44100u) << "a second of stereo sound at least";
  int peak = 0, crossings = 0, sounding = 0;
  for (size_t i = 2; i < samples.size(); i += 2) {  // the left channel
    peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    if (samples[i] != 0) ++sounding;
    if ((samples[i - 2] < 0) != (samples[i] < 0)) ++crossings;
  }
  const double expected_peak = loudness.amplitude * 32767;
  EXPECT_NEAR(peak, expected_peak, 32767 * 0.03);
  if (loudness.amplitude > 0) {
    // 440 Hz for one second: 880 sign changes.
    const double tone_hz = Facts(Sample::kWavTone).tone_hz;
    EXPECT_NEAR(crossings, 2 * tone_hz, 2 * tone_hz * 0.05) << sounding << " sounding samples";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Player, PlayedSoundTest,
    ::testing::Values(Loudness{"FullVolume", kFullVolume, false, fixtures::kToneAmplitude},
                      Loudness{"HalfVolume", 64, false, fixtures::kToneAmplitude / 2},
                      Loudness{"Muted", kFullVolume, true, 0},
                      Loudness{"VolumeZero", 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvex::engine
