#include "platform/staged_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_environment.h"

namespace korvex::platform {
namespace {

namespace fs = std::filesystem;

class StagedFileTest : public testing::TempEnvironment {
 protected:
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Root())) {
      const std::string name = entry.path().filename().string();
      if (name != "home" && name != "appdata") names.push_back(name);
    }
    return names;
  }
};

// Only a published file reaches its name; a discarded one leaves the name as it found it, and
// nothing temporary stays in either case.
TEST_F(StagedFileTest, OnlyAPublishedFileReachesItsName) {
  const struct {
    const char* name;
    std::optional<std::string> before;
    bool publish;
    std::optional<std::string> after;
  } kCases[] = {
      {"new name, published", std::nullopt, true, "converted"},
      {"new name, discarded", std::nullopt, false, std::nullopt},
      {"over an earlier file, published", "earlier", true, "converted"},
      {"over an earlier file, discarded", "earlier", false, "earlier"},
  };
  const std::string target = Root() + "/clip.mp4";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove(target);
    if (c.before) WriteFile(target, *c.before);
    StagedFile file;
    ASSERT_EQ(file.Begin(target), 0);
    EXPECT_EQ(ReadFile(target), c.before.value_or("")) << "the name is held, the file untouched";
    EXPECT_EQ(fs::path(file.WritePath()).parent_path(), fs::path(Root()));
    WriteFile(file.WritePath(), "converted");
    if (c.publish) {
      EXPECT_EQ(file.Publish(), 0);
    } else {
      file.Discard();
    }
    if (c.after) {
      EXPECT_EQ(Entries(), std::vector<std::string>{"clip.mp4"});
      EXPECT_EQ(ReadFile(target), *c.after);
    } else {
      EXPECT_TRUE(Entries().empty());
    }
  }
}

// A program that must end at once discards every pending file, whichever thread writes it;
// their owners' later calls change nothing.
TEST_F(StagedFileTest, PendingFilesAreDiscardedAtOnce) {
  StagedFile first, second;
  ASSERT_EQ(first.Begin(Root() + "/a.avi"), 0);
  ASSERT_EQ(second.Begin(Root() + "/b.avi"), 0);
  WriteFile(first.WritePath(), "partial");
  DiscardPendingStagedFiles();
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(first.Publish(), 0);
  EXPECT_TRUE(Entries().empty());
}

// A name so long that the temporary name cannot repeat it still gets its file.
TEST_F(StagedFileTest, LongestNamesAreStagedToo) {
  const std::string target = Root() + "/" + std::string(250, 'n') + ".mp4";
  StagedFile file;
  ASSERT_EQ(file.Begin(target), 0);
  EXPECT_LE(fs::path(file.WritePath()).filename().string().size(), 255u);
  WriteFile(file.WritePath(), "converted");
  ASSERT_EQ(file.Publish(), 0);
  EXPECT_EQ(ReadFile(target), "converted");
}

}  // namespace
}  // namespace korvex::platform
