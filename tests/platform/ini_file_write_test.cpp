// How a write reaches the disk: atomically, reporting failures, and without losing a
// concurrent writer's key.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "ini_test_util.h"
#include "platform/ini_file.h"
#include "support/child_process.h"
#include "support/temp_environment.h"

namespace korvex::platform {
namespace {

using testing::FolderEntries;
using testing::RunInChild;

// Fixture whose settings file lies in the temporary settings folder. old_text_ holds a comment,
// two sections and an empty line, so that rewrites can be compared byte for byte.
class IniFileWriteTest : public testing::TempEnvironment {
 protected:
  std::string Path() const { return AppData() + "/settings.ini"; }
  const std::string old_text_ = "; kept\n[General]\nZoom=2\n\n[Paths]\nOutput=/videos\n";
};

// A child writes a value far larger than its file size limit allows, so the write of the
// temporary file fails half-way: with SIGXFSZ ignored the write reports EFBIG, with the
// default action the kernel kills the writer in the middle of its write.
TEST_F(IniFileWriteTest, InterruptedWriteLeavesTheOldFileWhole) {
  struct Case {
    const char* name;
    bool killed;
  };
  // Both cases expect the old file intact afterwards. Only the case where the write fails checks
  // the folder at once, because a killed writer's partial file is only gone after the next write.
  for (const Case& c : {Case{"write fails", false}, Case{"writer killed", true}}) {
    SCOPED_TRACE(c.name);
    WriteFile(Path(), old_text_);
    // RunInChild gives the child's wait status. Exit code 2 means the limit could not be set, 3
    // that IniFileError was reported, and 0 that the write did not fail.
    const int status = RunInChild([&] {
      ::signal(SIGXFSZ, c.killed ? SIG_DFL : SIG_IGN);
      // Soft and hard limits of 1024 bytes, far below the 1 MiB value (1 << 20) written next, so
      // the whole file can never be written.
      const rlimit limit{1024, 1024};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
      try {
        IniFile(Path()).WriteString("General", "Big", std::string(1 << 20, 'x'));
      } catch (const IniFileError&) {
        return 3;
      }
      return 0;
    });
    if (c.killed) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
      EXPECT_EQ(FolderEntries(AppData()), std::set<std::string>{"settings.ini"});
    }
    EXPECT_EQ(ReadFile(Path()), old_text_);

    // The next write starts from the old text; a killed writer's partial file is gone.
    IniFile(Path()).WriteString("Paths", "Snapshots", "/pictures");
    // Paths is the file's last section, so the new key is expected as one more line at the very
    // end of the old text.
    EXPECT_EQ(ReadFile(Path()), old_text_ + "Snapshots=/pictures\n");
    EXPECT_EQ(FolderEntries(AppData()), std::set<std::string>{"settings.ini"});
  }
}

TEST_F(IniFileWriteTest, WriteThatCannotReachTheFileReportsThePath) {
  WriteFile(Root() + "/plain-file", "not a folder");
  std::filesystem::create_directories(Root() + "/folder-as-file/settings.ini");
  // Four ways the write cannot reach its file: a parent that is a regular file, a missing folder
  // under /proc, /proc/self where no file can be made, and a folder standing where the file should
  // be. Each must throw an IniFileError whose message contains the path.
  const std::string paths[] = {
      Root() + "/plain-file/settings.ini",
      "/proc/korvex-no-such-folder/settings.ini",
      "/proc/self/settings.ini",
      Root() + "/folder-as-file/settings.ini",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    try {
      IniFile(path).WriteString("S", "k", "v");
      ADD_FAILURE() << "the write did not fail";
    } catch (const IniFileError& error) {
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
  }
  // The folder standing in the file's place must be neither replaced nor joined by a leftover
  // temporary file.
  EXPECT_EQ(FolderEntries(Root() + "/folder-as-file"), std::set<std::string>{"settings.ini"});
}

TEST_F(IniFileWriteTest, WriteKeepsTheFileModeAndASymbolicLink) {
  const std::string real = Root() + "/real/settings.ini";
  WriteFile(real, old_text_);
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  // A relative link from the settings folder to the real file. The write must go through it to the
  // target, keep the target's 0640 mode, and leave no temporary file beside the target.
  std::filesystem::create_symlink("../real/settings.ini", Path());

  IniFile(Path()).WriteString("General", "Zoom", "3");

  EXPECT_TRUE(std::filesystem::is_symlink(Path()));
  EXPECT_EQ(ReadFile(real), "; kept\n[General]\nZoom=3\n\n[Paths]\nOutput=/videos\n");
  struct stat info {};
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(FolderEntries(Root() + "/real"), std::set<std::string>{"settings.ini"});
}

// A file that exists but cannot be read must not be replaced by a file holding one key.
TEST_F(IniFileWriteTest, WriteRefusesToReplaceAFileItCannotRead) {
  WriteFile(Path(), old_text_);
  // These modes let an unprivileged child enter and write the settings folder, while the file
  // itself is write-only (0200), so only reading it fails.
  ASSERT_EQ(::chmod(Root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(AppData().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(Path().c_str(), 0200), 0);
  const int status = RunInChild([&] {
    // Exit code 2 marks a setup where reading cannot be denied (privileges not dropped, or the
    // file still readable), and the test is then skipped. Code 3 means the error named the path, 4
    // that it did not.
    if (!testing::BecomeUnprivileged()) return 2;
    if (::access(Path().c_str(), R_OK) == 0) return 2;
    try {
      IniFile(Path()).WriteString("General", "Zoom", "3");
    } catch (const IniFileError& error) {
      return std::string(error.what()).find(Path()) != std::string::npos ? 3 : 4;
    }
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot take the read permission away";
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(ReadFile(Path()), old_text_);
  EXPECT_EQ(FolderEntries(AppData()), std::set<std::string>{"settings.ini"});
}

TEST_F(IniFileWriteTest, ConcurrentWritersLoseNoKey) {
  constexpr int kWrites = 40;
  // Each thread opens its own IniFile on the same path and writes 40 distinct keys one at a time.
  // Every write must therefore keep the other thread's latest keys, and a lost update shows as
  // fewer than 2 * 40 = 80 keys.
  auto writer = [this](const std::string& prefix) {
    IniFile ini(Path());
    try {
      for (int i = 0; i < kWrites; ++i) ini.WriteInteger("Keys", prefix + std::to_string(i), i);
    } catch (const IniFileError& error) {
      ADD_FAILURE() << error.what();
    }
  };
  std::thread first(writer, "a");
  std::thread second(writer, "b");
  first.join();
  second.join();

  IniFile ini(Path());
  EXPECT_EQ(ini.ReadSectionKeys("Keys").size(), 2u * kWrites);
  for (int i = 0; i < kWrites; ++i) {
    EXPECT_EQ(ini.ReadInteger("Keys", "a" + std::to_string(i), -1), i);
    EXPECT_EQ(ini.ReadInteger("Keys", "b" + std::to_string(i), -1), i);
  }
  EXPECT_EQ(FolderEntries(AppData()), std::set<std::string>{"settings.ini"});
}

}  // namespace
}  // namespace korvex::platform
