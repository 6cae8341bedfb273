/*
 * Builds and drives the main window. The constructor creates the global object, loads the media
 * library, settings and format file, and connects the batch controller, format chooser, preview
 * and desktop companion to the shared converter, player and job list. It then restores the
 * window's place and connects the commands. The list commands are enabled according to whether the
 * list is empty; a running batch disables them until its end callback enables them again. Closing
 * asks for confirmation and runs ShutDown; the destructor runs ShutDown itself when no close query
 * happened.
 */
#include "ui/main/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <cstdio>

#include "platform/app_paths.h"
#include "platform/file_replace.h"
#include "platform/main_thread.h"
#include "ui/app/korvex_application.h"
#include "ui/app/skin_pictures.h"
#include "ui/dialogs/about_box.h"
#include "ui/dialogs/crop/crop_dialog.h"
#include "ui/dialogs/file_info_dialog.h"
#include "ui/dialogs/preference_dialog.h"
#include "ui/dialogs/progress_window.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/trim_dialog.h"
#include "ui/dialogs/watermark/watermark_dialog.h"
#include "ui/main/desktop_companion.h"
#include "ui/main/main_window_preview.h"
#include "ui/views/format_chooser_view.h"
#include "ui/views/job_list_view.h"
#include "ui_main_window.h"
#include "workflow/global_object.h"
#include "workflow/job_list_commands.h"
#include "workflow/job_list_file.h"
#include "workflow/output_folders.h"

namespace korvex::ui {

using workflow::FolderSetting;

TfrmMain::TfrmMain(MainWindowServices services, QWidget* parent)
    : QWidget(parent), services_(services), form_(std::make_unique<Ui::TfrmMain>()) {
  // setupUi runs first because everything below dereferences the form's widgets.
  form_->setupUi(this);

  // The global object is created before anything reads its title or ini paths; ShutDown frees it
  // again.
  workflow::TGlobalObject& global = workflow::CreateGlobalObject();
  QApplication::setApplicationDisplayName(QString::fromStdString(global.ProductTitle()));
  KorvexApplication::InstallErrorHandler(&services_.dialogs);
  // A library that fails to load does not stop construction: the player's message goes to the log
  // and the window still opens.
  if (!player_.LoadAVLib(LibraryFolder()))
    form_->mmoLog->appendPlainText(QString::fromStdString(player_.LastErrMsg()));

  settings_ = std::make_unique<workflow::AppSettings>(global.AppIniPath());
  format_ini_ = std::make_unique<platform::IniFile>(global.FormatIniPath());
  converter_.SetPreview(true);
  converter_.SetPreviewBitmap(true);
  // The batch controller holds references to the converter, list, settings and format file, so
  // those are made before it.
  batch_ = std::make_unique<workflow::BatchController>(
      workflow::BatchContext{converter_, jobs_, *settings_, *format_ini_, services_.dialogs,
                             services_.power_off, services_.open_folder});
  batch_->SetOnStopPreview([this] { StopPreview(); });
  batch_->SetOnRunEnded([this] { SetRunCommandsEnabled(true); });

  chooser_ =
      std::make_unique<workflow::TFormatChooser>(workflow::ChooserVariant::kMainWindow, *settings_);
  chooser_binding_ = std::make_unique<FormatChooserBinding>(*chooser_, *form_->edt1,
                                                            *form_->imgbtn1, *form_->lst1);
  form_->lvFIles->SetJobList(jobs_);
  preview_ = std::make_unique<MainPreview>(
      MainPreviewContext{*form_, player_, jobs_, *settings_, services_.dialogs,
                         services_.open_folder, LibraryFolder(), [this] { AddFiles(); }});

  // The job list's file lies in the settings file's folder. The companion is built after batch_
  // because it registers as that controller's observer.
  desktop_ = std::make_unique<DesktopCompanion>(DesktopCompanionContext{
      *this, jobs_, *batch_, *settings_, services_.dialogs,
      platform::FolderOf(global.AppIniPath()) + "/" + workflow::kJobListFileName,
      [this](const std::string& line) {
        form_->mmoLog->appendPlainText(QString::fromStdString(line));
      },
      services_.open_folder});

  RestorePlace();
  SetPictures();
  CreateMenus();
  ConnectCommands();
  ConnectShareButtons();
  EnableListCommands();
}

void TfrmMain::RestorePlace() {
  const std::string geometry = settings_->WindowGeometry();
  // The stored geometry is base64 text. When it is empty or restoreGeometry rejects it, the window
  // is centred on the primary screen's free area, for example a 1920 x 1040 area puts the window's
  // centre at (960, 520).
  if (!geometry.empty() && restoreGeometry(QByteArray::fromBase64(geometry.c_str()))) return;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TfrmMain::~TfrmMain() {
  // The list's view goes before the list it shows (the window's children would outlive it).
  delete form_->lvFIles;
  // When closeEvent already ran ShutDown, nothing is left to do.
  if (shut_down_) return;
  // The program ends without the close query (the session ends): nothing may be lost, and no
  // window is left to report a settings file that cannot be written.
  try {
    ShutDown();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "korvex-video-converter: %s\n", error.what());
  }
}

std::string TfrmMain::LibraryFolder() const { return platform::ExecutableFolder() + "/LibAV"; }

workflow::JobListAddContext TfrmMain::AddContext() {
  // The context is built anew on each call from the window's current members.
  return {converter_, *settings_, *format_ini_, services_.dialogs};
}

void TfrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;  // a restore from the task bar is no new show
  preview_->ShowAtRest();
  // The folders are checked on each show that is not a restore from the task bar.
  workflow::CheckFolderAtStartUp(*settings_, FolderSetting::kOutput);
  workflow::CheckFolderAtStartUp(*settings_, FolderSetting::kSnapshot);
  form_->edDirectory->setText(QString::fromStdString(settings_->Folder(FolderSetting::kOutput)));
  preview_->RestoreVolumeAndMute();

  workflow::TGlobalObject* global = workflow::GlobalObject();
  if (global) {
    global->SetVersionText(workflow::TGlobalObject::FileVersionText());
    form_->lbl_appname->setText(
        QString::fromStdString(global->ProductTitle() + global->VersionText()));
  }
  chooser_->FillFormatChooser();
  chooser_binding_->Refresh();
  // Once the window is up: an interrupted batch's files are offered for continuing.
  QTimer::singleShot(0, this, Command([this] {
                       if (!batch_->Running()) desktop_->OfferToContinue([this] { StartBatch(); });
                     }));
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // After ShutDown, any later close is accepted without asking.
  if (shut_down_) return event->accept();
  const platform::DialogResult answer =
      services_.dialogs.MessageBox("Warning", "Do you really want to exit?",
                                   platform::DialogIcon::Question, platform::DialogButtons::YesNo);
  // Any answer but Yes keeps the window open and changes nothing.
  if (answer != platform::DialogResult::Yes) return event->ignore();
  ShutDown();
  event->accept();
}

void TfrmMain::ShutDown() {
  // The flag is set first so that the destructor and later closeEvents skip a second shutdown.
  shut_down_ = true;
  chooser_->SaveGroupStates();
  settings_->SetWindowGeometry(saveGeometry().toBase64().toStdString());
  // The run's final notice closes the progress window; then no handler is left to call.
  if (batch_->Running()) {
    batch_->StopRunForExit();
    // Events are pumped until the run reports that it has stopped, so its last notices are handled
    // while their handlers still exist.
    platform::MainThread::WaitPumping([this] { return !batch_->Running(); });
  }
  // The callbacks are cleared before the converter stops, so stopping cannot call back into the
  // window.
  converter_.SetOnCustomHook(nullptr);
  converter_.SetOnProgress(nullptr);
  converter_.SetOnTerminate(nullptr);
  converter_.Stop(true);
  player_.Stop(true);
  // The error handler is removed before the global object is freed.
  KorvexApplication::InstallErrorHandler(nullptr);
  workflow::FreeGlobalObject();
}

void TfrmMain::StopPreview() { preview_->Stop(); }

void TfrmMain::AddFiles() {
  // When no file was added, the commands and preview are left as they are.
  if (workflow::RunAddCommand(jobs_, AddContext(), LibraryFolder()) == 0) return;
  EnableListCommands();
  preview_->FilesAdded();
}

void TfrmMain::AddDroppedPaths(const std::vector<std::string>& paths) {
  if (workflow::AddDroppedPaths(jobs_, paths, AddContext(), LibraryFolder()) > 0)
    EnableListCommands();
}

void TfrmMain::RemoveSelected() {
  if (!jobs_.RemoveSelected()) return;
  // The preview stops only when the removal emptied the list.
  if (jobs_.Empty()) StopPreview();
  EnableListCommands();
}

void TfrmMain::ClearList() {
  if (jobs_.Empty()) return;
  workflow::RunClearCommand(jobs_, converter_);
  StopPreview();
  EnableListCommands();
}

void TfrmMain::EnableListCommands() {
  const bool rows = !jobs_.Empty();
  // Add is always enabled; Remove, Clear and both Start buttons need at least one row.
  form_->btnAdd->setEnabled(true);
  for (QWidget* command : std::initializer_list<QWidget*>{form_->btnRemove, form_->btnClear,
                                                          form_->btnStart, form_->btnStartBelow})
    command->setEnabled(rows);
}

void TfrmMain::SetRunCommandsEnabled(bool enabled) {
  // Enabling goes through EnableListCommands, so Remove, Clear and Start still follow the list's
  // emptiness; disabling includes Add.
  if (enabled) return EnableListCommands();
  for (QWidget* command : std::initializer_list<QWidget*>{
           form_->btnAdd, form_->btnRemove, form_->btnClear, form_->btnStart, form_->btnStartBelow})
    command->setEnabled(false);
}

TfrmProgress& TfrmMain::Progress() {
  // The progress window is made on first use and kept. Its pause callback enables Pause and Resume
  // opposite to each other.
  if (!progress_) {
    progress_ =
        std::make_unique<TfrmProgress>(this, converter_, *batch_, *settings_, services_.dialogs);
    progress_->OnPausedChanged = [this](bool paused) {
      form_->btnPause->setEnabled(!paused);
      form_->btnResume->setEnabled(paused);
    };
  }
  return *progress_;
}

void TfrmMain::StartBatch() {
  TfrmProgress& progress = Progress();
  // With no tasks built, nothing starts and the commands stay enabled.
  if (batch_->BuildTasks() == 0) return;
  if (!batch_->ConfirmRoom()) {
    converter_.ClearTasks();  // gives the names taken for the outputs up again
    return;
  }
  // The commands are disabled before exec, which blocks until the run's end closes the window;
  // SetOnRunEnded enables them again.
  SetRunCommandsEnabled(false);
  progress.exec();  // its show starts the run; the run's end closes it
}

void TfrmMain::BrowseOutputFolder() {
  const std::optional<std::string> folder =
      workflow::BrowseForFolder(*settings_, services_.dialogs, FolderSetting::kOutput,
                                form_->edDirectory->text().toStdString());
  // An empty result means the folder choice was cancelled, and the field keeps its text.
  if (folder) form_->edDirectory->setText(QString::fromStdString(*folder));
}

void TfrmMain::OpenOutputFolder() {
  // The folder opened is the one in the field's current text, which may differ from the stored
  // setting.
  workflow::OpenFolderSetting(*settings_, FolderSetting::kOutput,
                              form_->edDirectory->text().toStdString(), services_.open_folder);
}

}  // namespace korvex::ui
