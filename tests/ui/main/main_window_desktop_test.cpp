// The main window on the desktop, with stand-ins for the desktop's services on the private
// buses: the computer kept awake while a batch converts, the taskbar's progress, the
// notification at the end, and the job list kept across starts.
#include <QPlainTextEdit>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/sample_media.h"
#include "main_window_test_support.h"
#include "platform/app_paths.h"
#include "support/desktop_stand_ins.h"
#include "ui/dialogs/progress_window.h"
#include "ui/main/desktop_companion.h"
#include "workflow/job_list_file.h"

namespace korvex::ui {
namespace {

namespace fs = std::filesystem;
using fixtures::Sample;
using platform::DialogResult;
using testing::DesktopStandIns;
using workflow::RowOutcome;

constexpr int kWaitMs = 10'000;

class MainWindowDesktopTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    PrepareWindow();
  }
  // The output folder, and no window of the application in front, as when the user has gone.
  void PrepareWindow() {
    fs::create_directories(OutputFolder());
    window->Settings().SetFolder(workflow::FolderSetting::kOutput, OutputFolder());
    // The window never counts as looked at, so a finished batch is always notified unless a test
    // sets otherwise.
    window->Desktop().SetLookedAt([] { return false; });
  }
  // A new window reads the saved job list again, and it needs the output folder and the looked-at
  // check set once more.
  void Reopen() {
    OpenWindow();
    PrepareWindow();
  }
  // The job list file in the application's data folder, the one a new window reads at start.
  std::string ListPath() const { return AppData() + "/" + workflow::kJobListFileName; }
  std::string Log() const {
    return window->findChild<QPlainTextEdit*>("mmoLog")->toPlainText().toStdString();
  }
  static std::vector<testing::StandInNotification> Notifications(const DesktopStandIns& s) {
    std::lock_guard lock(s.Record().mutex);
    return s.Record().notifications;
  }
};

// The lock is taken when the batch starts and closed when it ends, however it ends: every file
// done, the user's stop, a file that fails.
TEST_F(MainWindowDesktopTest, TheLockIsHeldWhileTheBatchConvertsAndClosedWhenItEnds) {
  const DesktopStandIns stand_ins({.logind = true, .notifications = true});
  const struct {
    const char* how;
    // Runs while the batch converts; null means the file is left to finish.
    std::function<void()> during;
    RowOutcome outcome;
  } endings[] = {
      {"finished", nullptr, RowOutcome::kFinished},
      // Stopped once the file has shown its progress: a file stopped before it began is no
      // stopped file.
      {"stopped",
       [this] {
         ASSERT_TRUE(
             QTest::qWaitFor([&] { return !window->Jobs().Row(0).Progress.empty(); }, kWaitMs));
         Click("btnCancel");
       },
       RowOutcome::kStopped},
      // The output's folder goes while the file is written: the file fails.
      {"failed", [this] { fs::remove_all(OutputFolder()); }, RowOutcome::kFailed},
  };
  // A single row, converted again for each ending.
  AddThroughDialog({fixtures::SamplePath(Sample::kMkvMinute)});
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.how);
    // Made again each round, because the failed ending removes the folder.
    fs::create_directories(OutputFolder());
    // -1 stays when the callback never ran, which the check below also catches.
    int open_while_running = -1;
    RunBatch([&] {
      // Read before the ending's action, while the file is still being converted.
      open_while_running = stand_ins.OpenLocks();
      if (ending.during) ending.during();
    });
    EXPECT_EQ(open_while_running, 1);
    // Cancel closes the progress window before the run has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Batch().Running(); }, kWaitMs));
    EXPECT_EQ(window->Jobs().Row(0).Outcome, ending.outcome);
    // Waited for, since the lock can close a moment after the run ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stand_ins.OpenLocks() == 0; }, kWaitMs));
  }
  std::lock_guard lock(stand_ins.Record().mutex);
  // One inhibit per batch: three endings, three batches.
  EXPECT_EQ(stand_ins.Record().logind_inhibits.size(), 3u);
  // With logind answering, the log has no warning about sleep.
  EXPECT_EQ(Log().find("may go to sleep"), std::string::npos) << Log();
}

TEST_F(MainWindowDesktopTest, TheEndIsNotifiedAndItsActionOpensTheOutputFolder) {
  const DesktopStandIns stand_ins({.logind = true, .notifications = true});
  AddThroughDialog({fixtures::SamplePath(Sample::kMkvMinute)});
  RunBatch();
  std::vector<testing::StandInNotification> shown = Notifications(stand_ins);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].summary, "Conversion finished");
  EXPECT_EQ(shown[0].body, "1 of 1 file converted");
  // The action's key, then its label.
  EXPECT_EQ(shown[0].actions, (QStringList{"open-folder", "Open folder"}));

  opened_folders.clear();  // the progress window's own "open the folder" choice
  // Invokes the action as the notification service does when the user picks it.
  stand_ins.InvokeAction(shown[0].id, "open-folder");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !opened_folders.empty(); }, kWaitMs));
  EXPECT_EQ(opened_folders, std::vector<std::string>{OutputFolder()});
}

TEST_F(MainWindowDesktopTest, ThePreferencesAndAWindowInFrontHoldTheDesktopBack) {
  const DesktopStandIns stand_ins({.logind = true, .notifications = true});
  // Counts are totals over the rounds so far: awake off adds no lock (1) but a notification (2),
  // notify off adds a lock (2) and no notification (2), and a window in front adds a lock (3) but
  // holds the notification back (2).
  const struct {
    const char* what;
    bool keep_awake;
    bool notify;
    bool looked_at;
    size_t locks;
    size_t notifications;
  } cases[] = {
      {"both on", true, true, false, 1, 1},
      {"awake off", false, true, false, 1, 2},
      {"notify off", true, false, false, 2, 2},
      {"window in front", true, true, true, 3, 2},
  };
  AddThroughDialog({fixtures::SamplePath(Sample::kMkvMinute)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::IniFile& ini = window->Settings().Ini();
    ini.WriteBool(workflow::kSettingsSection, "keepAwake", c.keep_awake);
    ini.WriteBool(workflow::kSettingsSection, "notifyDone", c.notify);
    window->Desktop().SetLookedAt([&] { return c.looked_at; });
    RunBatch();
    std::lock_guard lock(stand_ins.Record().mutex);
    EXPECT_EQ(stand_ins.Record().logind_inhibits.size(), c.locks);
    EXPECT_EQ(stand_ins.Record().notifications.size(), c.notifications);
  }
}

TEST_F(MainWindowDesktopTest, NoWayToKeepAwakeIsOneLineInTheLogForAllBatches) {
  // No service stands in, so keeping the computer awake cannot work.
  const DesktopStandIns stand_ins({});
  AddThroughDialog({fixtures::SamplePath(Sample::kMkvMinute)});
  RunBatch();
  RunBatch();
  const std::string log = Log();
  // Two batches ran, yet searching on past the first warning finds no second one.
  const size_t first = log.find("The computer may go to sleep while converting");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("The computer may go to sleep", first + 1), std::string::npos) << log;
  // The warning names the logind service it tried.
  EXPECT_NE(log.find("org.freedesktop.login1"), std::string::npos) << log;
}

TEST_F(MainWindowDesktopTest, TheTaskbarFollowsTheBatchAndIsClearedAtItsEnd) {
  const DesktopStandIns stand_ins({.logind = true});
  AddThroughDialog(
      {fixtures::SamplePath(Sample::kMkvVideoOnly), fixtures::SamplePath(Sample::kAviMpeg4Mp3)});
  RunBatch();
  const auto updates = [&] {
    std::lock_guard lock(stand_ins.Record().mutex);
    return stand_ins.Record().launcher_updates;
  };
  // The last update hides the progress: the batch's end has cleared the taskbar.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !updates().empty() && !updates().back().progress_visible; }, kWaitMs));
  const std::vector<testing::LauncherUpdate> got = updates();
  // At least the start, the full progress and the clearing.
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got.front().progress, 0.0);
  // The count is the files still to convert: 2 at the start.
  EXPECT_EQ(got.front().count, 2);
  EXPECT_TRUE(got.front().progress_visible);
  // Up to the second-to-last update, progress never falls and the count never rises.
  for (size_t i = 1; i + 1 < got.size(); ++i) {
    EXPECT_GE(got[i].progress, got[i - 1].progress) << i;
    EXPECT_LE(got[i].count, got[i - 1].count) << i;
  }
  // The second-to-last update is the finished state, 1.0 with 0 files left; the last one clears
  // it.
  EXPECT_EQ(got[got.size() - 2].progress, 1.0);
  EXPECT_EQ(got[got.size() - 2].count, 0);
  EXPECT_FALSE(got.back().count_visible);
}

// The list with its edits and outcomes is there again at the next start.
TEST_F(MainWindowDesktopTest, TheListWithItsEditsAndOutcomesSurvivesARestart) {
  const DesktopStandIns stand_ins({.logind = true});
  AddThroughDialog(
      {fixtures::SamplePath(Sample::kMkvMinute), fixtures::SamplePath(Sample::kAviMpeg4Mp3)});
  // Row 1 unchecked, so only row 0 is converted and finishes.
  window->Jobs().SetChecked(1, false);
  RunBatch();
  workflow::TlvFilesRecord& record = window->Jobs().Record(1);
  record.Brightness = 300;  // as the crop dialog leaves it: the record changed directly
  record.Watermarks.push_back({});
  record.Watermarks.back().WmText = "Mine";
  // Saved explicitly after the direct record changes, which are not saved otherwise here.
  window->Desktop().SaveList();
  const std::string before = workflow::JobListText(window->Jobs());

  Reopen();
  ASSERT_EQ(window->Jobs().Count(), 2);
  EXPECT_EQ(workflow::JobListText(window->Jobs()), before);
  EXPECT_EQ(window->Jobs().Row(0).Outcome, RowOutcome::kFinished);
  EXPECT_EQ(window->Jobs().Row(0).Progress, "100%");
  // The unchecked state is kept as well.
  EXPECT_FALSE(window->Jobs().Row(1).Checked);
  EXPECT_EQ(window->Jobs().Record(1).Watermarks.at(0).WmText, "Mine");
  EXPECT_TRUE(Find<QWidget>("btnStart")->isEnabled());
  EXPECT_TRUE(dialogs.messages.empty());  // nothing was left unfinished: nothing is offered

  // An empty list is kept too: the next start shows no rows.
  Click("btnClear");
  Reopen();
  EXPECT_EQ(window->Jobs().Count(), 0);
}

// A batch killed after its first file: the next start offers the other two, and Yes converts
// exactly them.
TEST_F(MainWindowDesktopTest, AnInterruptedBatchIsOfferedForContinuingWithItsUnfinishedFiles) {
  const DesktopStandIns stand_ins({.logind = true});
  AddThroughDialog({fixtures::SamplePath(Sample::kMkvVideoOnly),
                    fixtures::SamplePath(Sample::kAviMpeg4Mp3),
                    fixtures::SamplePath(Sample::kMp4H264Aac)});
  workflow::JobList& jobs = window->Jobs();
  // Outcomes as a batch killed after its first file leaves them.
  jobs.SetOutcome(0, RowOutcome::kFinished);
  jobs.SetOutcome(1, RowOutcome::kQueued);
  jobs.SetOutcome(2, RowOutcome::kQueued);
  const std::string killed = workflow::JobListText(jobs);
  // The window goes first and the file is written after it, so the next start reads this text.
  window.reset();
  TempEnvironment::WriteFile(ListPath(), killed);

  dialogs.message_replies.push_back(DialogResult::Yes);
  Reopen();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window->Jobs().Row(2).Outcome == RowOutcome::kFinished; }, 60'000));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  // "2 files" counts the two queued rows.
  EXPECT_EQ(dialogs.messages[0].text,
            "The last conversion was interrupted before it finished 2 files. Continue converting "
            "them now?");
  EXPECT_EQ(window->Jobs().Row(1).Outcome, RowOutcome::kFinished);
  EXPECT_FALSE(window->Jobs().Row(0).Checked);  // done before: not converted again
  EXPECT_EQ(fs::directory_iterator(OutputFolder()) == fs::directory_iterator(), false);
  size_t outputs = 0;
  // Two outputs: rows 1 and 2, not row 0 again.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(OutputFolder())) ++outputs;
  EXPECT_EQ(outputs, 2u);

  // Declined, the files stay in the list and are no longer offered.
  window.reset();
  TempEnvironment::WriteFile(ListPath(), killed);
  dialogs.messages.clear();
  dialogs.message_replies.push_back(DialogResult::No);
  Reopen();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.empty(); }, kWaitMs));
  // Declined, no row counts as unfinished any more.
  EXPECT_TRUE(workflow::UnfinishedRows(window->Jobs()).empty());
  Reopen();
  // Gives the new window's start a moment to ask, should it ask; the count must stay 1.
  QTest::qWait(50);
  EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(MainWindowDesktopTest, AnUnreadableListIsMovedAsideAndAVanishedSourceIsSkippedByStart) {
  const DesktopStandIns stand_ins({.logind = true});
  window.reset();
  // Text that is no job list.
  TempEnvironment::WriteFile(ListPath(), "not a job list\n");
  Reopen();
  EXPECT_EQ(window->Jobs().Count(), 0);
  // The unreadable file is moved aside under a ".bad" suffix.
  EXPECT_TRUE(fs::exists(ListPath() + ".bad"));
  EXPECT_NE(Log().find("cannot be read"), std::string::npos) << Log();

  const std::string source = Root() + "/soon gone.mkv";
  fs::copy_file(fixtures::SamplePath(Sample::kMkvVideoOnly), source);
  AddThroughDialog({source});
  window.reset();
  // The source goes while no window is open, so the next start finds it missing.
  fs::remove(source);
  Reopen();
  ASSERT_EQ(window->Jobs().Count(), 1);
  // The row stays, marked as missing, instead of being dropped.
  EXPECT_EQ(window->Jobs().Row(0).Progress, "Missing");
  EXPECT_NE(Log().find(source + " is missing"), std::string::npos) << Log();
  Click("btnStart");
  // Start refuses with a message naming the missing source, and no batch runs.
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_NE(dialogs.messages.back().text.find(source), std::string::npos);
  EXPECT_FALSE(window->Batch().Running());
}

TEST_F(MainWindowDesktopTest, TooLittleRoomAsksAndNoStartsNothing) {
  AddThroughDialog({fixtures::SamplePath(Sample::kAviMpeg4Mp3)});
  // Every folder is reported with 0 bytes free, so the room check fails and the user is asked.
  window->Batch().SetFreeSpaceProbe([](const std::string&) { return std::optional<int64_t>(0); });
  dialogs.message_replies.push_back(DialogResult::No);
  Click("btnStart");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].text.find("has 0 MB free"), std::string::npos);
  EXPECT_FALSE(window->Batch().Running());
  EXPECT_TRUE(fs::is_empty(OutputFolder()));  // the name taken for the output is given up
  // The row is left as it was before Start.
  EXPECT_EQ(window->Jobs().Row(0).Outcome, RowOutcome::kNone);
}

}  // namespace
}  // namespace korvex::ui
