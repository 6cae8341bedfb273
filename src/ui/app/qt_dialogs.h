// The application's dialogs on Qt: message boxes, the open-file dialog and the output folder
// chooser, each owned by the window that is active when it opens.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace korvex::ui {

class TfmDirectory;

class QtDialogs : public platform::Dialogs {
 public:
  QtDialogs() = default;
  ~QtDialogs() override;
  QtDialogs(const QtDialogs&) = delete;
  QtDialogs& operator=(const QtDialogs&) = delete;

  platform::DialogResult MessageBox(const std::string& caption, const std::string& text,
                                    platform::DialogIcon icon,
                                    platform::DialogButtons buttons) override;
  std::vector<std::string> OpenFiles(const std::string& caption,
                                     const std::vector<platform::FileFilter>& filters,
                                     const std::string& initial_folder, bool multiple,
                                     std::string& filter) override;
  // The folder chooser, made on first use with the active window as its owner and reused;
  // the caption is the prompt shown above its folder tree.
  std::string ChooseFolder(const std::string& caption, const std::string& initial_folder) override;

  // The filter entry of an open-file dialog: "Video files (*.avi *.mp4)".
  static QString FilterEntry(const platform::FileFilter& filter);
  // The answer for the button pressed; a box closed without one (the window's close button)
  // answers Cancel, or No when there is no Cancel, or Ok when Ok is the only button.
  static platform::DialogResult ResultOf(QMessageBox::StandardButton pressed,
                                         platform::DialogButtons buttons);

 private:
  QPointer<TfmDirectory> chooser_;
  bool owns_chooser_ = false;  // true when it was made without an owner window
};

}  // namespace korvex::ui
