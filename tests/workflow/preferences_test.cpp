// The preferences as the Preference dialog reads and writes them.
#include "workflow/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/app_paths.h"
#include "support/temp_environment.h"

namespace korvex::workflow {
namespace {

// Each test gets a fresh AppSettings on an ini file in the app-data folder; Store writes raw text
// into the settings section, so tests can plant values the dialog itself would never save.
class PreferencesTest : public testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    settings_ = std::make_unique<AppSettings>(AppData() + "/korvexavimovconverter.ini");
  }
  void Store(const char* key, const std::string& value) {
    settings_->Ini().WriteString(kSettingsSection, key, value);
  }
  std::unique_ptr<AppSettings> settings_;
};

TEST_F(PreferencesTest, ShownAsSnapshotSavingWillUseThem) {
  // The folder is created first because loading swaps a folder that does not exist for the
  // fallback.
  std::filesystem::create_directories(Home() + "/snaps");
  Store("SnapOutPutDir", Home() + "/snaps");
  Store("snapFullSize", "0");
  Store("snapSmallSize", "1");
  Store("snapBmp", "1");
  Store("snapJpg", "0");
  Store("jpgCmp", "75");
  Store("priority", "3");
  Store("simultaneous", "1");
  const Preferences shown = LoadPreferences(*settings_);
  EXPECT_EQ(shown.snapshot_folder, Home() + "/snaps");
  EXPECT_FALSE(shown.full_size);
  EXPECT_TRUE(shown.small_size);
  EXPECT_TRUE(shown.bmp);
  EXPECT_FALSE(shown.jpg);
  EXPECT_EQ(shown.jpg_quality, 75);
  EXPECT_EQ(shown.priority, 3);
  EXPECT_EQ(shown.files_at_once, 1);
}

TEST_F(PreferencesTest, AFreshFileShowsTheDefaultsAndAnUnwritableFolderIsReplacedAtOnce) {
  // A fresh file loads both sizes and both formats on at quality 30, which is not what
  // DefaultPreferences proposes; loading also writes the fallback folder back, so Folder() reports
  // it too.
  const Preferences shown = LoadPreferences(*settings_);
  // The default folder does not exist yet: the home fallback replaces it, written back.
  EXPECT_EQ(shown.snapshot_folder, platform::FallbackOutputFolder());
  EXPECT_EQ(settings_->Folder(FolderSetting::kSnapshot), platform::FallbackOutputFolder());
  EXPECT_TRUE(shown.full_size && shown.small_size && shown.bmp && shown.jpg);
  EXPECT_EQ(shown.jpg_quality, 30);
  EXPECT_EQ(shown.priority, 1);
  EXPECT_EQ(shown.files_at_once, 1);
}

TEST_F(PreferencesTest, ValuesTheControlsCannotShowAreBroughtIntoRange) {
  const struct {
    const char* key;
    std::string stored;
    int Preferences::*field;
    int shown;
  } cases[] = {
      {"jpgCmp", "0", &Preferences::jpg_quality, 1},
      {"jpgCmp", "500", &Preferences::jpg_quality, 100},
      {"priority", "7", &Preferences::priority, 1},
      {"priority", "-1", &Preferences::priority, 1},
      {"simultaneous", "0", &Preferences::files_at_once, 1},
      {"simultaneous", "4096", &Preferences::files_at_once, MostFilesAtOnce()},
  };
  for (const auto& c : cases) {
    // Cases share one file; a later case either overwrites the same key or reads a different
    // field, so leftovers do not change the outcome.
    Store(c.key, c.stored);
    EXPECT_EQ(LoadPreferences(*settings_).*c.field, c.shown) << c.key << "=" << c.stored;
  }
  // A pair edited by hand to hold neither choice shows its first one chosen.
  Store("snapFullSize", "0");
  Store("snapSmallSize", "0");
  Store("snapBmp", "0");
  Store("snapJpg", "0");
  const Preferences shown = LoadPreferences(*settings_);
  EXPECT_TRUE(shown.full_size);
  EXPECT_FALSE(shown.small_size);
  EXPECT_TRUE(shown.bmp);
  EXPECT_FALSE(shown.jpg);
}

TEST_F(PreferencesTest, SavingWritesEveryKeyInItsOrderWithTheFilesAtOnceLast) {
  Preferences chosen = DefaultPreferences();
  chosen.snapshot_folder = "";
  chosen.small_size = true;
  chosen.jpg = true;
  chosen.jpg_quality = 64;
  chosen.priority = 0;
  chosen.files_at_once = 2;
  chosen.notify_when_done = false;
  SavePreferences(*settings_, chosen);
  // Keys come out in the fixed order below whatever was set; the empty folder is saved as
  // DefaultOutputFolder, full_size stays on from the defaults, and keepAwake keeps its default 1.
  EXPECT_EQ(ReadFile(settings_->Ini().Path()),
            "[settings]\n"
            "SnapOutPutDir=" +
                platform::DefaultOutputFolder() +
                "\n"
                "snapBmp=1\nsnapJpg=1\nsnapFullSize=1\nsnapSmallSize=1\njpgCmp=64\npriority=0\n"
                "keepAwake=1\nnotifyDone=0\nsimultaneous=2\n");
}

TEST_F(PreferencesTest, DefaultsProposeOneFullBmpAtQualityTwenty) {
  const Preferences defaults = DefaultPreferences();
  EXPECT_EQ(defaults.snapshot_folder, platform::DefaultOutputFolder());
  EXPECT_TRUE(defaults.full_size);
  EXPECT_FALSE(defaults.small_size);
  EXPECT_TRUE(defaults.bmp);
  EXPECT_FALSE(defaults.jpg);
  EXPECT_EQ(defaults.jpg_quality, 20);
  EXPECT_EQ(defaults.priority, 1);
  EXPECT_EQ(defaults.files_at_once, 1);
}

}  // namespace
}  // namespace korvex::workflow
