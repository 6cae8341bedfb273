/*
 * Tests the merge that brings a user's format ini up to date with the delivered one.
 * WithMissingSections appends only the delivered sections the copy lacks, each with its leading
 * comment lines, and leaves the copy's bytes, values and section letter case untouched. The
 * start-up tests then call AppDataFolder on a copy in a temporary settings folder. They check that
 * the update keeps the user's values and the file's mode, that a second start adds nothing, and
 * that a copy which is a symbolic link is left alone.
 */
#include "platform/format_ini_upgrade.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "support/temp_environment.h"

namespace korvex::platform {
namespace {

// Delivered text with a file-level comment and two sections, each preceded by its own comment
// block. The empty-copy case shows that the file-level comment does not travel with a section into
// the merged copy.
constexpr const char* kDelivered =
    "; the delivered profiles\n"
    "\n"
    "; Old format\n"
    "[formatInfo0]\n"
    "Format=mov\n"
    "\n"
    "; New format,\n"
    "; two lines of comment\n"
    "[formatInfo300]\n"
    "Format=mp4\n"
    "VideoOptions=vtag=hvc1\n"
    "\n";

struct MergeCase {
  const char* what;
  const char* copy;
  const char* merged;
};

TEST(FormatIniUpgradeTest, AddsOnlyTheMissingSectionsAndKeepsTheCopysBytes) {
  // The expected results show the rules. Section names match regardless of letter case, and each
  // added section is preceded by an empty line. Added lines use the copy's line ending (CRLF in
  // the third case), and a copy without a final line end gets one before the addition.
  const MergeCase cases[] = {
      {"nothing missing: the copy as it is, its own values and letter case kept",
       "[FORMATINFO0]\nFormat=avi\n[formatinfo300]\nFormat=mkv\n",
       "[FORMATINFO0]\nFormat=avi\n[formatinfo300]\nFormat=mkv\n"},
      {"one missing: it follows with its comments, the copy's value stays",
       "; mine\n[formatInfo0]\nFormat=avi\n",
       "; mine\n[formatInfo0]\nFormat=avi\n\n; New format,\n; two lines of comment\n"
       "[formatInfo300]\nFormat=mp4\nVideoOptions=vtag=hvc1\n"},
      {"a copy without a final line end and in CRLF lines", "[formatInfo300]\r\nFormat=webm",
       "[formatInfo300]\r\nFormat=webm\r\n\r\n; Old format\r\n[formatInfo0]\r\nFormat=mov\r\n"},
      {"an empty copy gets every section", "",
       "\n; Old format\n[formatInfo0]\nFormat=mov\n\n; New format,\n; two lines of comment\n"
       "[formatInfo300]\nFormat=mp4\nVideoOptions=vtag=hvc1\n"},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string merged = WithMissingSections(c.copy, kDelivered);
    EXPECT_EQ(merged, c.merged);
    // Merging the result a second time must return it byte for byte.
    EXPECT_EQ(WithMissingSections(merged, kDelivered), merged) << "a second update adds nothing";
  }
}

class FormatIniStartTest : public testing::TempEnvironment {
 protected:
  std::string Copy() const { return AppData() + "/" + kFormatIniName; }
};

// A settings folder from an earlier version: its copy knows only some of today's formats, and
// the user changed values in it. The next start adds the rest and changes none of those.
TEST_F(FormatIniStartTest, AStartAddsTheNewFormatsToAnOlderCopyAndKeepsItsValues) {
  const std::string older =
      "[formatInfo0]\r\nFormat=mov\r\nVideoBitRate=as source,999\r\niVideoBitRate=1\r\n"
      "[formatInfo206]\r\nFormat=ac3\r\nAudioBitRate=448\r\n";
  WriteFile(Copy(), older);
  ::chmod(Copy().c_str(), 0640);
  EXPECT_EQ(AppDataFolder(), AppData() + "/");

  const std::string updated = ReadFile(Copy());
  EXPECT_TRUE(updated.starts_with(older));
  const IniFile copy(Copy());
  const IniFile delivered(DeliveredFormatIniPath());
  EXPECT_EQ(copy.ReadString("formatInfo0", "VideoBitRate", ""), "as source,999");
  EXPECT_EQ(copy.ReadString("formatInfo0", "iVideoBitRate", ""), "1");
  EXPECT_EQ(copy.ReadString("formatInfo206", "AudioBitRate", ""), "448");
  for (const char* section : {"formatInfo1", "formatInfo100", "formatInfo207", "formatInfo208",
                              "formatInfo300", "formatInfo301", "formatInfo302", "formatInfo303"}) {
    SCOPED_TRACE(section);
    ASSERT_TRUE(copy.SectionExists(section));
    for (const char* key : {"Format", "FileExt", "VideoEncoder", "AudioEncoder", "iVideoSize"}) {
      EXPECT_EQ(copy.ReadString(section, key, "<none>"), delivered.ReadString(section, key, "?"))
          << key;
    }
  }
  struct stat info {};
  ASSERT_EQ(::stat(Copy().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "the update keeps the file's permissions";

  // A second start on the already updated copy must leave its bytes unchanged.
  AppDataFolder();
  EXPECT_EQ(ReadFile(Copy()), updated) << "the next start finds nothing to add";
}

// A link stays the file the user pointed it at: it is neither replaced nor written through.
TEST_F(FormatIniStartTest, ACopyThatIsALinkIsLeftAlone) {
  const std::string target = Root() + "/elsewhere.ini";
  WriteFile(target, "[formatInfo0]\nFormat=mov\n");
  std::filesystem::create_directories(AppData());
  // The copy's name is made a link to a file outside the settings folder before the first start.
  std::filesystem::create_symlink(target, Copy());
  AppDataFolder();
  EXPECT_TRUE(std::filesystem::is_symlink(Copy()));
  EXPECT_EQ(ReadFile(target), "[formatInfo0]\nFormat=mov\n");
}

}  // namespace
}  // namespace korvex::platform
