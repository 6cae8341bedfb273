// The application's main window: the job list, the preview panel, the output format chooser
// and the output folder, with the menus, the toolbar and the commands that open every other
// window and start a batch. It owns the converter, the preview player, the job list and the
// batch controller; every command only drives what the workflow already does.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/converter/media_converter.h"
#include "engine/player/media_player.h"
#include "platform/dialogs.h"
#include "platform/ini_file.h"
#include "platform/shell.h"
#include "workflow/app_settings.h"
#include "workflow/batch_controller.h"
#include "workflow/format_chooser.h"
#include "workflow/job_list.h"
#include "workflow/job_list_commands.h"

class QAbstractButton;
class QMenu;

namespace Ui {
class TfrmMain;
}

namespace korvex::ui {

class DesktopCompanion;
class FormatChooserBinding;
class MainPreview;
class TfrmAbout;
class TfrmCrop;
class TfrmFileInfo;
class TfrmPreference;
class TfrmProgress;
class TfrmSettings;
class TfrmTrim;
class TfrmWaterMark;

// What the main window asks of the desktop. The program passes the real ones; tests pass
// fakes that record.
struct MainWindowServices {
  platform::Dialogs& dialogs;
  platform::PowerOff& power_off;
  std::function<bool(const std::string&)> open_url;     // a web address in the browser
  std::function<bool(const std::string&)> open_folder;  // a folder in the file manager
};

class TfrmMain : public QWidget {
 public:
  // The creation handler: fills the global object, installs the error handler and loads the
  // player's libraries (a failure is written to mmoLog; the window still opens).
  explicit TfrmMain(MainWindowServices services, QWidget* parent = nullptr);
  ~TfrmMain() override;

  engine::TMediaConverter& Converter() { return converter_; }
  engine::TMediaPlayer& Player() { return player_; }
  workflow::JobList& Jobs() { return jobs_; }
  workflow::AppSettings& Settings() { return *settings_; }
  workflow::BatchController& Batch() { return *batch_; }
  workflow::TFormatChooser& Chooser() { return *chooser_; }
  QMenu& FileMenu() { return *file_menu_; }
  QMenu& EditMenu() { return *edit_menu_; }
  QMenu& HelpMenu() { return *help_menu_; }
  MainPreview& Preview() { return *preview_; }
  DesktopCompanion& Desktop() { return *desktop_; }
  // Null until the first batch has shown it.
  TfrmProgress* ProgressWindow() const { return progress_.get(); }
  // Null until the first Trim command.
  TfrmTrim* TrimDialog() const { return trim_.get(); }
  // Null until the first Settings command.
  TfrmSettings* SettingsDialog() const { return settings_dialog_.get(); }
  // Null until the first Preference command.
  TfrmPreference* PreferenceDialog() const { return preference_.get(); }
  // Null until the first Video Information command.
  TfrmFileInfo* FileInfoDialog() const { return file_info_.get(); }
  // Null until the first Crop command; made anew by every one.
  TfrmCrop* CropDialog() const { return crop_.get(); }
  // Null until the first watermark command; the last one made.
  TfrmWaterMark* WaterMarkDialog() const { return watermark_.get(); }

  // The commands.
  void AddFiles();
  // Paths as the system's bytes (dropped, or from the command line), which keep names that
  // are not UTF-8.
  void AddDroppedPaths(const std::vector<std::string>& paths);
  void RemoveSelected();
  void ClearList();
  void StartBatch();
  void BrowseOutputFolder();
  void OpenOutputFolder();
  void ShowAbout();
  // Stops the preview and shows the trim dialog for the selected row.
  void ShowTrim();
  // Shows the format settings dialog; its Ok refills the format chooser.
  void ShowSettings();
  void ShowPreference();
  // Stops the preview and shows the file information of the selected row.
  void ShowFileInfo();
  // Stops the preview and shows a new crop dialog for the selected row.
  void ShowCrop();
  // Stops the preview and shows a new watermark editor for the selected row.
  void ShowWaterMark();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Back where the window was closed last time, else centred on the screen.
  void RestorePlace();
  void CreateMenus();
  void ConnectCommands();
  void ConnectShareButtons();
  void SetPictures();
  // Opens `menu` at `position` (global) from a menu button.
  void PopUp(QMenu& menu, QAbstractButton& button, QPoint offset);
  void EnableEditMenu();
  // The list commands follow the list: Remove, Clear and Start need rows.
  void EnableListCommands();
  void SetRunCommandsEnabled(bool enabled);
  void StopPreview();
  // The close query's Yes: the batch and the player stop, the settings keep what must stay.
  void ShutDown();
  TfrmProgress& Progress();
  workflow::JobListAddContext AddContext();
  std::string LibraryFolder() const;

  MainWindowServices services_;
  std::unique_ptr<Ui::TfrmMain> form_;
  // Made by the creation handler once the global object knows where the files are.
  std::unique_ptr<workflow::AppSettings> settings_;
  std::unique_ptr<platform::IniFile> format_ini_;
  engine::TMediaConverter converter_;
  engine::TMediaPlayer player_;
  workflow::JobList jobs_;
  std::unique_ptr<workflow::BatchController> batch_;
  std::unique_ptr<workflow::TFormatChooser> chooser_;
  std::unique_ptr<FormatChooserBinding> chooser_binding_;
  std::unique_ptr<MainPreview> preview_;
  std::unique_ptr<TfrmProgress> progress_;
  std::unique_ptr<TfrmAbout> about_;
  std::unique_ptr<TfrmTrim> trim_;
  std::unique_ptr<TfrmSettings> settings_dialog_;
  std::unique_ptr<TfrmPreference> preference_;
  std::unique_ptr<TfrmFileInfo> file_info_;
  std::unique_ptr<TfrmCrop> crop_;
  std::unique_ptr<TfrmWaterMark> watermark_;
  QMenu* file_menu_ = nullptr;
  QMenu* edit_menu_ = nullptr;
  QMenu* help_menu_ = nullptr;
  bool shut_down_ = false;
  // Last, so that it goes first: it writes the list while the list and the batch still live.
  std::unique_ptr<DesktopCompanion> desktop_;
};

}  // namespace korvex::ui
