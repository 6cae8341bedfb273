/*
 * Tests the rules for recognising media files: IsMediaFileName goes by the last extension in any
 * letter case, AddCommandFilters gives the add dialog its three filters, and ExpandDroppedPaths
 * replaces each dropped folder by the visible media files directly in it while keeping other paths
 * as given. Only the dropped-path test touches the disk, under the root that TempEnvironment
 * provides.
 */
#include "workflow/media_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/temp_environment.h"

namespace korvex::workflow {
namespace {

// Exact, case-sensitive comparison, so "*.avi" and "*.AVI" must each be listed to count.
bool HasPattern(const platform::FileFilter& filter, const std::string& pattern) {
  return std::find(filter.patterns.begin(), filter.patterns.end(), pattern) !=
         filter.patterns.end();
}

TEST(MediaFilesTest, KnowsMediaNamesInAnyLetterCase) {
  // Only the final extension of the last path part counts: "x.tar.flac" is media, "clip.avi.part"
  // and "/videos.mp4/x" are not, and "avi" or "clip." has none.
  const struct {
    const char* name;
    bool media;
  } cases[] = {
      {"clip.avi", true},       {"CLIP.AVI", true},       {"song.Mp3", true}, {"/a/b/c.mkv", true},
      {"x.tar.flac", true},     {"notes.txt", false},     {"avi", false},     {"clip.", false},
      {"clip.avi.part", false}, {"/videos.mp4/x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsMediaFileName(c.name), c.media) << c.name;
}

TEST(MediaFilesTest, AddFilterOffersAviThenEveryMediaPatternInBothCasesThenAll) {
  const std::vector<platform::FileFilter> filters = AddCommandFilters();
  ASSERT_EQ(filters.size(), 3u);
  EXPECT_EQ(filters[0].name, "AVI files");
  EXPECT_EQ(filters[0].patterns, std::vector<std::string>{"*.avi"});
  EXPECT_EQ(filters[1].name, "Media files");
  // Each listed extension must appear both as given and fully upper-cased.
  for (const std::string& extension : MediaFileExtensions()) {
    std::string upper = extension;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_TRUE(HasPattern(filters[1], "*." + extension)) << extension;
    EXPECT_TRUE(HasPattern(filters[1], "*." + upper)) << extension;
  }
  for (const char* pattern : {"*.avi", "*.MOV", "*.mkv", "*.mp3", "*.M4A", "*.flac"}) {
    EXPECT_TRUE(HasPattern(filters[1], pattern)) << pattern;
  }
  EXPECT_EQ(filters[2].name, "All files");
  EXPECT_EQ(filters[2].patterns, std::vector<std::string>{"*"});
}

class DroppedPathsTest : public testing::TempEnvironment {};

TEST_F(DroppedPathsTest, FolderGivesItsVisibleMediaFilesByNameAndOtherPathsStay) {
  const std::string folder = Root() + "/drop";
  for (const char* name :
       {"b.MP4", "a.avi", "C.mkv", "notes.txt", ".hidden.avi", "inner/deep.avi", "sub.avi/x"}) {
    WriteFile(folder + "/" + name, "x");
  }
  const std::string single = Root() + "/notes.txt";
  WriteFile(single, "x");
  const std::string missing = Root() + "/missing.avi";

  // Order follows the inputs, a folder expands in place, and its files sort without regard to case
  // ("C.mkv" after "b.MP4"); the hidden file, the non-media file, the file in a subfolder and the
  // folder named "sub.avi" are left out, while a missing path is kept.
  EXPECT_EQ(ExpandDroppedPaths({single, folder, missing}),
            (std::vector<std::string>{single, folder + "/a.avi", folder + "/b.MP4",
                                      folder + "/C.mkv", missing}));
  std::filesystem::create_directory(Root() + "/empty");
  // An empty folder expands to nothing rather than staying in the list as itself.
  EXPECT_TRUE(ExpandDroppedPaths({Root() + "/empty"}).empty());
}

}  // namespace
}  // namespace korvex::workflow
