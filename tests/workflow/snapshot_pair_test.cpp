/*
 * Tests SaveSnapshotPair, which writes a full-size and a small picture into the snapshot folder
 * held by AppSettings, each as BMP, JPEG or both. The size and format switches in the settings,
 * and whether each picture is given and non-empty, decide which of the four files appear. A folder
 * that cannot be made is reported through the fake dialogs and replaced by a default folder; a
 * file that cannot be written raises EngineException.
 */
#include "workflow/snapshot_pair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/bitmap/bmp_file.h"
#include "engine/bitmap/jpeg_file.h"
#include "engine/engine_exception.h"
#include "support/fake_dialogs.h"
#include "support/temp_environment.h"

namespace korvex::workflow {
namespace {

namespace fs = std::filesystem;
using engine::Bitmap24;

// Fills every pixel from its coordinates and a seed, so full and small differ in both size and
// content.
Bitmap24 Pattern(int width, int height, int seed) {
  Bitmap24 picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.SetPixel(x, y, x * 7 + seed, y * 5, seed * 3);
  }
  return picture;
}

class SnapshotPairTest : public testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    settings.emplace(AppData() + "/korvexavimovconverter.ini");
    // The snapshot setting points at a nested folder the test does not create, so saving must make
    // it.
    settings->SetFolder(FolderSetting::kSnapshot, Folder());
  }

  std::string Folder() const { return Home() + "/shots/deeper"; }
  std::string PathOf(const char* name) const { return Folder() + "/" + name; }

  std::vector<std::string> FilesIn(const std::string& folder) const {
    std::vector<std::string> names;
    // A missing folder lists as empty instead of throwing, which the case with no pictures relies
    // on.
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    // Sorted so the comparison does not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
  }

  // The file holds the picture, as BMP or as the JPEG of the stored quality.
  void ExpectPictureFile(const std::string& path, const Bitmap24& picture) const {
    if (path.ends_with(".bmp")) {
      EXPECT_TRUE(engine::ReadBmpFile(path) == picture) << path;
    } else {
      // JPEG is lossy, so the file is compared with a fresh encoding at the quality the settings
      // hold now, not decoded.
      const std::vector<uint8_t> expected = engine::EncodeJpeg(picture, settings->JpgQuality());
      EXPECT_EQ(ReadFile(path), std::string(expected.begin(), expected.end())) << path;
    }
  }

  std::optional<AppSettings> settings;
  testing::FakeDialogs dialogs;
  const Bitmap24 full = Pattern(64, 36, 1);
  const Bitmap24 small = Pattern(37, 21, 2);
};

TEST_F(SnapshotPairTest, DefaultsWriteFourFilesInAFolderMadeForThemAndReplaceThemNextTime) {
  SaveSnapshotPair(&full, &small, *settings, dialogs);
  // The expected list must itself be in sorted order, since FilesIn sorts and the comparison is
  // exact.
  EXPECT_EQ(FilesIn(Folder()), (std::vector<std::string>{kSnapshotFullBmp, kSnapshotFullJpg,
                                                         kSnapshotSmallBmp, kSnapshotSmallJpg}));
  ExpectPictureFile(PathOf(kSnapshotFullBmp), full);
  ExpectPictureFile(PathOf(kSnapshotFullJpg), full);
  ExpectPictureFile(PathOf(kSnapshotSmallBmp), small);
  ExpectPictureFile(PathOf(kSnapshotSmallJpg), small);
  EXPECT_TRUE(dialogs.messages.empty());

  // A second snapshot replaces the files of the first.
  const Bitmap24 later = Pattern(20, 10, 9);
  SaveSnapshotPair(&later, &small, *settings, dialogs);
  ExpectPictureFile(PathOf(kSnapshotFullBmp), later);
  ExpectPictureFile(PathOf(kSnapshotFullJpg), later);
}

TEST_F(SnapshotPairTest, SettingsAndMissingPicturesChooseTheFiles) {
  // A default-constructed picture counts as missing, like a null pointer.
  const Bitmap24 empty;
  struct Case {
    const char* name;
    std::function<void(platform::IniFile&)> settings;
    const Bitmap24* full;
    const Bitmap24* small;
    std::vector<std::string> files;
  };
  const std::function<void(platform::IniFile&)> defaults = [](platform::IniFile&) {};
  const Case cases[] = {
      {"no full size",
       [](platform::IniFile& ini) { ini.WriteBool("settings", "snapFullSize", false); },
       &full,
       &small,
       {kSnapshotSmallBmp, kSnapshotSmallJpg}},
      {"no small size",
       [](platform::IniFile& ini) { ini.WriteBool("settings", "snapSmallSize", false); },
       &full,
       &small,
       {kSnapshotFullBmp, kSnapshotFullJpg}},
      {"no BMP",
       [](platform::IniFile& ini) { ini.WriteBool("settings", "snapBmp", false); },
       &full,
       &small,
       {kSnapshotFullJpg, kSnapshotSmallJpg}},
      {"no JPEG, quality ignored",
       [](platform::IniFile& ini) {
         ini.WriteBool("settings", "snapJpg", false);
         ini.WriteInteger("settings", "jpgCmp", 0);
       },
       &full,
       &small,
       {kSnapshotFullBmp, kSnapshotSmallBmp}},
      {"JPEG quality 90",
       [](platform::IniFile& ini) { ini.WriteInteger("settings", "jpgCmp", 90); },
       &full,
       &small,
       {kSnapshotFullBmp, kSnapshotFullJpg, kSnapshotSmallBmp, kSnapshotSmallJpg}},
      {"no full picture", defaults, nullptr, &small, {kSnapshotSmallBmp, kSnapshotSmallJpg}},
      {"empty full picture", defaults, &empty, &small, {kSnapshotSmallBmp, kSnapshotSmallJpg}},
      {"no picture at all", defaults, nullptr, nullptr, {}},
  };
  for (const Case& c : cases) {
    // Each case starts from no folder and no ini file, then writes the folder setting again before
    // applying its one change to the defaults.
    fs::remove_all(Folder());
    fs::remove(AppData() + "/korvexavimovconverter.ini");
    settings->SetFolder(FolderSetting::kSnapshot, Folder());
    c.settings(settings->Ini());

    SaveSnapshotPair(c.full, c.small, *settings, dialogs);
    std::vector<std::string> expected = c.files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(Folder()), expected) << c.name;
    for (const std::string& name : c.files) {
      // Names starting with "Snapshot_full" must hold the full picture and the rest the small one;
      // for JPEGs the check uses the quality the case stored.
      ExpectPictureFile(Folder() + "/" + name, name.starts_with("Snapshot_full") ? full : small);
    }
  }
}

// The snapshot under way goes where the setting points from now on, not into the folder that
// could not be made.
TEST_F(SnapshotPairTest, FolderThatCannotBeMadeSendsThisSnapshotToTheDefaultFolder) {
  // A regular file where a parent folder is needed makes the folder impossible to create.
  WriteFile(Home() + "/blocker", "a file where a folder should be");
  settings->SetFolder(FolderSetting::kSnapshot, Home() + "/blocker/shots");
  const std::string default_folder = Home() + "/Videos/videoconverter";

  SaveSnapshotPair(&full, &small, *settings, dialogs);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  // The message text is compared exactly, spacing included.
  EXPECT_EQ(dialogs.messages[0].text, "Cannot create output directory:" + Home() +
                                          "/blocker/shots.It will create default directory " +
                                          default_folder + "!");
  // The setting itself is rewritten to the default folder, so later snapshots go there too.
  EXPECT_EQ(settings->Folder(FolderSetting::kSnapshot), default_folder);
  EXPECT_EQ(FilesIn(default_folder),
            (std::vector<std::string>{kSnapshotFullBmp, kSnapshotFullJpg, kSnapshotSmallBmp,
                                      kSnapshotSmallJpg}));
}

TEST_F(SnapshotPairTest, FileThatCannotBeWrittenIsAnErrorNamingIt) {
  // A folder at the small BMP's path makes writing that file fail.
  ASSERT_TRUE(fs::create_directories(PathOf(kSnapshotSmallBmp)));  // a folder in its place
  try {
    SaveSnapshotPair(&full, &small, *settings, dialogs);
    FAIL() << "no error";
  } catch (const engine::EngineException& error) {
    EXPECT_NE(std::string(error.what())
                  .find("Cannot write the picture " + PathOf(kSnapshotSmallBmp) + ": "),
              std::string::npos)
        << error.what();
  }
  ExpectPictureFile(PathOf(kSnapshotFullBmp), full);  // written before the failure
}

}  // namespace
}  // namespace korvex::workflow
