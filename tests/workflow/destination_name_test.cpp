#include "workflow/destination_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/file_lock.h"
#include "support/fake_dialogs.h"
#include "support/finished_process.h"
#include "support/temp_environment.h"

namespace korvex::workflow {
namespace {

namespace fs = std::filesystem;

class DestinationNameTest : public testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    settings_.emplace(AppData() + "/korvexavimovconverter.ini");
    settings_->SetFolder(FolderSetting::kOutput, Out());
  }
  std::string Out() const { return Root() + "/out"; }
  void Touch(const std::string& name) { WriteFile(Out() + "/" + name, ""); }

  std::optional<AppSettings> settings_;
  testing::FakeDialogs dialogs_;
};

TEST_F(DestinationNameTest, FirstFreeNumberAfterTheTakenNames) {
  struct Case {
    std::vector<std::string> existing;
    std::string name;
  };
  const Case cases[] = {
      {{}, "holiday_(new).mov"},
      {{"holiday_(new).mov"}, "holiday_(new_1).mov"},
      {{"holiday_(new).mov", "holiday_(new_1).mov"}, "holiday_(new_2).mov"},
      {{"holiday_(new).mov", "holiday_(new_2).mov"}, "holiday_(new_1).mov"},
      {{"holiday_(new).mp4", "holiday.mov", "holiday_(new)_ipod.mov"}, "holiday_(new).mov"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Out());
    for (const std::string& name : c.existing) Touch(name);
    EXPECT_EQ(DestinationName("/videos/holiday.avi", ".mov", *settings_, dialogs_),
              Out() + "/" + c.name);
  }
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(DestinationNameTest, OnlyTheLastExtensionOfTheSourceIsDropped) {
  EXPECT_EQ(DestinationName("/v/a.b.avi", "_ipod.mp4", *settings_, dialogs_),
            Out() + "/a.b_(new)_ipod.mp4");
  EXPECT_EQ(DestinationName("/v/noext", ".mp4", *settings_, dialogs_), Out() + "/noext_(new).mp4");
}

TEST_F(DestinationNameTest, FolderIsCreatedAndAFolderAtTheNameCountsAsTaken) {
  settings_->SetFolder(FolderSetting::kOutput, Out() + "/deeper/");
  fs::create_directories(Out() + "/deeper/clip_(new).mp4");
  EXPECT_EQ(DestinationName("/v/clip.avi", ".mp4", *settings_, dialogs_),
            Out() + "/deeper/clip_(new_1).mp4");
  EXPECT_TRUE(fs::is_directory(Out() + "/deeper"));
}

TEST_F(DestinationNameTest, FolderThatCannotBeMadeGivesNamesInTheDefaultFolder) {
  WriteFile(Root() + "/blocker", "a file where a folder should be");
  settings_->SetFolder(FolderSetting::kOutput, Root() + "/blocker/out");
  EXPECT_EQ(DestinationName("/v/clip.avi", ".mp4", *settings_, dialogs_),
            Home() + "/Videos/videoconverter/clip_(new).mp4");
  EXPECT_EQ(dialogs_.messages.size(), 1u);
}

// A name taken for a conversion is an empty file until the conversion replaces it, so jobs
// whose sources share a base name, in one batch or in runs side by side, never get the same
// output; a name given up while still empty is free again.
TEST_F(DestinationNameTest, ReservedNamesAreTakenUntilReleased) {
  Touch("clip_(new).mp4");
  const std::string first = ReserveDestinationName("/a/clip.avi", ".mp4", *settings_, dialogs_);
  EXPECT_EQ(first, Out() + "/clip_(new_1).mp4");
  EXPECT_EQ(ReserveDestinationName("/b/clip.mov", ".mp4", *settings_, dialogs_),
            Out() + "/clip_(new_2).mp4");
  EXPECT_EQ(ReadFile(first), "");
  EXPECT_EQ(DestinationName("/b/clip.mov", ".mp4", *settings_, dialogs_),
            Out() + "/clip_(new_3).mp4")
      << "the proposed name passes over the taken ones";

  ReleaseDestinationName(first);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(ReserveDestinationName("/c/clip.mkv", ".mp4", *settings_, dialogs_), first);

  WriteFile(first, "converted");
  ReleaseDestinationName(first);
  EXPECT_EQ(ReadFile(first), "converted") << "a file with content is never given up";
}

// Names taken from many threads at once are all different: taking one is a single step.
TEST_F(DestinationNameTest, NamesTakenAtOnceAreAllDifferent) {
  constexpr int kThreads = 4, kNamesEach = 8;
  std::vector<std::vector<std::string>> taken(kThreads);
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      AppSettings settings(AppData() + "/korvexavimovconverter.ini");
      testing::FakeDialogs dialogs;
      --waiting;
      while (waiting > 0) std::this_thread::yield();
      for (int i = 0; i < kNamesEach; ++i)
        taken[t].push_back(ReserveDestinationName("/v/clip.avi", ".mp4", settings, dialogs));
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> names;
  for (const auto& of_thread : taken) names.insert(of_thread.begin(), of_thread.end());
  EXPECT_EQ(names.size(), static_cast<size_t>(kThreads * kNamesEach));
  EXPECT_EQ(names.count(Out() + "/clip_(new_31).mp4"), 1u);
}

// A conversion killed while it wrote left its hidden temporary file and the empty file that
// held its name; the next name taken in that folder frees both, but never touches what a
// running conversion (one that holds its temporary file locked) is writing.
TEST_F(DestinationNameTest, LeftoversOfKilledConversionsAreRemoved) {
  const pid_t gone = testing::FinishedProcessId();
  const std::string stale = ".clip_(new).mp4." + std::to_string(gone) + ".0.part";
  const std::string running = ".clip_(new_1).mp4." + std::to_string(getpid()) + ".0.part";
  Touch("clip_(new).mp4");
  WriteFile(Out() + "/" + stale, "partial");
  Touch("clip_(new_1).mp4");
  WriteFile(Out() + "/" + running, "partial");
  platform::LockedFile running_lock;
  ASSERT_EQ(running_lock.Open(Out() + "/" + running), platform::LockedFile::Result::kLocked);
  Touch("other.mp4");

  EXPECT_EQ(ReserveDestinationName("/v/clip.avi", ".mp4", *settings_, dialogs_),
            Out() + "/clip_(new).mp4");
  EXPECT_TRUE(fs::exists(Out() + "/" + running));
  EXPECT_FALSE(fs::exists(Out() + "/" + stale));
  EXPECT_TRUE(fs::exists(Out() + "/clip_(new_1).mp4"));
  EXPECT_TRUE(fs::exists(Out() + "/other.mp4"));
}

// A given name (from an output name template) is taken exactly, in folders made for it. What
// has it already decides the reason: a finished output, a name held by a conversion under way,
// or something else. The name that a killed conversion held is free again.
TEST_F(DestinationNameTest, GivenNamesAreTakenExactlyOrSayWhatHasThem) {
  const std::string fresh = Out() + "/2019/june/clip.mp4";
  EXPECT_EQ(StateOfGivenName(fresh), GivenNameState::kFree);
  EXPECT_EQ(ReserveGivenName(fresh), "");
  EXPECT_EQ(ReadFile(fresh), "");
  EXPECT_EQ(StateOfGivenName(fresh), GivenNameState::kHeld);
  EXPECT_EQ(ReserveGivenName(fresh),
            "its output name " + fresh + " is held by another conversion under way");

  WriteFile(fresh, "converted");
  EXPECT_EQ(StateOfGivenName(fresh), GivenNameState::kFinished);
  EXPECT_EQ(ReserveGivenName(fresh),
            "its output " + fresh + " already exists (--skip-done skips such inputs)");
  EXPECT_EQ(ReadFile(fresh), "converted");

  const std::string folder = Out() + "/folder.mp4";
  fs::create_directories(folder);
  const std::string link = Out() + "/link.mp4";
  fs::create_symlink(fresh, link);
  for (const std::string& other : {folder, link}) {
    EXPECT_EQ(StateOfGivenName(other), GivenNameState::kOther) << other;
    EXPECT_EQ(ReserveGivenName(other),
              "something that is not a finished output has its output name " + other);
  }

  const std::string killed = Out() + "/killed.mp4";
  const std::string left_by_killed =
      Out() + "/.killed.mp4." + std::to_string(testing::FinishedProcessId()) + ".0.part";
  Touch("killed.mp4");
  WriteFile(left_by_killed, "partial");
  EXPECT_EQ(ReserveGivenName(killed), "");
  EXPECT_FALSE(fs::exists(left_by_killed));
  EXPECT_EQ(StateOfGivenName(killed), GivenNameState::kHeld);
}

}  // namespace
}  // namespace korvex::workflow
