// The preferences dialog "Preference": the snapshot folder (shown in the file manager with
// Open, chosen with Browse), the snapshot sizes and formats, each keeping at least one ticked,
// the JPEG quality on a track bar and a spin box that follow each other, the work priority of
// the conversion threads and how many files a batch converts at once. Every showing reads the
// settings anew; Ok writes them all, Cancel and Escape write nothing. Browse stores the chosen
// folder at once, even when the dialog is then cancelled.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "workflow/preferences.h"

namespace Ui {
class TfrmPreference;
}

namespace korvex::platform {
class Dialogs;
}
namespace korvex::workflow {
class AppSettings;
}

class QButtonGroup;

namespace korvex::ui {

class TfrmPreference : public QDialog {
 public:
  // Shows a folder in the file manager.
  using FolderOpener = std::function<bool(const std::string&)>;

  TfrmPreference(QWidget* parent, workflow::AppSettings& settings, platform::Dialogs& dialogs,
                 FolderOpener open_folder);
  ~TfrmPreference() override;

  // The preferences as the controls show them now.
  workflow::Preferences Shown() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ConnectControls();
  void Show(const workflow::Preferences& preferences);
  void ShowFolder(const std::string& folder);
  // The quality controls take part only while JPEG files are made.
  void EnableQuality();
  void BrowseClick();
  void OpenClick();
  void OkClick();

  std::unique_ptr<Ui::TfrmPreference> form_;
  QButtonGroup* priority_;  // owned by this dialog
  workflow::AppSettings& settings_;
  platform::Dialogs& dialogs_;
  FolderOpener open_folder_;
};

}  // namespace korvex::ui
