// The mount lookup against mount tables written by the test: the longest mount point wins,
// only at folder boundaries, escapes in mount points are decoded, links are followed.
#include "platform/mounts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_environment.h"

namespace korvex::platform {
namespace {

// Fixture that writes its own mount table in the temporary folder. The root is made canonical so
// the mount points written into the table match paths after their links are resolved.
class MountsTest : public testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    root_ = std::filesystem::canonical(Root()).string();
    table_ = root_ + "/mounts";
  }
  void WriteTable(const std::string& lines) { WriteFile(table_, lines); }

  std::string root_;
  std::string table_;
};

TEST_F(MountsTest, TypeIsThatOfTheLongestMountPointHoldingThePath) {
  // In these table lines \040 in a mount point stands for a space. Two mounts share root_/over,
  // with the udf one listed later, and the line with too few fields must be skipped.
  WriteTable(
      "/dev/sda1 / ext4 rw 0 0\n"
      "/dev/sr0 " +
      root_ +
      "/cd iso9660 ro 0 0\n"
      "/dev/sdb1 " +
      root_ +
      "/My\\040Disc udf ro 0 0\n"
      "tmpfs " +
      root_ +
      "/over tmpfs rw 0 0\n"
      "/dev/sr1 " +
      root_ +
      "/over udf ro 0 0\n"
      "broken line\n");
  struct Case {
    std::string path;
    std::string type;
  };
  // For example, root_/cd/../films must resolve to root_/films, which lies outside /cd, so only
  // the / mount holds it and its type is ext4.
  const Case cases[] = {
      {"/usr/share", "ext4"},
      {root_ + "/cd", "iso9660"},
      {root_ + "/cd/films/new", "iso9660"},
      {root_ + "/cdrom/films", "ext4"},  // a longer name is not a folder below /cd
      {root_ + "/cd/../films", "ext4"},
      {root_ + "/My Disc/a", "udf"},
      {root_ + "/over/x", "udf"},  // the later mount covers the earlier one
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MountFileSystemType(c.path, table_), c.type) << c.path;
  }
  // The iso9660 and udf mounts count as optical discs, while a path under the ext4 root does not.
  EXPECT_TRUE(IsOpticalDiscPath(root_ + "/cd/films", table_));
  EXPECT_TRUE(IsOpticalDiscPath(root_ + "/My Disc", table_));
  EXPECT_FALSE(IsOpticalDiscPath(root_ + "/home", table_));
}

TEST_F(MountsTest, LinkIntoADiscCountsAsTheDisc) {
  std::filesystem::create_directories(root_ + "/cd/films");
  std::filesystem::create_directory_symlink(root_ + "/cd/films", root_ + "/link");
  WriteTable("/dev/sda1 / ext4 rw 0 0\n/dev/sr0 " + root_ + "/cd iso9660 ro 0 0\n");
  EXPECT_TRUE(IsOpticalDiscPath(root_ + "/link", table_));
  EXPECT_TRUE(IsOpticalDiscPath(root_ + "/link/new", table_));
}

TEST_F(MountsTest, VolumesAreTheMountsBelowMediaMntAndRunMedia) {
  // The expected list keeps the table's order and drops the repeated /mnt/backup line. It decodes
  // the escaped space and leaves out /mediafiles, whose name only begins with "media", as well as
  // / and /proc.
  WriteTable(
      "/dev/sda1 / ext4 rw 0 0\n"
      "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
      "/dev/sdb1 /run/media/ann/USB\\040Stick vfat rw 0 0\n"
      "/dev/sdc1 /mnt/backup ext4 rw 0 0\n"
      "/dev/sdc1 /mnt/backup ext4 rw 0 0\n"
      "/dev/sda2 /mediafiles ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n");
  EXPECT_EQ(VolumeMountPoints(table_),
            (std::vector<std::string>{"/media/cdrom", "/run/media/ann/USB Stick", "/mnt/backup"}));
}

// A table path that cannot be read gives an empty type, no disc and no volumes, rather than an
// error.
TEST_F(MountsTest, UnreadableTableTellsNothing) {
  EXPECT_EQ(MountFileSystemType("/", root_ + "/missing"), "");
  EXPECT_FALSE(IsOpticalDiscPath("/", root_ + "/missing"));
  EXPECT_TRUE(VolumeMountPoints(root_ + "/missing").empty());
}

// Without a table argument the lookup reads the system's own table, where the root must have some
// type.
TEST(Mounts, TheSystemTableKnowsTheRoot) { EXPECT_NE(MountFileSystemType("/"), ""); }

}  // namespace
}  // namespace korvex::platform
