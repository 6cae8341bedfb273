// The main window under test: a fresh settings folder, scripted dialogs, a power-off that
// only counts, and the desktop's addresses and folders recorded instead of opened.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/counting_power_off.h"
#include "support/fake_dialogs.h"
#include "support/temp_environment.h"
#include "ui/app/qt_main_thread.h"
#include "ui/main/main_window.h"

namespace korvex::ui {

class MainWindowTest : public testing::TempEnvironment {
 protected:
  void SetUp() override;
  void TearDown() override;

  MainWindowServices Services();
  // A new main window over the current settings folder, shown.
  void OpenWindow();

  template <typename Widget>
  Widget* Find(const char* name) const {
    Widget* widget = window->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void Click(const char* button_name) {
    QTest::mouseClick(Find<QAbstractButton>(button_name), Qt::LeftButton);
  }
  // Adds the files through the Add command, the open-file dialog answering with them.
  void AddThroughDialog(const std::vector<std::string>& paths);
  // Presses Start; `during` runs once the progress window shows. Returns when the modal
  // progress window has closed. A run that never ends fails the test instead of hanging it.
  void RunBatch(const std::function<void()>& during = {});
  // The output folder the batches write into.
  std::string OutputFolder() const { return Root() + "/out"; }

  QtMainThread main_thread;  // first made, last gone: every engine thread has ended by then
  testing::FakeDialogs dialogs;
  testing::CountingPowerOff power_off;
  std::vector<std::string> opened_urls;
  std::vector<std::string> opened_folders;
  std::unique_ptr<TfrmMain> window;
};

}  // namespace korvex::ui
