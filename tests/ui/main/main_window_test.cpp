/*
 * Drives the main window through the MainWindowTest fixture: start-up on a fresh settings folder,
 * restoring stored volume and mute, the close query, the error handler, the menus, the format
 * drop-down list and adding files. Dialogs are scripted through the fixture's `dialogs` (recorded
 * `messages`, queued `message_replies`), and links land in `opened_urls`, so no real dialog or
 * browser opens. Most tests use the fixture's ready `window`. Where settings must be read at
 * start-up, they are written first and then `OpenWindow` builds a new window over the same
 * settings.
 */
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QUrl>
#include <filesystem>

#include "controls/track_bar2.h"
#include "engine/engine_exception.h"
#include "fixtures/sample_media.h"
#include "main_window_test_support.h"
#include "platform/app_paths.h"
#include "ui/app/application_start.h"
#include "ui/app/korvex_application.h"
#include "ui/dialogs/splash_window.h"
#include "ui/views/format_chooser_view.h"
#include "ui/views/job_list_view.h"
#include "workflow/global_object.h"

namespace korvex::ui {
namespace {

namespace fs = std::filesystem;
using fixtures::Sample;
using platform::DialogIcon;
using platform::DialogResult;

TEST_F(MainWindowTest, StartUpOnAFreshSettingsFolderShowsTheDefaults) {
  // Dropping the fixture's window lets StartApplication build its own main window, splash and
  // global object from the fixture's Services().
  window.reset();
  StartedApplication started = StartApplication(Services(), {});
  TfrmMain& main = *started.main_window;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  // The splash is still visible once the main window is exposed; it only goes at its own timer
  // tick further down.
  EXPECT_TRUE(started.splash->isVisible());

  const workflow::TGlobalObject* global = workflow::GlobalObject();
  ASSERT_NE(global, nullptr);
  // The global object created by StartApplication keeps its ini file in the fixture's AppData
  // folder.
  EXPECT_EQ(global->AppIniPath(), AppData() + "/" + platform::kAppIniName);
  EXPECT_EQ(QApplication::applicationDisplayName().toStdString(), workflow::kProductTitle);
  EXPECT_EQ(main.findChild<QLabel*>("lbl_appname")->text().toStdString(),
            std::string(workflow::kProductTitle) + workflow::TGlobalObject::FileVersionText());
  // Neither folder can be written on a first start, so both fall back to ~/videoconverter.
  const std::string fallback = Home() + "/videoconverter";
  EXPECT_EQ(main.findChild<QLineEdit*>("edDirectory")->text().toStdString(), fallback);
  EXPECT_EQ(main.Settings().Folder(workflow::FolderSetting::kSnapshot), fallback);
  EXPECT_EQ(main.findChild<QLineEdit*>("edt1")->text().toStdString(), workflow::kDefaultFormatName);
  EXPECT_FALSE(main.findChild<QWidget*>("lst1")->isVisible());
  // A fresh folder gives volume position 0, unlike the out-of-range case in the next test, which
  // shows 64.
  EXPECT_EQ(main.findChild<controls::TTrackBar2*>("trcVolume")->PositionL(), 0);
  EXPECT_FALSE(main.findChild<QToolButton*>("imgbtnMute")->isChecked());
  EXPECT_TRUE(main.findChild<QWidget*>("imgbtnPlay")->isEnabled());
  for (const char* name : {"imgbtnPause", "imgbtnStop", "imgbtnSnap", "imgbtnPre", "imgbtnNext",
                           "trcPreview", "btnRemove", "btnClear", "btnStart"})
    EXPECT_FALSE(main.findChild<QWidget*>(name)->isEnabled()) << name;
  EXPECT_TRUE(main.findChild<QPlainTextEdit*>("mmoLog")->toPlainText().isEmpty());

  // The splash goes at its first tick once the main window shows.
  started.splash->OnTimer();
  EXPECT_FALSE(started.splash->isVisible());
}

TEST_F(MainWindowTest, AStoredVolumeOutsideItsRangeShowsAsTheMiddleAndMuteIsRestored) {
  // The raw string goes straight into the ini, so the window built by OpenWindow reads exactly
  // "200".
  window->Settings().Ini().WriteString("settings", "volume", "200");
  window->Settings().SetMute(true);
  OpenWindow();
  // 200 lies outside the track bar's range, so it shows 64 as the middle, while the stored string
  // stays "200", as the last check shows.
  EXPECT_EQ(Find<controls::TTrackBar2>("trcVolume")->PositionL(), 64);
  EXPECT_TRUE(Find<QToolButton>("imgbtnMute")->isChecked());
  EXPECT_EQ(window->Settings().Ini().ReadString("settings", "volume", ""), "200");
}

TEST_F(MainWindowTest, TheCloseQueryKeepsTheWindowOnNoAndShutsDownOnYes) {
  // The queued reply No makes close() return false; the query is recorded once, with Yes/No
  // buttons.
  dialogs.message_replies = {DialogResult::No};
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].caption, "Warning");
  EXPECT_EQ(dialogs.messages[0].text, "Do you really want to exit?");
  EXPECT_EQ(dialogs.messages[0].buttons, platform::DialogButtons::YesNo);
  // A refused close leaves the global object alive.
  EXPECT_NE(workflow::GlobalObject(), nullptr);

  // Yes: the expanded group and the window's place are kept, the global object is freed.
  window->Chooser().ToggleGroup(1);
  window->move(40, 30);
  // Only the size of this geometry is compared after reopening.
  const QRect place = window->geometry();
  dialogs.message_replies = {DialogResult::Yes};
  EXPECT_TRUE(window->close());
  // After Yes the global object is freed and the player stopped. Group 1, expanded by the toggle,
  // is stored open while group 0 stays collapsed.
  EXPECT_EQ(workflow::GlobalObject(), nullptr);
  EXPECT_EQ(window->Player().State(), engine::psStop);
  EXPECT_FALSE(window->Settings().GroupCollapsed(1));
  EXPECT_TRUE(window->Settings().GroupCollapsed(0));

  OpenWindow();
  EXPECT_EQ(window->geometry().size(), place.size());
}

// Throws from its event handler, as a failure that escapes a window's event code would.
class ThrowingObject : public QObject {
 public:
  // The exception that event() rethrows; set it before sending a QEvent::User, since
  // std::rethrow_exception needs a non-null pointer.
  std::exception_ptr error;

 protected:
  // Only QEvent::User throws; every other event goes to QObject::event as usual.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) std::rethrow_exception(error);
    return QObject::event(event);
  }
};

TEST_F(MainWindowTest, TheErrorHandlerShowsEveryExceptionWithTheTitleAndAFullStop) {
  // Engine exceptions gain a full stop and a Warning icon. Runtime errors keep their text as
  // given, even an empty one, with an Error icon.
  const struct {
    std::exception_ptr error;
    std::string text;
    DialogIcon icon;
  } cases[] = {
      {std::make_exception_ptr(engine::EngineException("Cannot StartTask while working")),
       "Cannot StartTask while working.", DialogIcon::Warning},
      {std::make_exception_ptr(std::runtime_error("Disk full!")), "Disk full!", DialogIcon::Error},
      {std::make_exception_ptr(std::runtime_error("Saved.")), "Saved.", DialogIcon::Error},
      {std::make_exception_ptr(std::runtime_error("")), "", DialogIcon::Error},
  };
  // A failed command, and a failure that reaches the application object's notify.
  QToolButton button;
  std::exception_ptr command_error;
  // Command wraps the lambda, so its throw ends in a message instead of escaping the clicked slot.
  QObject::connect(&button, &QToolButton::clicked,
                   Command([&] { std::rethrow_exception(command_error); }));
  button.show();
  ThrowingObject receiver;
  // Each case must produce exactly two messages: one from the button's command, one from the
  // exception that reaches the application's notify through sendEvent.
  for (const auto& c : cases) {
    dialogs.messages.clear();
    command_error = c.error;
    QTest::mouseClick(&button, Qt::LeftButton);
    receiver.error = c.error;
    QEvent event(QEvent::User);
    QApplication::sendEvent(&receiver, &event);
    ASSERT_EQ(dialogs.messages.size(), 2u) << c.text;
    for (const testing::ShownMessage& message : dialogs.messages) {
      EXPECT_EQ(message.caption, workflow::kProductTitle);
      EXPECT_EQ(message.text, c.text);
      EXPECT_EQ(message.icon, c.icon);
      EXPECT_EQ(message.buttons, platform::DialogButtons::Ok);
    }
  }
  // Neither error path closes the window.
  EXPECT_TRUE(window->isVisible());  // the application goes on
}

// Emits aboutToShow by name so the menu updates its enabled states as if opened, then collects
// enabled non-separator texts in menu order.
std::vector<std::string> EnabledItems(QMenu& menu) {
  std::vector<std::string> enabled;
  QMetaObject::invokeMethod(&menu, "aboutToShow");
  for (QAction* action : menu.actions())
    if (!action->isSeparator() && action->isEnabled())
      enabled.push_back(action->text().toStdString());
  return enabled;
}

TEST_F(MainWindowTest, TheEditMenuOffersOnlyAddUntilARowIsSelected) {
  // With no rows listed, Add is the only enabled edit command.
  EXPECT_EQ(EnabledItems(window->EditMenu()), std::vector<std::string>{"&Add"});
  AddThroughDialog({fixtures::SamplePath(Sample::kWavTone)});
  EXPECT_EQ(EnabledItems(window->EditMenu()),
            (std::vector<std::string>{"&Crop", "&Trim", "&Video Effect && Water Mark", "&Add",
                                      "&Remove", "&Clear", "&Start", "Video &Information"}));
}

TEST_F(MainWindowTest, MenusHaveTheirCaptionsAndTheHelpAndShareCommandsOpenTheirAddresses) {
  const auto captions = [](QMenu& menu) {
    std::vector<std::string> texts;
    for (QAction* action : menu.actions()) texts.push_back(action->text().toStdString());
    return texts;
  };
  // Empty strings are separators.
  EXPECT_EQ(
      captions(window->FileMenu()),
      (std::vector<std::string>{"&Add", "&Remove", "&Clear", "&Start", "", "Se&ttings", "&Exit"}));
  EXPECT_EQ(captions(window->HelpMenu()),
            (std::vector<std::string>{"&Help", "", "&Support and Contact", "&About"}));

  // Index 0 is Help and 2 is Support and Contact; index 1 is the separator.
  window->HelpMenu().actions()[0]->trigger();
  window->HelpMenu().actions()[2]->trigger();
  Click("menubtnWebsite");
  Click("imgbtnfc");
  Click("imgbtnreddit");
  // Five opens in click order. The two share links are checked only by a fragment of their
  // address, and the Twitter button only by its tool tip, since it is not clicked.
  ASSERT_EQ(opened_urls.size(), 5u);
  EXPECT_EQ(opened_urls[0], workflow::kHelpUrl);
  EXPECT_EQ(opened_urls[1], workflow::kSupportUrl);
  EXPECT_EQ(opened_urls[2], workflow::kWebsiteUrl);
  EXPECT_NE(opened_urls[3].find("share.php?u=https%3A%2F%2F"), std::string::npos);
  EXPECT_NE(opened_urls[4].find("submit?url="), std::string::npos);
  EXPECT_EQ(Find<QWidget>("imgbtntw")->toolTip(), "Twitter");
}

TEST_F(MainWindowTest, TheFormatListClosesOnAClickElsewhereButNotOnItsOwnWidgets) {
  AddThroughDialog({fixtures::SamplePath(Sample::kWavTone)});
  auto* list = Find<FormatChooserList>("lst1");
  auto* field = Find<QLineEdit>("edt1");
  QTest::mouseClick(field, Qt::LeftButton);
  ASSERT_TRUE(list->isVisible());
  // The list opens upwards: its bottom edge sits on the field's top edge.
  EXPECT_EQ(list->geometry().bottom() + 1, field->mapTo(window.get(), QPoint(0, 0)).y());

  // A press on a header's glyph expands the group; the list stays open.
  const QRect header = list->RowRect(1);
  // Row 1 is a group header; the point 5,5 inside it falls on its glyph at the row's left.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, header.topLeft() + QPoint(5, 5));
  EXPECT_TRUE(list->isVisible());
  EXPECT_FALSE(window->Chooser().Rows()[1].info.Collapsed);
  // A press on the field or the drop button must not close the list.
  for (const char* own : {"edt1", "imgbtn1"}) {
    QTest::mousePress(Find<QWidget>(own), Qt::LeftButton);
    EXPECT_TRUE(list->isVisible()) << own;
    QTest::mouseRelease(Find<QWidget>(own), Qt::LeftButton);
    // A full click on the field toggles the list, so if the release closed it, a further click
    // reopens it before the next widget.
    if (!list->isVisible()) QTest::mouseClick(field, Qt::LeftButton);  // its click toggles
  }
  ASSERT_TRUE(list->isVisible());
  auto* jobs = Find<JobListView>("lvFIles");
  // A click in the job list, outside the list's own widgets, closes it.
  QTest::mouseClick(jobs->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_FALSE(list->isVisible());
}

TEST_F(MainWindowTest, FilesComeInThroughAddAndByADropOntoTheList) {
  const std::string avi = fixtures::SamplePath(Sample::kAviMpeg4Mp3);
  const std::string mp4 = fixtures::SamplePath(Sample::kMp4H264Aac);
  AddThroughDialog({avi});
  ASSERT_EQ(window->Jobs().Count(), 1);
  // The open dialog was asked to allow several files.
  EXPECT_TRUE(dialogs.open_files_multiple.at(0));
  for (const char* name : {"btnRemove", "btnClear", "btnStart", "btnStartBelow"})
    EXPECT_TRUE(Find<QWidget>(name)->isEnabled()) << name;

  // A folder dropped with a file: the file once (it is listed already), the folder's media.
  const std::string folder = Root() + "/dropped";
  fs::create_directories(folder);
  fs::copy_file(mp4, folder + "/clip.mp4");
  WriteFile(folder + "/notes.txt", "not media");
  auto* jobs = Find<JobListView>("lvFIles");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(avi)),
                QUrl::fromLocalFile(QString::fromStdString(folder))});
  // The enter event goes first, as in a real drag, before the drop itself.
  QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(jobs->viewport(), &enter);
  QDropEvent drop(QPointF(30, 30), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(jobs->viewport(), &drop);
  // Two rows: the AVI is not listed twice, notes.txt is skipped, clip.mp4 is added.
  ASSERT_EQ(window->Jobs().Count(), 2);
  EXPECT_EQ(window->Jobs().Row(1).Caption, folder + "/clip.mp4");
  EXPECT_EQ(window->Jobs().Row(0).Length, "2");

  // Delete removes the selected row; the last row going stops the preview and the commands.
  jobs->setFocus();
  // Two presses for two rows; each removes the selected row, so after the first press the
  // remaining row must be selected.
  QTest::keyClick(jobs, Qt::Key_Delete);
  QTest::keyClick(jobs, Qt::Key_Delete);
  EXPECT_TRUE(window->Jobs().Empty());
  EXPECT_FALSE(Find<QWidget>("btnStart")->isEnabled());
}

}  // namespace
}  // namespace korvex::ui
