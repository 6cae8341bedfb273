/*
 * Implements platform::Dialogs with Qt widgets. Each message box and open-file dialog is built on
 * the stack with the active window as parent and run with exec(). The helper functions and
 * ResultOf translate between the platform enums and Qt's. The folder chooser is the one dialog
 * kept between calls; it is held through a QPointer, so a chooser deleted along with its owner
 * window is seen as null and made again.
 */
#include "ui/app/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include "ui/dialogs/folder_chooser.h"

namespace korvex::ui {
namespace {

using platform::DialogButtons;
using platform::DialogIcon;
using platform::DialogResult;

// None, and any value outside the enum, fall through to NoIcon.
QMessageBox::Icon BoxIcon(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::Information:
      return QMessageBox::Information;
    case DialogIcon::Warning:
      return QMessageBox::Warning;
    case DialogIcon::Error:
      return QMessageBox::Critical;
    case DialogIcon::Question:
      return QMessageBox::Question;
    case DialogIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// A value outside the enum gives a lone Ok button.
QMessageBox::StandardButtons BoxButtons(DialogButtons buttons) {
  switch (buttons) {
    case DialogButtons::Ok:
      return QMessageBox::Ok;
    case DialogButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case DialogButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case DialogButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

// The first button is the default one, as Enter presses it.
QMessageBox::StandardButton DefaultButton(DialogButtons buttons) {
  // Matches BoxButtons: Ok for Ok and OkCancel, Yes for YesNo and YesNoCancel.
  return buttons == DialogButtons::Ok || buttons == DialogButtons::OkCancel ? QMessageBox::Ok
                                                                            : QMessageBox::Yes;
}

}  // namespace

QtDialogs::~QtDialogs() {
  // Only a chooser made without an owner is deleted here. One made with an owner window goes with
  // that window, and the QPointer is then null, so data() gives null and the delete does nothing.
  if (owns_chooser_) delete chooser_.data();
}

// The first switch maps a pressed standard button. Anything else, such as NoButton from a box
// closed by its title bar, falls to the second switch, which picks the answer from the button set.
DialogResult QtDialogs::ResultOf(QMessageBox::StandardButton pressed, DialogButtons buttons) {
  switch (pressed) {
    case QMessageBox::Ok:
      return DialogResult::Ok;
    case QMessageBox::Yes:
      return DialogResult::Yes;
    case QMessageBox::No:
      return DialogResult::No;
    case QMessageBox::Cancel:
      return DialogResult::Cancel;
    default:
      break;
  }
  // Example: YesNo closed without a click answers No; OkCancel and YesNoCancel answer Cancel.
  switch (buttons) {
    case DialogButtons::Ok:
      return DialogResult::Ok;
    case DialogButtons::YesNo:
      return DialogResult::No;
    case DialogButtons::OkCancel:
    case DialogButtons::YesNoCancel:
      break;
  }
  return DialogResult::Cancel;
}

DialogResult QtDialogs::MessageBox(const std::string& caption, const std::string& text,
                                   DialogIcon icon, DialogButtons buttons) {
  // The caption and the text are converted from std::string as UTF-8.
  QMessageBox box(BoxIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  BoxButtons(buttons), QApplication::activeWindow());
  box.setDefaultButton(DefaultButton(buttons));
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  // clickedButton is null when the box was closed without a button; NoButton then lets ResultOf
  // choose.
  return ResultOf(clicked ? box.standardButton(clicked) : QMessageBox::NoButton, buttons);
}

QString QtDialogs::FilterEntry(const platform::FileFilter& filter) {
  QStringList patterns;
  for (const std::string& pattern : filter.patterns) patterns << QString::fromStdString(pattern);
  // Patterns are joined by spaces inside the parentheses. OpenFiles compares this same text with
  // the dialog's selected filter, so both sides must be built by this function.
  return QString("%1 (%2)").arg(QString::fromStdString(filter.name), patterns.join(' '));
}

std::vector<std::string> QtDialogs::OpenFiles(const std::string& caption,
                                              const std::vector<platform::FileFilter>& filters,
                                              const std::string& initial_folder, bool multiple,
                                              std::string& filter) {
  QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(caption),
                     QString::fromStdString(initial_folder));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  QStringList entries;
  for (const platform::FileFilter& entry : filters) entries << FilterEntry(entry);
  dialog.setNameFilters(entries);
  // Preselects the filter whose name matches the caller's. With duplicate names, the last match is
  // the one selected.
  for (const platform::FileFilter& entry : filters)
    if (entry.name == filter) dialog.selectNameFilter(FilterEntry(entry));
  std::vector<std::string> files;
  // Cancel returns no files and leaves `filter` as it was passed.
  if (dialog.exec() != QDialog::Accepted) return files;
  const QString shown = dialog.selectedNameFilter();
  for (const platform::FileFilter& entry : filters)
    if (FilterEntry(entry) == shown) filter = entry.name;
  for (const QString& file : dialog.selectedFiles()) files.push_back(file.toStdString());
  return files;
}

std::string QtDialogs::ChooseFolder(const std::string& caption, const std::string& initial_folder) {
  if (!chooser_) {
    QWidget* owner = QApplication::activeWindow();
    chooser_ = new TfmDirectory(*this, owner);
    // With an owner, the chooser is a child deleted along with that window; without one, this
    // object deletes it in its destructor.
    owns_chooser_ = owner == nullptr;
  }
  // The caller's caption is the prompt above the tree; the window keeps its title "Browse".
  if (!caption.empty()) chooser_->SetPrompt(caption);
  // The chooser is reused, so a prompt set by an earlier call stays when the caption is empty.
  return chooser_->Choose(initial_folder);
}

}  // namespace korvex::ui
