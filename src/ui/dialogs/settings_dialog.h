// The format settings dialog: the output format's chooser and the encoding values of that
// format, in the groups "Video Options" and "Audio Options", filled from the format's option
// lists and showing the user's stored choices. Ok stores the choices into the user's section
// of the format and makes the format the chosen one; Cancel and the close button write nothing.
//
// Each showing reads everything again, so an edit that was cancelled leaves no trace. Four
// fields take typed values (frame size, video bit rate, sample rate, audio bit rate): keys
// are filtered as they are typed, and a value is checked when its field is left (and, for a
// field still being edited, when Ok is pressed; not when the focus goes to Cancel), with a
// message for a value not taken.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "workflow/format_defaults.h"
#include "workflow/format_field_checks.h"

class QComboBox;

namespace Ui {
class TfrmSettings;
}

namespace korvex::platform {
class Dialogs;
class IniFile;
}  // namespace korvex::platform
namespace korvex::workflow {
class AppSettings;
class TFormatChooser;
}  // namespace korvex::workflow

namespace korvex::ui {

class FormatChooserBinding;

class TfrmSettings : public QDialog {
 public:
  static constexpr int kWidth = 475;
  static constexpr int kHeight = 370;

  TfrmSettings(QWidget* parent, workflow::AppSettings& settings,
               const platform::IniFile& format_ini, platform::Dialogs& dialogs);
  ~TfrmSettings() override;

  // The format being edited: its display name and code.
  const std::string& PendingFormatName() const { return pending_name_; }
  int PendingFormatCode() const { return pending_code_; }
  workflow::TFormatChooser& Chooser() { return *chooser_; }

  // Runs after Ok has stored the choices and the chosen format: the main window refills its
  // own chooser.
  std::function<void()> OnConfirmed;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  // The typed fields' key filter and the check when one of them is left.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TypedCombo {
    QComboBox* combo;
    workflow::TypedField field;
    std::string accepted;  // the text last shown or taken, restored for a refused one
    bool edited = false;   // typed into since it was last checked
  };

  void SetUpFields();
  // Fills the nine lists of the pending format, selects the user's stored choices and
  // enables the groups.
  void LoadPendingFormat();
  void FillLists();
  void SelectChoices(const workflow::FormatChoices& choices);
  void EnableGroups();
  workflow::FormatChoices ShownChoices() const;
  void FormatChosen(const std::string& name, int code);

  // False when the key is to be discarded.
  bool FilterKey(TypedCombo& typed, const QString& key_text);
  void CheckTypedField(TypedCombo& typed);
  void CheckEditedFields();
  TypedCombo* TypedOf(const QObject* object);

  void DefaultClick();
  void OkClick();

  std::unique_ptr<Ui::TfrmSettings> form_;
  workflow::AppSettings& settings_;
  const platform::IniFile& format_ini_;
  platform::Dialogs& dialogs_;
  std::unique_ptr<workflow::TFormatChooser> chooser_;
  std::unique_ptr<FormatChooserBinding> chooser_binding_;
  std::array<TypedCombo, 4> typed_{};
  std::string pending_name_;
  int pending_code_ = 0;
  bool checking_ = false;  // a check's message is up: the focus it takes is no leaving
  bool closing_ = false;
};

}  // namespace korvex::ui
