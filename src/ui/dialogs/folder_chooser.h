// The output folder chooser "Browse": a folder tree with Ok and Cancel. The caller sets the
// folder to start in, shows the chooser modally and reads SelectedDir(): empty when no folder
// was chosen. A folder on an optical disc is refused with a message, and the chooser stays open.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "platform/dialogs.h"
#include "platform/mounts.h"

namespace Ui {
class TfmDirectory;
}

namespace korvex::ui {

class FolderTreeModel;

class TfmDirectory : public QDialog {
 public:
  // Messages go through `dialogs`; folders are checked against the mount table at the path.
  explicit TfmDirectory(platform::Dialogs& dialogs, QWidget* parent = nullptr,
                        std::string mount_table = platform::kMountTablePath);
  ~TfmDirectory() override;

  // The text above the tree; "Please select an output directory:" unless set.
  void SetPrompt(const std::string& text);
  // The folder selected at every show; the home folder when it does not exist.
  void SetInitialDir(const std::string& folder);
  // The chosen folder after Ok; empty after Cancel or while none was chosen.
  const std::string& SelectedDir() const { return selected_dir_; }

  // Shows the chooser modally, starting at `initial_folder`, and returns SelectedDir().
  std::string Choose(const std::string& initial_folder);

  // Cancel: clears SelectedDir and closes.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void StartAtInitialDir();
  void ApplyOkRule();
  void OnOk();

  std::unique_ptr<Ui::TfmDirectory> ui_;
  FolderTreeModel* model_;  // owned by this dialog
  platform::Dialogs& dialogs_;
  std::string mount_table_;
  std::string initial_dir_;
  std::string selected_dir_;
};

}  // namespace korvex::ui
