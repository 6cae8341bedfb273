#include "platform/staged_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/finished_process.h"
#include "support/lock_holder.h"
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
      {"over an earlier empty file, discarded", "", false, ""},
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

// A name this process reserved stays held while staged files are tried on it and discarded, and
// goes when released; a file of that name that this process did not make is never removed.
TEST_F(StagedFileTest, OnlyNamesThisProcessMadeAreGivenUp) {
  const std::string reserved = Root() + "/reserved.mp4";
  ASSERT_EQ(ReserveNewFile(reserved), 0);
  {
    StagedFile tried;
    ASSERT_EQ(tried.Begin(reserved), 0);
    tried.Discard();
  }
  const std::vector<std::string> held = Entries();
  EXPECT_EQ(held.size(), 2u);
  EXPECT_TRUE(fs::exists(reserved));
  EXPECT_TRUE(std::any_of(held.begin(), held.end(),
                          [](const std::string& name) { return name.ends_with(".names"); }));
  ReleaseReservedFile(reserved);
  EXPECT_TRUE(Entries().empty());

  const std::string users = Root() + "/users.mp4";
  WriteFile(users, "");
  ReleaseReservedFile(users);
  EXPECT_EQ(Entries(), std::vector<std::string>{"users.mp4"});
}

// A run killed after it took its outputs' names, before any of them had a temporary file,
// leaves its placeholders listed in a list nobody holds: the next run removes exactly those,
// never an empty file of the same shape that someone else made, nor one made anew since.
TEST_F(StagedFileTest, PlaceholdersOfAKilledRunAreRemovedByTheNextRun) {
  const int status = testing::RunInChild([this] {
    for (const char* name : {"/a_(new).mp4", "/b_(new).mp4", "/c_(new).mp4"})
      if (ReserveNewFile(Root() + name) != 0) return 1;
    return 0;  // ends without releasing them, as a killed run
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  WriteFile(Root() + "/users_(new).mp4", "");
  fs::remove(Root() + "/c_(new).mp4");
  WriteFile(Root() + "/c_(new).mp4", "");  // the name freed and taken by someone else
  RemoveStaleStagedFiles(Root());
  std::vector<std::string> left = Entries();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"c_(new).mp4", "users_(new).mp4"}));
}

// A temporary file that goes away while it is written (its folder removed and made again, or
// renamed, or the file removed) is known to be gone: publishing it fails and puts nothing, not
// even an empty file, under the final name, nor leaves anything in a folder that was renamed.
TEST_F(StagedFileTest, AVanishedTemporaryFileIsNeverPublished) {
  const std::string folder = Root() + "/out";
  const struct {
    const char* name;
    void (*vanish)(const std::string& folder, const std::string& temp);
  } kCases[] = {
      {"folder removed and made again",
       [](const std::string& f, const std::string&) {
         fs::remove_all(f);
         fs::create_directories(f);
       }},
      {"folder renamed",
       [](const std::string& f, const std::string&) { fs::rename(f, f + ".old"); }},
      {"file removed", [](const std::string&, const std::string& temp) { fs::remove(temp); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::remove_all(folder + ".old");
    fs::create_directories(folder);
    StagedFile file;
    ASSERT_EQ(file.Begin(folder + "/clip.mp4"), 0);
    WriteFile(file.WritePath(), "converted");
    EXPECT_TRUE(file.StillThere());
    c.vanish(folder, file.WritePath());
    EXPECT_FALSE(file.StillThere());
    EXPECT_EQ(file.WrittenSize(), 9);
    EXPECT_EQ(file.Publish(), ENOENT);
    EXPECT_FALSE(fs::exists(folder + "/clip.mp4"));
    // Nothing is left where the folder went either.
    if (fs::exists(folder + ".old")) {
      EXPECT_TRUE(fs::is_empty(folder + ".old"));
    }
  }
}

// Whether a temporary file is left over is decided by its lock, never by the process id in its
// name: a run in another PID namespace (another container, another machine) may show an id
// that means nothing here, and an id that runs here may belong to someone else.
enum class Holder { kNobody, kHiddenProcess, kThisProcess };

TEST_F(StagedFileTest, LeftoversAreTheFilesNobodyHoldsLocked) {
  const std::string dead = std::to_string(testing::FinishedProcessId());
  const std::string alive = std::to_string(::getpid());
  const struct {
    const char* name;
    std::string temp;
    Holder holder;
    bool removed;
  } kCases[] = {
      {"held by a process the test cannot see, its id ended here", ".a.mp4." + dead + ".0.part",
       Holder::kHiddenProcess, false},
      {"held by another file of this process", ".b.mp4." + alive + ".0.part", Holder::kThisProcess,
       false},
      {"held by nobody, its id ended", ".c.mp4." + dead + ".0.part", Holder::kNobody, true},
      {"held by nobody, its id runs", ".d.mp4." + alive + ".0.part", Holder::kNobody, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string temp = Root() + "/" + c.temp;
    const std::string placeholder = Root() + "/" + c.temp.substr(1, 5);
    WriteFile(placeholder, "");
    std::optional<testing::LockHolder> hidden;
    LockedFile here;
    if (c.holder == Holder::kHiddenProcess) {
      hidden.emplace(temp);
      if (!hidden->Hidden())
        std::cerr << "no PID namespace could be made: the holder is only a process whose id the "
                     "file does not carry\n";
    } else {
      WriteFile(temp, "partial");
      if (c.holder == Holder::kThisProcess) {
        ASSERT_EQ(here.Open(temp), LockedFile::Result::kLocked);
      }
    }
    RemoveStaleStagedFiles(Root());
    EXPECT_EQ(fs::exists(temp), !c.removed);
    EXPECT_EQ(fs::exists(placeholder), !c.removed);
    // Once its holder has ended, the file is left over like any other.
    if (hidden) hidden->End();
    here.Close();
    RemoveStaleStagedFiles(Root());
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_FALSE(fs::exists(placeholder));
  }
}

// A run that is still going keeps its own staged file against every cleaner, in any process.
TEST_F(StagedFileTest, ARunningStagedFileSurvivesCleaners) {
  StagedFile file;
  ASSERT_EQ(file.Begin(Root() + "/clip.mp4"), 0);
  WriteFile(file.WritePath(), "converted");
  RemoveStaleStagedFiles(Root());
  ASSERT_TRUE(file.StillThere());
  EXPECT_EQ(file.Publish(), 0);
  EXPECT_EQ(ReadFile(Root() + "/clip.mp4"), "converted");
}

// A cleaner running beside a conversion that is just starting never takes its temporary file,
// nor the name that file leads to: another run would otherwise be given the same name, and one
// of the two outputs would be lost.
TEST_F(StagedFileTest, AStartingStagedFileSurvivesACleanerRunningBeside) {
  std::atomic<bool> done{false};
  std::thread cleaner([&] {
    while (!done) RemoveStaleStagedFiles(Root());
  });
  const std::string final_path = Root() + "/clip.mp4";
  int lost = 0;
  for (int i = 0; i < 3000; ++i) {
    StagedFile file;
    ASSERT_EQ(file.Begin(final_path), 0);
    if (!fs::exists(final_path) || !file.StillThere()) ++lost;
    file.Discard();
  }
  done = true;
  cleaner.join();
  EXPECT_EQ(lost, 0);
}

}  // namespace
}  // namespace korvex::platform
