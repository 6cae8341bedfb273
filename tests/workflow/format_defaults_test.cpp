/*
 * Tests FactoryDefaultChoices, which reads a FormatProfile's entry lists and index keys into
 * FormatChoices, and ConfirmedSectionWrites, which turns such choices into the ordered key/value
 * writes for one format section. WriteConfirmedChoices applies those writes to an application ini.
 * Profiles come from the delivered format ini or from small ini files written into a temporary
 * folder. Most checks go through Written, so they look only at the last value of one key.
 */
#include "workflow/format_defaults.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/temp_environment.h"

namespace korvex::workflow {
namespace {

// The value a key ends with after all the writes; nullopt when it is not written.
std::optional<std::string> Written(const SectionWrites& writes, const std::string& key) {
  std::optional<std::string> value;
  for (const auto& [written_key, written_value] : writes) {
    // The loop goes on past a match, so a later write of the same key wins: writes {a=1, a=2} give
    // "2".
    if (written_key == key) value = written_value;
  }
  return value;
}

TEST(FormatDefaultsTest, DefaultThenOkOfTheDeliveredIPodProfile) {
  const platform::IniFile format_ini(KORVEX_DELIVERED_FORMAT_INI);
  const FormatProfile profile(format_ini, 1);
  const FormatChoices choices = FactoryDefaultChoices(profile);
  // Index 0 is the first entry of the profile's video size list, so its text comes with it.
  EXPECT_EQ(choices.video_size.index, 0);
  EXPECT_EQ(choices.video_size.text, "320x240");
  EXPECT_EQ(choices.zoom, 0);

  // The whole list is compared, so order and count both count: Description first, then every index
  // key, then every para key.
  const SectionWrites expected = {
      {"Description", "iPod Video MPEG-4"},
      {"iVideoSize", "0"},
      {"iVideoBitRate", "4"},
      {"iVideoEncoder", "0"},
      {"iFrameRate", "0"},
      {"iSampleRate", "3"},
      {"iAudioBitRate", "3"},
      {"iChannel", "2"},
      {"iVolume", "3"},
      {"iAudioEncoder", "0"},
      {"paraVideoSize", "320x240"},
      {"paraVideoBitRate", "768"},
      {"paraFrameRate", "as source"},
      {"paraZoom", "full"},
      {"paraVideoEncoder", "mpeg4"},
      {"paraSampleRate", "44100"},
      {"paraAudioBitRate", "128"},
      {"paraChannel", "2"},
      {"paraVolume", "256"},
      {"paraAudioEncoder", "libfaac"},
  };
  EXPECT_EQ(ConfirmedSectionWrites(profile, "iPod Video MPEG-4", choices), expected);
}

// An audio format has no video lists: its video fields are empty and select nothing.
TEST(FormatDefaultsTest, DefaultsOfAnAudioFormatSelectNoVideoEntries) {
  const platform::IniFile format_ini(KORVEX_DELIVERED_FORMAT_INI);
  // Profile 200 is an audio format, so its video lists are empty.
  const FormatProfile profile(format_ini, 200);
  const SectionWrites writes =
      ConfirmedSectionWrites(profile, "MP3", FactoryDefaultChoices(profile));
  EXPECT_EQ(Written(writes, "iVideoSize"), "-1");
  EXPECT_EQ(Written(writes, "iVideoEncoder"), "-1");
  // An empty video size or frame rate is still written as empty text, while an encoder that maps
  // to no value is left out.
  EXPECT_EQ(Written(writes, "paraVideoSize"), "");
  EXPECT_EQ(Written(writes, "paraFrameRate"), "");
  EXPECT_EQ(Written(writes, "paraVideoEncoder"), std::nullopt);
  EXPECT_EQ(Written(writes, "paraAudioEncoder"), "libmp3lame");
  EXPECT_EQ(Written(writes, "paraSampleRate"), "44100");
}

// Both ini paths lie in the fixture's temporary AppData folder, so each test starts from the files
// it writes itself.
class FormatDefaultsIniTest : public testing::TempEnvironment {
 protected:
  std::string FormatIniPath() const { return AppData() + "/korvexavimovformat.ini"; }
  std::string AppIniPath() const { return AppData() + "/korvexavimovconverter.ini"; }
};

TEST_F(FormatDefaultsIniTest, IndexOutsideItsListSelectsNothing) {
  WriteFile(FormatIniPath(),
            "[formatInfo5]\nVolume=50%,100%\niVolume=2\nChannel=as source\niChannel=-1\n"
            "SampleRate=8000,16000\n");
  const platform::IniFile format_ini(FormatIniPath());
  // iVolume=2 is past the two-entry volume list (indices 0 and 1), and iChannel=-1 selects nothing
  // in a one-entry list.
  const FormatChoices choices = FactoryDefaultChoices(FormatProfile(format_ini, 5));
  EXPECT_EQ(choices.volume.index, -1);
  EXPECT_EQ(choices.volume.text, "");
  EXPECT_EQ(choices.channel.index, -1);
  EXPECT_EQ(choices.sample_rate.index, 0) << "a missing index key means the first entry";
  EXPECT_EQ(choices.sample_rate.text, "8000");
}

TEST_F(FormatDefaultsIniTest, EntriesAndTheValuesOkStoresForThem) {
  WriteFile(FormatIniPath(), "[formatInfo5]\nFormat=mp4\n");
  const platform::IniFile format_ini(FormatIniPath());
  const FormatProfile profile(format_ini, 5);
  struct Case {
    FormatChoices choices;
    const char* key;
    std::optional<std::string> value;
  };
  // Each case starts from default-constructed FormatChoices and changes one field, so the key
  // checked reflects only that field.
  auto with = [](auto setter) {
    FormatChoices choices;
    setter(choices);
    return choices;
  };
  const Case cases[] = {
      {with([](FormatChoices& c) {
         // Volume entries store 256 for 100%, 64 for 25% and 1024 for 400%. 225%, non-numeric text
         // and index -1 store nothing, even when the text is "100%".
         c.volume = {3, "100%"};
       }),
       "paraVolume", "256"},
      {with([](FormatChoices& c) {
         c.volume = {0, "25%"};
       }),
       "paraVolume", "64"},
      {with([](FormatChoices& c) {
         c.volume = {11, "400%"};
       }),
       "paraVolume", "1024"},
      {with([](FormatChoices& c) {
         c.volume = {8, "225%"};
       }),
       "paraVolume", std::nullopt},
      {with([](FormatChoices& c) {
         c.volume = {0, "loud%"};
       }),
       "paraVolume", std::nullopt},
      {with([](FormatChoices& c) {
         c.volume = {-1, "100%"};
       }),
       "paraVolume", std::nullopt},
      {with([](FormatChoices& c) {
         c.channel = {0, "as source"};
       }),
       "paraChannel", "as source"},
      {with([](FormatChoices& c) {
         // Channel text maps "mono 1 channel" to "1" and "stereo 2 channels" to "2", and keeps "as
         // source". The match is case-sensitive, so "Stereo" stores nothing.
         c.channel = {1, "mono 1 channel"};
       }),
       "paraChannel", "1"},
      {with([](FormatChoices& c) {
         c.channel = {2, "stereo 2 channels"};
       }),
       "paraChannel", "2"},
      {with([](FormatChoices& c) {
         c.channel = {2, "Stereo 2 channels"};
       }),
       "paraChannel", std::nullopt},
      {with([](FormatChoices& c) { c.zoom = 2; }), "paraZoom", "pan"},
      {with([](FormatChoices& c) { c.zoom = 3; }), "paraZoom", "center"},
      {with([](FormatChoices& c) { c.zoom = -1; }), "paraZoom", std::nullopt},
      {with([](FormatChoices& c) {
         // Encoder names map to library names, e.g. XVID to libxvid and libamr_nb to
         // libopencore_amrnb. Names without a mapping, such as THEORA or Speex, store nothing.
         c.video_encoder = {1, "XVID"};
       }),
       "paraVideoEncoder", "libxvid"},
      {with([](FormatChoices& c) {
         c.video_encoder = {0, "THEORA"};
       }),
       "paraVideoEncoder", std::nullopt},
      {with([](FormatChoices& c) {
         c.audio_encoder = {0, "libamr_nb"};
       }),
       "paraAudioEncoder", "libopencore_amrnb"},
      {with([](FormatChoices& c) {
         c.audio_encoder = {0, "Speex"};
       }),
       "paraAudioEncoder", std::nullopt},
      {with([](FormatChoices& c) {
         // A typed video size has index -1 and still stores its text, unlike a list field such as
         // volume.
         c.video_size = {-1, "641x480"};
       }),
       "paraVideoSize", "641x480"},
      {with([](FormatChoices& c) {
         c.video_size = {-1, "641x480"};
       }),
       "iVideoSize", "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // An empty description is passed because these cases look only at the para and index keys.
    EXPECT_EQ(Written(ConfirmedSectionWrites(profile, "", c.choices), c.key), c.value);
  }
}

TEST_F(FormatDefaultsIniTest, GsmForcesEightKilohertzMono) {
  WriteFile(FormatIniPath(), "[formatInfo5]\nFormat=mp4\n");
  const platform::IniFile format_ini(FormatIniPath());
  FormatChoices choices;
  choices.sample_rate = {-1, "48000"};
  choices.channel = {2, "stereo 2 channels"};
  choices.audio_encoder = {0, "GSM"};
  // The chosen 48000 and stereo are overridden, because the GSM encoder stores 8000 and one
  // channel whatever the other choices say.
  const SectionWrites writes = ConfirmedSectionWrites(FormatProfile(format_ini, 5), "", choices);
  EXPECT_EQ(Written(writes, "paraAudioEncoder"), "libgsm");
  EXPECT_EQ(Written(writes, "paraSampleRate"), "8000");
  EXPECT_EQ(Written(writes, "paraChannel"), "1");
}

// Only valid H.264 settings of the profile are copied, and only with an H.264 encoder.
TEST_F(FormatDefaultsIniTest, H264ExtrasAreCopiedWhenValid) {
  WriteFile(FormatIniPath(),
            "[formatInfo5]\nparaBitExact=TRUE\nparaMaxBitrate=2500\nparaBufferSize=0\n"
            "paraLevel=3.1\nparaQscale=\nparaGop=250\nparaCoder=0\n"
            "[formatInfo6]\nparaBitExact=yes\nparaMaxBitrate=-1\nparaCoder=-1\nparaGop=12\n");
  const platform::IniFile format_ini(FormatIniPath());
  FormatChoices h264;
  // Lowercase "h264" is enough to select libx264 and so to copy the extras.
  h264.video_encoder = {0, "h264"};
  const SectionWrites writes = ConfirmedSectionWrites(FormatProfile(format_ini, 5), "", h264);
  EXPECT_EQ(Written(writes, "paraVideoEncoder"), "libx264");
  EXPECT_EQ(Written(writes, "paraBitExact"), "TRUE");
  EXPECT_EQ(Written(writes, "paraMaxBitrate"), "2500");
  // In section 5, a buffer size of 0, level 3.1 and an empty Qscale are dropped, while TRUE, 2500,
  // 250 and coder 0 are copied.
  EXPECT_EQ(Written(writes, "paraBufferSize"), std::nullopt);
  EXPECT_EQ(Written(writes, "paraLevel"), std::nullopt);
  EXPECT_EQ(Written(writes, "paraQscale"), std::nullopt);
  EXPECT_EQ(Written(writes, "paraGop"), "250");
  EXPECT_EQ(Written(writes, "paraCoder"), "0");

  // Section 6 shows which values are dropped: "yes" for bit-exact and -1 for max bitrate and
  // coder. Its GOP of 12 is still copied.
  const SectionWrites invalid = ConfirmedSectionWrites(FormatProfile(format_ini, 6), "", h264);
  EXPECT_EQ(Written(invalid, "paraBitExact"), std::nullopt);
  EXPECT_EQ(Written(invalid, "paraMaxBitrate"), std::nullopt);
  EXPECT_EQ(Written(invalid, "paraCoder"), std::nullopt);
  EXPECT_EQ(Written(invalid, "paraGop"), "12");

  FormatChoices mpeg4;
  mpeg4.video_encoder = {0, "MPEG-4"};
  // The MPEG-4 encoder reads the same section 5 but copies no GOP, because the extras follow the
  // encoder.
  EXPECT_EQ(Written(ConfirmedSectionWrites(FormatProfile(format_ini, 5), "", mpeg4), "paraGop"),
            std::nullopt);
}

// Keys that the choices map to nothing keep what the section held.
TEST_F(FormatDefaultsIniTest, WritingKeepsTheKeysItDoesNotWrite) {
  WriteFile(FormatIniPath(), "[formatInfo5]\nFormat=mp4\n");
  WriteFile(AppIniPath(),
            "[settings]\nFormatCode=5\n[formatInfo5]\nparaVideoEncoder=libx264\nparaVolume=512\n"
            "paraZoom=pan\n");
  const platform::IniFile format_ini(FormatIniPath());
  platform::IniFile app_ini(AppIniPath());
  FormatChoices choices;
  choices.video_encoder = {0, "THEORA"};
  choices.volume = {8, "225%"};
  choices.video_size = {3, "640x480"};
  // Profile code 5 selects section formatInfo5 of the app ini, and "Five" becomes its Description.
  WriteConfirmedChoices(app_ini, FormatProfile(format_ini, 5), "Five", choices);
  // THEORA and 225% map to nothing and zoom is not written, so the values already there survive.
  // The video size and volume index are overwritten, and the settings section is left alone.
  EXPECT_EQ(app_ini.ReadString("formatInfo5", "paraVideoEncoder", ""), "libx264");
  EXPECT_EQ(app_ini.ReadString("formatInfo5", "paraVolume", ""), "512");
  EXPECT_EQ(app_ini.ReadString("formatInfo5", "paraZoom", ""), "pan");
  EXPECT_EQ(app_ini.ReadString("formatInfo5", "paraVideoSize", ""), "640x480");
  EXPECT_EQ(app_ini.ReadString("formatInfo5", "iVolume", ""), "8");
  EXPECT_EQ(app_ini.ReadString("formatInfo5", "Description", ""), "Five");
  EXPECT_EQ(app_ini.ReadString("settings", "FormatCode", ""), "5");
}

}  // namespace
}  // namespace korvex::workflow
