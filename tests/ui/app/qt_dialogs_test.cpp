// The Qt dialogs driven by a user stand-in: a zero timer started before each modal dialog runs
// inside its event loop, looks at the dialog and presses its buttons or keys.
#include "ui/app/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_environment.h"
#include "ui/dialogs/folder_chooser.h"

namespace korvex::ui {
namespace {

using platform::DialogButtons;
using platform::DialogIcon;
using platform::DialogResult;

// Runs `act` on the modal dialog of type T as soon as it is showing.
template <typename T>
void WhenShown(std::function<void(T&)> act) {
  // The timer is queued before the dialog call but fires only once that call runs its own modal
  // event loop, so the lambda finds the dialog already showing; `act` is copied in because
  // WhenShown returns before the timer fires.
  QTimer::singleShot(0, qApp, [act] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    // ASSERT_NE returns from the lambda alone, so `act` is not called when no modal widget of type
    // T is active.
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
  });
}

// Each case shows one box through QtDialogs, with the icon and button set expected from the
// platform enums, then answers it with a click or a key.
TEST(QtDialogsTest, MessageBoxShowsCaptionTextIconAndButtonsAndReturnsThePressedOne) {
  const struct {
    DialogIcon icon;
    DialogButtons buttons;
    QMessageBox::Icon box_icon;
    QMessageBox::StandardButtons box_buttons;
    QMessageBox::StandardButton default_button;
    int press;  // a standard button to click, or a key
    DialogResult result;
  } cases[] = {
      {DialogIcon::Information, DialogButtons::Ok, QMessageBox::Information, QMessageBox::Ok,
       QMessageBox::Ok, QMessageBox::Ok, DialogResult::Ok},
      {DialogIcon::Warning, DialogButtons::OkCancel, QMessageBox::Warning,
       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel,
       DialogResult::Cancel},
      {DialogIcon::Error, DialogButtons::OkCancel, QMessageBox::Critical,
       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, Qt::Key_Return, DialogResult::Ok},
      {DialogIcon::Question, DialogButtons::YesNo, QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No, DialogResult::No},
      {DialogIcon::Question, DialogButtons::YesNo, QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, Qt::Key_Escape, DialogResult::No},
      {DialogIcon::None, DialogButtons::YesNoCancel, QMessageBox::NoIcon,
       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, QMessageBox::Yes,
       DialogResult::Yes},
      {DialogIcon::None, DialogButtons::YesNoCancel, QMessageBox::NoIcon,
       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, Qt::Key_Escape,
       DialogResult::Cancel},
  };
  // One QtDialogs serves every case, so each answer must close its box before the next timer is
  // queued.
  QtDialogs dialogs;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "buttons " << static_cast<int>(c.buttons) << " press " << c.press);
    // `c` is captured by reference; the lambda runs during the MessageBox call on the same
    // iteration, while `c` still refers to that case.
    WhenShown<QMessageBox>([&c](QMessageBox& box) {
      EXPECT_EQ(box.windowTitle().toStdString(), "Caption");
      EXPECT_EQ(box.text().toStdString(), "Some text");
      EXPECT_EQ(box.icon(), c.box_icon);
      EXPECT_EQ(box.standardButtons(), c.box_buttons);
      EXPECT_EQ(box.defaultButton(), box.button(c.default_button));
      // `press` holds either a standard button value or a Qt key; only Return and Escape are
      // treated as keys. Return picks the default button (Ok in the Error case), and Escape gives
      // No for Yes/No but Cancel for Yes/No/Cancel.
      if (c.press == Qt::Key_Return || c.press == Qt::Key_Escape) {
        QTest::keyClick(&box, static_cast<Qt::Key>(c.press));
      } else {
        box.button(static_cast<QMessageBox::StandardButton>(c.press))->click();
      }
    });
    EXPECT_EQ(dialogs.MessageBox("Caption", "Some text", c.icon, c.buttons), c.result);
  }
}

// When a box closes with no button, NoButton arrives, and each button set maps it to the answer
// listed here: Cancel where there is one, No for Yes/No, Ok when Ok stands alone.
TEST(QtDialogsTest, BoxClosedWithoutAButtonAnswersCancelNoOrOk) {
  const struct {
    DialogButtons buttons;
    DialogResult result;
  } cases[] = {
      {DialogButtons::Ok, DialogResult::Ok},
      {DialogButtons::OkCancel, DialogResult::Cancel},
      {DialogButtons::YesNo, DialogResult::No},
      {DialogButtons::YesNoCancel, DialogResult::Cancel},
  };
  for (const auto& c : cases) {
    // ResultOf is called statically, so no box is shown here.
    EXPECT_EQ(QtDialogs::ResultOf(QMessageBox::NoButton, c.buttons), c.result);
  }
}

class QtDialogsFilesTest : public testing::TempEnvironment {};

TEST_F(QtDialogsFilesTest, OpenFilesOffersTheFiltersAndReturnsTheChosenFiles) {
  // The files only need to exist so the dialog can select them; their contents do not matter.
  for (const char* name : {"/a.avi", "/b.mp4"}) WriteFile(Root() + name, "x");
  const std::vector<platform::FileFilter> filters = {{"Video files", {"*.avi", "*.mp4"}},
                                                     {"All files", {"*"}}};
  QtDialogs dialogs;
  for (bool multiple : {true, false}) {
    SCOPED_TRACE(multiple);
    // `[&]` takes `multiple` and `this`, so Root() is read inside the dialog's loop.
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
      EXPECT_EQ(dialog.windowTitle().toStdString(), "Add files");
      EXPECT_EQ(dialog.nameFilters(), QStringList({"Video files (*.avi *.mp4)", "All files (*)"}));
      EXPECT_EQ(dialog.fileMode(),
                multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
      EXPECT_EQ(dialog.directory().absolutePath().toStdString(), Root());
      // Two quoted names select both files in the multiple case; one bare name serves the
      // single-file case.
      dialog.selectFile(multiple ? "\"a.avi\" \"b.mp4\"" : "b.mp4");
      // The dialog is accepted as if OK were pressed.
      QMetaObject::invokeMethod(&dialog, "accept");
    });
    const std::vector<std::string> expected =
        multiple ? std::vector<std::string>{Root() + "/a.avi", Root() + "/b.mp4"}
                 : std::vector<std::string>{Root() + "/b.mp4"};
    // `filter` goes in as the name to open on and comes back as the filter shown when the files
    // were chosen.
    std::string filter = "Video files";
    EXPECT_EQ(dialogs.OpenFiles("Add files", filters, Root(), multiple, filter), expected);
    EXPECT_EQ(filter, "Video files");
  }
  std::string filter;
  // A rejected dialog gives an empty list; `filter` starts empty for this call.
  WhenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_TRUE(dialogs.OpenFiles("Add files", filters, Root(), true, filter).empty());
}

// The dialog opens on the filter named (the first one for a name it does not offer), and
// tells which filter it showed when the files were chosen; a cancelled dialog tells nothing.
TEST_F(QtDialogsFilesTest, OpenFilesOpensOnTheNamedFilterAndTellsTheOneChosen) {
  WriteFile(Root() + "/a.avi", "x");
  // The three filters all match a.avi, so the file can be selected whichever filter is showing.
  const std::vector<platform::FileFilter> filters = {
      {"AVI files", {"*.avi"}}, {"Media files", {"*.avi", "*.mp4"}}, {"All files", {"*"}}};
  QtDialogs dialogs;
  const struct {
    const char* asked;
    const char* opened_on;
    const char* switched_to;  // nullptr: kept
    bool accepted;
    const char* told;
  } cases[] = {
      {"Media files", "Media files (*.avi *.mp4)", nullptr, true, "Media files"},
      {"All files", "All files (*)", "AVI files (*.avi)", true, "AVI files"},
      {"Gone files", "AVI files (*.avi)", nullptr, true, "AVI files"},
      {"Media files", "Media files (*.avi *.mp4)", "All files (*)", false, "Media files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
      EXPECT_EQ(dialog.selectedNameFilter().toStdString(), c.opened_on);
      if (c.switched_to) dialog.selectNameFilter(c.switched_to);
      if (!c.accepted) {
        dialog.reject();
        return;
      }
      dialog.selectFile("a.avi");
      QMetaObject::invokeMethod(&dialog, "accept");
    });
    // `filter` starts as the asked name; the fourth case switches filters and then rejects, and
    // the test expects the asked name back.
    std::string filter = c.asked;
    dialogs.OpenFiles("Add files", filters, Root(), true, filter);
    EXPECT_EQ(filter, c.told);
  }
}

TEST_F(QtDialogsFilesTest, ChooseFolderReusesOneChooserOwnedByTheActiveWindow) {
  // The folder must exist so the chooser can open on it and return it.
  std::filesystem::create_directories(Home() + "/films");
  QWidget owner;
  owner.show();
  // The chooser is expected to take the active window as its parent, so `owner` is made active
  // first.
  QApplication::setActiveWindow(&owner);
  QtDialogs dialogs;
  TfmDirectory* first = nullptr;
  // The chooser is found as a plain QDialog; the cast keeps its address so the second call can
  // check that the same object comes back.
  WhenShown<QDialog>([&](QDialog& chooser) {
    first = dynamic_cast<TfmDirectory*>(&chooser);
    EXPECT_EQ(chooser.parentWidget(), &owner);
    EXPECT_EQ(chooser.windowTitle().toStdString(), "Browse");
    // The label and buttons are looked up by object name, so those names must not change.
    EXPECT_EQ(chooser.findChild<QLabel*>("Label1")->text().toStdString(), "Pick a folder:");
    chooser.findChild<QPushButton*>("btnOk")->click();
  });
  // Pressing OK without moving returns the folder the chooser opened on.
  EXPECT_EQ(dialogs.ChooseFolder("Pick a folder:", Home() + "/films"), Home() + "/films");
  WhenShown<QDialog>([&](QDialog& chooser) {
    EXPECT_EQ(&chooser, first);
    chooser.findChild<QPushButton*>("btnCancel")->click();
  });
  // Cancel on the reused chooser returns an empty string.
  EXPECT_EQ(dialogs.ChooseFolder("Pick a folder:", Home() + "/films"), "");
}

}  // namespace
}  // namespace korvex::ui
