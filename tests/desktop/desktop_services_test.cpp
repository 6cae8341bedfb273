/*
 * Checks the three desktop helpers against the services a DesktopStandIns object provides while it
 * lives, reading what those services recorded under the record's mutex. The SleepInhibitor tests
 * establish the order of preference: logind first, then the portal, then the screensaver. When
 * none of them answers, Hold returns one message naming each way tried, and an empty string after
 * that. The DesktopNotifier test checks the texts shown and that only the right action of the
 * right notification calls the folder callback. The LauncherEntry test checks that repeated
 * updates are dropped, shares past the end are clamped and Clear hides both values; effects
 * arriving over the bus are awaited with QTest::qWaitFor.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "desktop/desktop_notifier.h"
#include "desktop/launcher_entry.h"
#include "desktop/sleep_inhibitor.h"
#include "support/desktop_stand_ins.h"

namespace korvex::desktop {
namespace {

using testing::DesktopStandIns;

// Upper bound for each wait on an effect that arrives asynchronously; qWaitFor returns as soon as
// its condition holds, so this only lengthens a failing run.
constexpr int kWaitMs = 5000;

TEST(SleepInhibitorTest, LogindLockIsHeldUntilReleasedOrTheInhibitorGoes) {
  // All three ways are offered, so choosing logind shows it is preferred over the other two.
  const DesktopStandIns stand_ins({.logind = true, .portal = true, .screensaver = true});
  {
    SleepInhibitor awake;
    // Hold returns an empty string when a way answered and a message otherwise.
    EXPECT_EQ(awake.Hold(), "");
    EXPECT_EQ(awake.Path(), AwakePath::kLogind);
    {
      // The brace scope drops this lock before the qWaitFor calls below, so the services can keep
      // updating the record while the test waits.
      std::lock_guard lock(stand_ins.Record().mutex);
      ASSERT_EQ(stand_ins.Record().logind_inhibits.size(), 1u);
      // logind's Inhibit takes what, who, why and mode in that order; index 2 is left unchecked.
      const QStringList& asked = stand_ins.Record().logind_inhibits[0];
      EXPECT_EQ(asked.value(0), "sleep:idle");
      EXPECT_EQ(asked.value(1), "Korvex Video Converter");
      EXPECT_EQ(asked.value(3), "block");
      // The portal and the screensaver were not needed.
      EXPECT_TRUE(stand_ins.Record().portal_flags.empty());
      EXPECT_EQ(stand_ins.Record().screensaver_inhibits, 0);
    }
    // The lock counts as open only once the call has completed on the bus side, hence the wait
    // rather than a direct check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stand_ins.OpenLocks() == 1; }, kWaitMs));
    // A second Hold keeps the one lock.
    EXPECT_EQ(awake.Hold(), "");
    // Release closes the lock and resets Path to kNone, as the next two checks show.
    awake.Release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return stand_ins.OpenLocks() == 0; }, kWaitMs));
    EXPECT_EQ(awake.Path(), AwakePath::kNone);

    EXPECT_EQ(awake.Hold(), "");  // held again, then let go by the destructor
    EXPECT_TRUE(QTest::qWaitFor([&] { return stand_ins.OpenLocks() == 1; }, kWaitMs));
  }
  // Leaving the scope above destroyed the inhibitor, which must have closed the second lock.
  EXPECT_TRUE(QTest::qWaitFor([&] { return stand_ins.OpenLocks() == 0; }, kWaitMs));
}

TEST(SleepInhibitorTest, WithoutLogindThePortalThenTheScreensaverKeepTheComputerAwake) {
  // Each case gets its own DesktopStandIns inside the loop, so the services of one case are gone
  // before the next case starts.
  const struct {
    const char* what;
    DesktopStandIns::Services services;
    AwakePath path;
  } cases[] = {
      {"portal and screensaver", {.portal = true, .screensaver = true}, AwakePath::kPortal},
      {"screensaver only", {.screensaver = true}, AwakePath::kScreenSaver},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DesktopStandIns stand_ins(c.services);
    SleepInhibitor awake;
    EXPECT_EQ(awake.Hold(), "");
    EXPECT_EQ(awake.Path(), c.path);
    awake.Release();
    // The lock is declared after stand_ins and awake, so it is released before they are destroyed
    // at the end of the iteration.
    std::lock_guard lock(stand_ins.Record().mutex);
    const testing::StandInRecord& record = stand_ins.Record();
    if (c.path == AwakePath::kPortal) {
      // One portal request was made and Release closed it once, without falling through to the
      // screensaver.
      EXPECT_EQ(record.portal_flags, std::vector<uint>{4 | 8});  // suspend and idle
      EXPECT_EQ(record.portal_closes, 1);
      EXPECT_EQ(record.screensaver_inhibits, 0);
    } else {
      // Exactly one inhibit and one uninhibit reached the screensaver; the vector holds the value
      // each uninhibit was given.
      EXPECT_EQ(record.screensaver_inhibits, 1);
      EXPECT_EQ(record.screensaver_uninhibits, std::vector<uint>{1001});
    }
  }
}

TEST(SleepInhibitorTest, WhenNoWayAnswersItIsSaidOnceNamingWhatWasTried) {
  // Only a notification server runs, so none of the three inhibit ways can answer.
  const DesktopStandIns stand_ins({.notifications = true});
  SleepInhibitor awake;
  const std::string said = awake.Hold();
  EXPECT_EQ(awake.Path(), AwakePath::kNone);
  // The message names every way tried and the logind service name.
  for (const char* tried : {"logind on the system bus: ", "the desktop portal: ",
                            "the session's screensaver: ", "org.freedesktop.login1"})
    EXPECT_NE(said.find(tried), std::string::npos) << said;
  // rfind with position 0 is a starts-with test.
  EXPECT_EQ(said.rfind("The computer may go to sleep while converting", 0), 0u) << said;
  // The failure is said only once: a second Hold returns an empty string.
  EXPECT_EQ(awake.Hold(), "");
  awake.Release();
}

TEST(DesktopNotifierTest, ShowsTheTextsAndItsActionOpensTheFolder) {
  const DesktopStandIns stand_ins({.notifications = true});
  std::vector<std::string> opened;
  // Records every folder the action asks to open; returning true reports the open as done.
  DesktopNotifier notifier([&](const std::string& folder) {
    opened.push_back(folder);
    return true;
  });
  ASSERT_EQ(
      notifier.Show("Conversion finished", "2 of 3 files converted\nFailed: b.mkv", "/videos/out"),
      "");
  testing::StandInNotification shown;
  {
    std::lock_guard lock(stand_ins.Record().mutex);
    ASSERT_EQ(stand_ins.Record().notifications.size(), 1u);
    shown = stand_ins.Record().notifications[0];
  }
  EXPECT_EQ(shown.app_name, "Korvex Video Converter");
  EXPECT_EQ(shown.summary, "Conversion finished");
  EXPECT_EQ(shown.body, "2 of 3 files converted\nFailed: b.mkv");
  // Actions come as key and label pairs.
  EXPECT_EQ(shown.actions, (QStringList{"open-folder", "Open folder"}));

  // Another notification's action and another action open nothing.
  stand_ins.InvokeAction(shown.id + 1, "open-folder");
  // The "default" action belongs to the right notification but is not the folder action.
  stand_ins.InvokeAction(shown.id, "default");
  stand_ins.InvokeAction(shown.id, "open-folder");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, kWaitMs));
  // The extra 50 ms gives any wrong call from the two invocations above time to show up before the
  // exact check.
  QTest::qWait(50);
  EXPECT_EQ(opened, std::vector<std::string>{"/videos/out"});
}

TEST(DesktopNotifierTest, NoServerIsSaid) {
  const DesktopStandIns stand_ins({});
  // No notification service is running, so Show must return a non-empty message.
  DesktopNotifier notifier(nullptr);
  EXPECT_NE(notifier.Show("Conversion finished", "1 of 1 file converted", "/tmp"), "");
}

TEST(LauncherEntryTest, ProgressAndCountReachTheDockAndAreClearedAtTheEnd) {
  const DesktopStandIns stand_ins({});
  LauncherEntry entry;
  entry.Show(0.0, 3);
  entry.Show(0.25, 3);
  entry.Show(0.25, 3);  // nothing new: not sent again
  entry.Show(0.5, 2);
  entry.Show(1.5, 0);  // a share past the end shows as the end
  // Clear sends progress 0 with both values hidden, the fifth update.
  entry.Clear();
  const auto updates = [&] {
    std::lock_guard lock(stand_ins.Record().mutex);
    return stand_ins.Record().launcher_updates;
  };
  // First wait for five, then wait 50 ms so a sixth update would be caught by the size check.
  ASSERT_TRUE(QTest::qWaitFor([&] { return updates().size() >= 5; }, kWaitMs));
  QTest::qWait(50);
  const std::vector<testing::LauncherUpdate> got = updates();
  ASSERT_EQ(got.size(), 5u);
  const struct {
    double progress;
    bool progress_visible;
    qlonglong count;
    bool count_visible;
  } expected[] = {{0.0, true, 3, true},
                  {0.25, true, 3, true},
                  {0.5, true, 2, true},
                  {1.0, true, 0, false},
                  {0.0, false, 0, false}};
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].app_uri, "application://com.korvexsoft.VideoConverter.desktop");
    EXPECT_DOUBLE_EQ(got[i].progress, expected[i].progress);
    EXPECT_EQ(got[i].progress_visible, expected[i].progress_visible);
    EXPECT_EQ(got[i].count, expected[i].count);
    EXPECT_EQ(got[i].count_visible, expected[i].count_visible);
  }
}

}  // namespace
}  // namespace korvex::desktop
