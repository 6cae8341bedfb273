/*
 * Checks the application's path helpers inside a temporary environment. The settings folder named
 * by KORVEX_APPDATA is created and seeded with the delivered format ini, and data files are looked
 * up beside that ini. Output folders are derived from the home folder, and folder trees are
 * created one missing level at a time.
 */
#include "platform/app_paths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_environment.h"

namespace korvex::platform {
namespace {

class AppPathsTest : public testing::TempEnvironment {};

TEST_F(AppPathsTest, AppDataOverrideIsCreatedAndGetsTheDeliveredFormatIni) {
  const std::string delivered = DeliveredFormatIniPath();
  ASSERT_FALSE(delivered.empty()) << "no delivered data for " << ExecutableFolder();
  EXPECT_TRUE(delivered.ends_with("/share/korvex-video-converter/korvexavimovformat.ini"))
      << delivered;
  const std::string delivered_text = ReadFile(delivered);
  ASSERT_FALSE(delivered_text.empty());

  // Two override forms: a nested path whose levels do not exist yet, and one ending in a slash.
  // AppDataFolder must return each with exactly one trailing slash, so Root()+"/with-slash/" stays
  // as it is while Root()+"/new/deeper" gains a "/".
  for (const char* tail : {"/new/deeper", "/with-slash/"}) {
    const std::string folder = Root() + tail;
    SCOPED_TRACE(folder);
    ::setenv("KORVEX_APPDATA", folder.c_str(), 1);
    const std::string expected = folder.ends_with("/") ? folder : folder + "/";
    EXPECT_EQ(AppDataFolder(), expected);
    EXPECT_TRUE(FolderExists(folder));
    EXPECT_EQ(ReadFile(expected + kFormatIniName), delivered_text);
  }
}

TEST_F(AppPathsTest, PicturesAreFoundBesideTheFormatIni) {
  for (const std::string name :
       {"skin/avimovcover.jpg", "icons/hicolor/128x128/apps/korvex-video-converter.png"}) {
    const std::string picture = DataFilePath(name);
    EXPECT_TRUE(picture.ends_with("/share/korvex-video-converter/" + name)) << picture;
  }
  // A data file that is not found yields the empty string rather than a path.
  EXPECT_EQ(DataFilePath("skin/no-such-picture.png"), "");
}

// The formats it lacks are added after it (see format_ini_upgrade_test); its own lines stay.
TEST_F(AppPathsTest, ExistingFormatIniIsNotOverwritten) {
  // The user's copy is written before the first AppDataFolder call, so that call meets an existing
  // file. Only the start of the copy is compared.
  const std::string copy = AppData() + "/" + kFormatIniName;
  WriteFile(copy, "[Mine]\nedited=1\n");
  EXPECT_EQ(AppDataFolder(), AppData() + "/");
  EXPECT_TRUE(ReadFile(copy).starts_with("[Mine]\nedited=1\n")) << ReadFile(copy);
}

TEST_F(AppPathsTest, OutputFoldersLieInHome) {
  EXPECT_EQ(HomeFolder(), Home());
  EXPECT_EQ(DefaultOutputFolder(), Home() + "/Videos/videoconverter");
  EXPECT_EQ(FallbackOutputFolder(), Home() + "/videoconverter");

  ::unsetenv("HOME");
  const passwd* entry = ::getpwuid(::geteuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(HomeFolder(), entry->pw_dir);
}

TEST_F(AppPathsTest, CreateFolderTreeCreatesEveryMissingLevel) {
  const std::string deep = Root() + "/a/b c/d";
  EXPECT_TRUE(CreateFolderTree(deep));
  EXPECT_TRUE(FolderExists(Root() + "/a"));
  EXPECT_TRUE(FolderExists(deep));
  // A second call on a tree that already exists still succeeds, and a path with a trailing slash
  // is accepted too.
  EXPECT_TRUE(CreateFolderTree(deep));
  EXPECT_TRUE(CreateFolderTree(Root() + "/e/f/"));
  EXPECT_TRUE(FolderExists(Root() + "/e/f"));

  WriteFile(Root() + "/file", "x");
  EXPECT_FALSE(FolderExists(Root() + "/file"));
  // A regular file in the way makes creation below it fail. An empty path is neither created nor
  // reported as an existing folder.
  EXPECT_FALSE(CreateFolderTree(Root() + "/file/below"));
  EXPECT_FALSE(CreateFolderTree(""));
  EXPECT_FALSE(FolderExists(""));
}

}  // namespace
}  // namespace korvex::platform
