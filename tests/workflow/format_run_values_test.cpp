// The user's stored choices of a format as the settings dialog shows them, and the per-run
// values of the batch command, checked and stored as the dialog's Ok stores them.
#include "workflow/format_run_values.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_environment.h"
#include "workflow/format_user_choices.h"

namespace korvex::workflow {
namespace {

class FormatRunValuesTest : public testing::TempEnvironment {
 protected:
  std::string AppIniPath() const { return AppData() + "/korvexavimovconverter.ini"; }
  platform::IniFile format_ini_{KORVEX_DELIVERED_FORMAT_INI};
};

TEST_F(FormatRunValuesTest, StoredChoicesShowTypedValuesAndFactoryDefaultsForMissingKeys) {
  platform::IniFile app_ini(AppIniPath());
  const FormatProfile avi(format_ini_, 104);
  // Never written: the factory defaults the batch converts with.
  const FormatChoices fresh = StoredChoices(app_ini, avi);
  const FormatChoices factory = FactoryDefaultChoices(avi);
  EXPECT_EQ(fresh.video_bit_rate.index, factory.video_bit_rate.index);
  EXPECT_EQ(fresh.video_bit_rate.text, factory.video_bit_rate.text);
  EXPECT_EQ(fresh.audio_encoder.text, factory.audio_encoder.text);
  EXPECT_EQ(fresh.zoom, 0);

  TempEnvironment::WriteFile(AppIniPath(),
                             "[formatInfo104]\n"
                             "iVideoSize=-1\nparaVideoSize=500x300\n"
                             "iVideoBitRate=99\n"
                             "iAudioBitRate=-1\nparaAudioBitRate=9.6\n"
                             "iVolume=0\n"
                             "parazoom=center\n");
  const FormatChoices stored = StoredChoices(app_ini, avi);
  EXPECT_EQ(stored.video_size.index, -1);
  EXPECT_EQ(stored.video_size.text, "500x300");
  // An index outside its list selects nothing.
  EXPECT_EQ(stored.video_bit_rate.index, -1);
  EXPECT_EQ(stored.video_bit_rate.text, "");
  EXPECT_EQ(stored.audio_bit_rate.text, "9.6");
  EXPECT_EQ(stored.volume.text, "25%");
  EXPECT_EQ(stored.zoom, -1);  // the dialog has no "center" entry
  // Keys the section lacks take the factory default.
  EXPECT_EQ(stored.channel.text, factory.channel.text);
}

TEST_F(FormatRunValuesTest, RunValuesAreStoredAsTheDialogsOkStoresThem) {
  platform::IniFile app_ini(AppIniPath());
  const FormatProfile avi(format_ini_, 104);
  FormatRunValues values;
  values.video_size = "640x360";
  values.video_bit_rate = "700";
  values.audio_bit_rate = "96";
  values.sample_rate = "22050";
  values.channels = "1";
  ApplyFormatRunValues(app_ini, avi, "AVI Video (*.avi)", values);
  const auto read = [&](const char* key) { return app_ini.ReadString("formatInfo104", key, "-"); };
  EXPECT_EQ(read("Description"), "AVI Video (*.avi)");
  EXPECT_EQ(read("iVideoSize"), "-1");
  EXPECT_EQ(read("paraVideoSize"), "640x360");
  EXPECT_EQ(read("iVideoBitRate"), "-1");
  EXPECT_EQ(read("paraVideoBitRate"), "700");
  // A value that is an entry of the list is stored with the entry's index.
  EXPECT_EQ(read("iAudioBitRate"), "4");
  EXPECT_EQ(read("paraAudioBitRate"), "96");
  EXPECT_EQ(read("iSampleRate"), "4");
  EXPECT_EQ(read("paraSampleRate"), "22050");
  EXPECT_EQ(read("iChannel"), "1");
  EXPECT_EQ(read("paraChannel"), "1");
  // What was not given keeps the factory default.
  EXPECT_EQ(read("paraVideoEncoder"), "mpeg4");
  EXPECT_EQ(read("paraAudioEncoder"), "libmp3lame");
  EXPECT_EQ(read("paraZoom"), "full");
}

TEST_F(FormatRunValuesTest, RefusedValuesWriteNothingAndSayWhy) {
  using Field = std::optional<std::string> FormatRunValues::*;
  const Field size = &FormatRunValues::video_size;
  const Field video_bit_rate = &FormatRunValues::video_bit_rate;
  const Field channels = &FormatRunValues::channels;
  const std::string bad_channel =
      "Channel is not a valid value! The format offers: as source, mono 1 channel, stereo 2 "
      "channels (as source, 1 or 2).";
  const struct {
    int code;
    Field field;
    std::string value;
    std::string message;
  } cases[] = {
      {104, size, "641x481",
       "Input Error! Frame Size must be a multiple of 2.\nThe correct value:640x480"},
      {104, size, "wide", "Frame Size is not a valid value!"},
      {104, video_bit_rate, "fast", "Video BitRate is not a valid value!"},
      {104, &FormatRunValues::audio_bit_rate, "1e3", "Audio BitRate is not a valid value!"},
      {104, &FormatRunValues::sample_rate, "as Source", "Audio SampleRate is not a valid value!"},
      {104, channels, "3", bad_channel},
      // DV takes stereo only.
      {108, channels, "1",
       "Channel is not a valid value! The format offers: stereo 2 channels (as source, 1 or 2)."},
      {200, size, "640x480", "The format \"Sound\" has no Frame Size to set."},
      {200, video_bit_rate, "500", "The format \"Sound\" has no Video BitRate to set."},
      // WAV offers no audio bit rates.
      {204, &FormatRunValues::audio_bit_rate, "128",
       "The format \"Sound\" has no Audio BitRate to set."},
  };
  for (const auto& c : cases) {
    FormatRunValues values;
    values.*c.field = c.value;
    // A valid value given with the refused one does not get through either.
    if (c.field != size && c.code == 104) values.video_size = "640x480";
    platform::IniFile app_ini(AppIniPath());
    try {
      ApplyFormatRunValues(app_ini, FormatProfile(format_ini_, c.code), "Sound", values);
      ADD_FAILURE() << "taken: " << c.value;
    } catch (const FormatValueError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
    EXPECT_FALSE(app_ini.SectionExists("formatInfo" + std::to_string(c.code))) << c.value;
  }
}

}  // namespace
}  // namespace korvex::workflow
