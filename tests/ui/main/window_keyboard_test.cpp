// Every window from the keyboard and for screen readers: Tab, pressed from the first control,
// reaches every enabled, visible control that takes the focus and comes back round without a
// control keeping the key; every button that shows only a picture has a name and a tooltip.
// The checks walk the windows as they are, so controls added later are covered too.
#include <QAbstractButton>
#include <QAccessible>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/odd_media.h"
#include "main_window_test_support.h"
#include "ui/dialogs/file_details_dialog.h"
#include "ui/dialogs/folder_chooser.h"
#include "ui/dialogs/progress_window.h"
#include "ui/media/player_window.h"

namespace korvex::ui {
namespace {

namespace fs = std::filesystem;

std::string NameOf(const QWidget* widget) {
  const std::string name = widget->objectName().toStdString();
  return name.empty() ? std::string(widget->metaObject()->className()) : name;
}

bool TakesTab(const QWidget& widget, const QWidget& window) {
  return widget.window() == &window && widget.isVisible() && widget.isEnabled() &&
         (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget.focusProxy() == nullptr;
}

// Radio buttons of one group share one Tab stop; the arrows move within the group.
bool InReachedRadioGroup(const QWidget& widget, const std::vector<QWidget*>& reached) {
  const auto* radio = qobject_cast<const QRadioButton*>(&widget);
  if (radio == nullptr || !radio->autoExclusive()) return false;
  return std::any_of(reached.begin(), reached.end(), [&](QWidget* other) {
    const auto* mate = qobject_cast<QRadioButton*>(other);
    return mate != nullptr && mate->autoExclusive() && mate->parent() == radio->parent();
  });
}

constexpr int kInnerStops = 8;

// Presses Tab from the window's focus until the focus comes back to where it started.
std::vector<QWidget*> TabRound(QWidget& window) {
  window.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << NameOf(&window);
  QWidget* start = QApplication::focusWidget();
  if (start == nullptr || start->window() != &window) {
    QTest::keyClick(&window, Qt::Key_Tab);
    start = QApplication::focusWidget();
  }
  std::vector<QWidget*> reached;
  while (start != nullptr && reached.size() < 500) {
    QWidget* now = QApplication::focusWidget();
    if (now == nullptr) break;
    if (!reached.empty() && now == reached.front()) break;
    if (std::find(reached.begin(), reached.end(), now) != reached.end()) {
      ADD_FAILURE() << NameOf(&window) << ": Tab goes round without " << NameOf(reached.front());
      break;
    }
    reached.push_back(now);
    // A control may hold stops of its own (the links of a label) before Tab leaves it.
    for (int press = 0; press < kInnerStops && QApplication::focusWidget() == now; ++press) {
      QTest::keyClick(now, Qt::Key_Tab);
    }
    if (QApplication::focusWidget() == now) {
      ADD_FAILURE() << NameOf(&window) << ": " << NameOf(now) << " keeps the Tab key";
      break;
    }
  }
  return reached;
}

void ExpectTabReachesEveryControl(QWidget& window) {
  const std::vector<QWidget*> reached = TabRound(window);
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (!TakesTab(*widget, window)) continue;
    const bool found = std::find(reached.begin(), reached.end(), widget) != reached.end();
    EXPECT_TRUE(found || InReachedRadioGroup(*widget, reached))
        << NameOf(&window) << ": Tab never reaches " << NameOf(widget);
  }
}

void ExpectPictureButtonsNamed(const QWidget& window) {
  for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    // A picture, or a sign such as an arrow, in place of words.
    const auto* tool = qobject_cast<QToolButton*>(button);
    const bool shows_words =
        button->text().contains(QRegularExpression("[A-Za-z0-9]")) &&
        !(tool && !tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonIconOnly);
    // The tab bar's scroll arrows are Qt's own, named by Qt.
    if (shows_words || qobject_cast<QTabBar*>(button->parentWidget())) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr) << NameOf(button);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
        << NameOf(&window) << ": " << NameOf(button) << " has no accessible name";
    EXPECT_FALSE(button->toolTip().isEmpty())
        << NameOf(&window) << ": " << NameOf(button) << " has no tooltip";
  }
}

void ExpectKeyboardReady(QWidget& window) {
  SCOPED_TRACE(NameOf(&window));
  ExpectTabReachesEveryControl(window);
  ExpectPictureButtonsNamed(window);
}

class WindowKeyboardTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    source_ = Root() + "/clip.mkv";
    fixtures::WriteSizedClip(320, 240, 50, source_);
  }

  // Opens a modal dialog with `open` and checks it once it has settled, then closes it.
  void CheckModal(const std::string& what, const std::function<void()>& open) {
    bool checked = false;
    QTimer watcher;
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr || !dialog->isVisible()) return;
      watcher.stop();
      QTest::qWait(300);  // a player dialog opens its source first
      ExpectKeyboardReady(*dialog);
      checked = true;
      dialog->close();
    });
    watcher.start();
    open();
    EXPECT_TRUE(checked) << what << " did not show";
  }

  void Trigger(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
      if (action->text() == text) return action->trigger();
    }
    ADD_FAILURE() << "no menu entry " << text.toStdString();
  }

  std::string source_;
};

TEST_F(WindowKeyboardTest, TheMainWindowAndEveryDialogAreReadyForTheKeyboard) {
  AddThroughDialog({source_});
  ExpectKeyboardReady(*window);
  CheckModal("settings", [&] { Click("btnSettings"); });
  CheckModal("preferences", [&] { Click("menubtnPreference"); });
  CheckModal("file information", [&] { Trigger(window->EditMenu(), "Video &Information"); });
  CheckModal("crop", [&] { Trigger(window->EditMenu(), "&Crop"); });
  CheckModal("trim", [&] { Trigger(window->EditMenu(), "&Trim"); });
  CheckModal("watermark", [&] { Trigger(window->EditMenu(), "&Video Effect && Water Mark"); });
  CheckModal("about", [&] { Trigger(window->HelpMenu(), "&About"); });

  fs::create_directories(OutputFolder());
  window->Settings().SetFolder(workflow::FolderSetting::kOutput, OutputFolder());
  RunBatch([&] {
    // Paused, so that the window stays while it is walked.
    TfrmProgress* progress = window->ProgressWindow();
    QTest::mouseClick(progress->findChild<QAbstractButton*>("btnPause"), Qt::LeftButton);
    ExpectKeyboardReady(*progress);
    QTest::mouseClick(progress->findChild<QAbstractButton*>("btnResume"), Qt::LeftButton);
  });
}

TEST_F(WindowKeyboardTest, TheWindowsShownOnTheirOwnAreReadyForTheKeyboard) {
  TfrmFileDetails details;
  details.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&details));
  ExpectKeyboardReady(details);

  TfmDirectory folders(dialogs);
  folders.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&folders));
  ExpectKeyboardReady(folders);

  // The player window has no controls: its keys act on the window itself.
  PlayerWindow player;
  player.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&player));
  ExpectKeyboardReady(player);
}

}  // namespace
}  // namespace korvex::ui
