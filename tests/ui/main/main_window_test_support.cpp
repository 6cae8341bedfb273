/*
 * Opens and drives the main window for tests. SetUp builds it over scripted dialogs, a counting
 * power-off, and openers that record each address and folder and report success. TearDown destroys
 * it before the temporary environment goes. RunBatch drives the modal progress window from timers
 * that fire inside its event loop.
 */
#include "main_window_test_support.h"

#include <QTimer>

#include "ui/dialogs/progress_window.h"
#include "workflow/global_object.h"

namespace korvex::ui {

void MainWindowTest::SetUp() {
  TempEnvironment::SetUp();
  OpenWindow();
}

void MainWindowTest::TearDown() {
  window.reset();  // no close query: the window shuts down as the session's end does
  TempEnvironment::TearDown();
}

MainWindowServices MainWindowTest::Services() {
  return {dialogs, power_off,
          [this](const std::string& url) {
            opened_urls.push_back(url);
            return true;
          },
          [this](const std::string& folder) {
            opened_folders.push_back(folder);
            return true;
          }};
}

void MainWindowTest::OpenWindow() {
  // The old window is destroyed before the new one is built, so only one window is alive over the
  // settings folder at a time.
  window.reset();
  window = std::make_unique<TfrmMain>(Services());
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void MainWindowTest::AddThroughDialog(const std::vector<std::string>& paths) {
  // Queued before the click, since the open-file dialog answers with this list when Add opens it.
  dialogs.open_files_replies.push_back(paths);
  Click("btnAdd");
}

void MainWindowTest::RunBatch(const std::function<void()>& during) {
  bool shown = false;
  QTimer watcher;
  watcher.setInterval(20);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    TfrmProgress* progress = window->ProgressWindow();
    if (shown || !progress || !progress->isVisible()) return;
    shown = true;
    if (during) during();
  });
  watcher.start();
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&] {
    ADD_FAILURE() << "the batch did not end";
    // Stopping the run and rejecting the progress window ends its modal loop, so the Start click
    // returns instead of hanging the test.
    window->Batch().StopRun();
    if (window->ProgressWindow()) window->ProgressWindow()->reject();
  });
  deadline.start(120'000);
  Click("btnStart");
  EXPECT_TRUE(shown);
}

}  // namespace korvex::ui
