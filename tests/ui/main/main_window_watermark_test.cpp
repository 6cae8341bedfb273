// The Edit menu's "Video Effect & Water Mark" command: the preview stops, a new watermark editor
// opens on the selected row each time, and what its Ok writes is what the next one shows.
#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <functional>

#include "fixtures/sample_media.h"
#include "main_window_test_support.h"
#include "ui/dialogs/watermark/watermark_dialog.h"

namespace korvex::ui {
namespace {

using fixtures::Sample;

class MainWindowWatermarkTest : public MainWindowTest {
 protected:
  // Runs the command; `drive` works the editor once its marks are shown and closes it.
  void RunCommand(const std::function<void(TfrmWaterMark&)>& drive) {
    bool driven = false;
    QTimer watcher;  // the editor is modal: it is driven from the event loop it runs
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      TfrmWaterMark* editor = window->WaterMarkDialog();
      if (!editor || !editor->isVisible() || editor->ShownTime() < 0) return;
      watcher.stop();
      preview_stopped = window->Player().FileName().empty();
      drive(*editor);
      driven = true;
    });
    watcher.start();
    for (QAction* action : window->EditMenu().actions()) {
      if (action->text() == "&Video Effect && Water Mark") action->trigger();
    }
    EXPECT_TRUE(driven);
  }
  bool preview_stopped = false;
};

TEST_F(MainWindowWatermarkTest, TheCommandOpensANewEditorOnTheSelectedRowEachTime) {
  AddThroughDialog({fixtures::SamplePath(Sample::kMkvMinute)});
  Click("imgbtnPlay");
  ASSERT_FALSE(window->Player().FileName().empty());
  RunCommand([](TfrmWaterMark& editor) {
    QTest::mouseClick(editor.findChild<QAbstractButton*>("btnAddText"), Qt::LeftButton);
    QTest::keyClicks(editor.findChild<QLineEdit*>("edt1"), "Mine");
    QTest::keyClick(editor.findChild<QLineEdit*>("edt1"), Qt::Key_Return);
    QTest::mouseClick(editor.findChild<QAbstractButton*>("btnOk"), Qt::LeftButton);
  });
  EXPECT_TRUE(preview_stopped);
  // Marked, so that a reused editor would be recognised (a new one may take the same address).
  window->WaterMarkDialog()->setProperty("shown before", true);
  ASSERT_EQ(window->Jobs().Record(0).Watermarks.size(), 1u);
  EXPECT_EQ(window->Jobs().Record(0).Watermarks[0].WmText, "Mine");

  int rows_shown = -1;
  bool reused = true;
  RunCommand([&](TfrmWaterMark& editor) {
    reused = editor.property("shown before").isValid();
    rows_shown = editor.findChild<QListWidget*>("lsbox")->count();
    QTest::mouseClick(editor.findChild<QAbstractButton*>("btnCancel"), Qt::LeftButton);
  });
  EXPECT_FALSE(reused);
  EXPECT_EQ(rows_shown, 1);
  EXPECT_EQ(window->Jobs().Record(0).Watermarks.size(), 1u);
}

}  // namespace
}  // namespace korvex::ui
