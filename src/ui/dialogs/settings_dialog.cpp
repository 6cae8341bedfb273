#include "ui/dialogs/settings_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/dialogs.h"
#include "platform/ini_file.h"
#include "ui/views/format_chooser_view.h"
#include "ui_settings_dialog.h"
#include "workflow/app_settings.h"
#include "workflow/format_chooser.h"
#include "workflow/format_profile.h"
#include "workflow/format_user_choices.h"

namespace korvex::ui {
namespace {

using workflow::CheckVerdict;
using workflow::FieldChoice;
using workflow::TypedField;

const QColor kSelectedFill(185, 204, 236);
const QColor kSelectedFrame(122, 160, 218);
constexpr int kTextInset = 3;
constexpr int kFieldCharacters = 17;
constexpr int kRowHeight = 20;  // as the format chooser's rows

// The rows of the pick-only fields' lists: the row under the pointer filled and framed as the
// chooser's selected row, the others white; the text on one line, ending in an ellipsis when
// it does not fit.
class PickRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), kRowHeight));
    return size;
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    painter->save();
    const QRect rect = option.rect;
    painter->fillRect(rect, Qt::white);
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
      const QRect frame = rect.adjusted(1, 1, -2, -2);
      painter->fillRect(rect.adjusted(2, 2, -2, -2), kSelectedFill);
      painter->setPen(kSelectedFrame);
      painter->drawRect(frame);
    }
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    const QRect text_rect = rect.adjusted(kTextInset, 0, -kTextInset, 0);
    const QString text =
        option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text_rect.width());
    painter->drawText(text_rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    painter->restore();
  }
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The ten fields with the list key each is filled from (the zoom field has fixed entries).
struct ListField {
  QComboBox* Ui::TfrmSettings::*combo;
  const char* list_key;
  bool blank_disables;  // an empty list value disables the field as "null" does
};
constexpr ListField kListFields[] = {
    {&Ui::TfrmSettings::cmbVideoSize, "VideoSize", false},
    {&Ui::TfrmSettings::cmbVideoBitRate, "VideoBitRate", false},
    {&Ui::TfrmSettings::cmbFrameRate, "FrameRate", false},
    {&Ui::TfrmSettings::cmbVideoEncoder, "VideoEncoder", true},
    {&Ui::TfrmSettings::cmbAudioBitRate, "AudioBitRate", true},
    {&Ui::TfrmSettings::cmbSamplerate, "SampleRate", true},
    {&Ui::TfrmSettings::cmbAudioEncoder, "AudioEncoder", true},
    {&Ui::TfrmSettings::cmbChannel, "Channel", true},
    {&Ui::TfrmSettings::cmbVolume, "Volume", true},
};

void ShowAllEntries(QComboBox& combo) { combo.setMaxVisibleItems(std::max(1, combo.count())); }

// A pick-only field shows an entry or nothing; a stored value that is no entry selects none.
void SelectPicked(QComboBox& combo, const FieldChoice& choice) {
  int index = choice.index;
  if (index < 0 && !choice.text.empty()) index = combo.findText(Q(choice.text), Qt::MatchExactly);
  combo.setCurrentIndex(index < combo.count() ? index : -1);
  ShowAllEntries(combo);
}

// A typed field shows its entry, or the typed value when there is none.
void SelectTyped(QComboBox& combo, const FieldChoice& choice) {
  if (choice.index >= 0 && choice.index < combo.count()) {
    combo.setCurrentIndex(choice.index);
  } else {
    combo.setCurrentIndex(-1);
    combo.setEditText(Q(choice.text));
  }
  ShowAllEntries(combo);
}

FieldChoice PickedChoice(const QComboBox& combo) {
  const int index = combo.currentIndex();
  if (index < 0) return {};
  return {index, combo.itemText(index).toStdString()};
}

// The typed text, with the index of the entry only when the text is that entry's.
FieldChoice TypedChoice(const QComboBox& combo) {
  const QString text = combo.currentText();
  const int index = combo.currentIndex();
  if (index >= 0 && combo.itemText(index) == text) return {index, text.toStdString()};
  return {-1, text.toStdString()};
}

}  // namespace

TfrmSettings::TfrmSettings(QWidget* parent, workflow::AppSettings& settings,
                           const platform::IniFile& format_ini, platform::Dialogs& dialogs)
    : QDialog(parent),
      form_(std::make_unique<Ui::TfrmSettings>()),
      settings_(settings),
      format_ini_(format_ini),
      dialogs_(dialogs),
      chooser_(std::make_unique<workflow::TFormatChooser>(workflow::ChooserVariant::kSettingsDialog,
                                                          settings)) {
  form_->setupUi(this);
  chooser_binding_ = std::make_unique<FormatChooserBinding>(*chooser_, *form_->edt1,
                                                            *form_->imgbtn1, *form_->lst1);
  chooser_->OnChoose = [this](const std::string& name, int32_t code) { FormatChosen(name, code); };
  SetUpFields();
  connect(form_->btnDefault, &QPushButton::clicked, this, [this] { DefaultClick(); });
  connect(form_->btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(form_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSettings::~TfrmSettings() {
  chooser_->OnChoose = nullptr;
  chooser_binding_.reset();
}

void TfrmSettings::SetUpFields() {
  Ui::TfrmSettings& f = *form_;
  typed_ = {TypedCombo{f.cmbVideoSize, TypedField::kVideoSize, {}, false},
            TypedCombo{f.cmbVideoBitRate, TypedField::kVideoBitRate, {}, false},
            TypedCombo{f.cmbSamplerate, TypedField::kSampleRate, {}, false},
            TypedCombo{f.cmbAudioBitRate, TypedField::kAudioBitRate, {}, false}};
  for (TypedCombo& typed : typed_) {
    QComboBox& combo = *typed.combo;
    // Completing as one types would put an "x" or digits into the text the filter looks at.
    combo.setCompleter(nullptr);
    combo.setInsertPolicy(QComboBox::NoInsert);
    // The field's own edit gets its keys and focus changes from the combo box, which has the
    // focus: they are watched there.
    combo.installEventFilter(this);
    connect(combo.lineEdit(), &QLineEdit::textEdited, this, [&typed] { typed.edited = true; });
    connect(&combo, &QComboBox::activated, this, [&typed](int index) {
      typed.accepted = typed.combo->itemText(index).toStdString();
      typed.edited = false;
    });
  }
  for (QComboBox* combo : {f.cmbVideoEncoder, f.cmbFrameRate, f.cmbZoom, f.cmbAudioEncoder,
                           f.cmbChannel, f.cmbVolume}) {
    combo->setItemDelegate(new PickRowDelegate(combo));
  }
  f.cmbZoom->addItems({"Full screen", "Letterbox", "Pan and Scan"});
  // Every field is wide enough for the longest entries ("stereo 2 channels"), whichever format
  // is shown, so that the dialog keeps its width when another format is chosen.
  for (QComboBox* combo : findChildren<QComboBox*>()) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(kFieldCharacters);
  }
}

void TfrmSettings::showEvent(QShowEvent* event) {
  closing_ = false;
  resize(kWidth, kHeight);
  chooser_->FillFormatChooser();
  chooser_binding_->Refresh();
  pending_code_ = settings_.FormatCode();
  pending_name_ = settings_.FormatName(workflow::kDialogDefaultFormatName);
  LoadPendingFormat();
  QDialog::showEvent(event);
}

void TfrmSettings::done(int result) {
  closing_ = true;
  QDialog::done(result);
}

void TfrmSettings::FormatChosen(const std::string& name, int code) {
  // The field's text changes only for another format; the same one keeps what is shown.
  const bool other = name != pending_name_;
  pending_name_ = name;
  pending_code_ = code;
  if (other) LoadPendingFormat();
}

void TfrmSettings::LoadPendingFormat() {
  FillLists();
  const workflow::FormatProfile profile(format_ini_, pending_code_);
  SelectChoices(workflow::StoredChoices(settings_.Ini(), profile));
  EnableGroups();
}

void TfrmSettings::FillLists() {
  const workflow::FormatProfile profile(format_ini_, pending_code_);
  for (const ListField& field : kListFields) {
    QComboBox& combo = *(form_.get()->*field.combo);
    combo.clear();
    const std::string value = profile.Value(field.list_key, "null");
    const bool disabled = value == "null" || (value.empty() && field.blank_disables);
    combo.setEnabled(!disabled);
    if (disabled) continue;
    if (const std::optional<std::vector<std::string>> entries =
            profile.OptionList(field.list_key)) {
      for (const std::string& entry : *entries) combo.addItem(Q(entry));
    }
  }
}

void TfrmSettings::SelectChoices(const workflow::FormatChoices& choices) {
  Ui::TfrmSettings& f = *form_;
  SelectTyped(*f.cmbVideoSize, choices.video_size);
  SelectTyped(*f.cmbVideoBitRate, choices.video_bit_rate);
  SelectPicked(*f.cmbFrameRate, choices.frame_rate);
  SelectPicked(*f.cmbVideoEncoder, choices.video_encoder);
  f.cmbZoom->setCurrentIndex(choices.zoom < f.cmbZoom->count() ? choices.zoom : -1);
  SelectTyped(*f.cmbSamplerate, choices.sample_rate);
  SelectTyped(*f.cmbAudioBitRate, choices.audio_bit_rate);
  SelectPicked(*f.cmbChannel, choices.channel);
  SelectPicked(*f.cmbVolume, choices.volume);
  SelectPicked(*f.cmbAudioEncoder, choices.audio_encoder);
  for (TypedCombo& typed : typed_) {
    typed.accepted = typed.combo->currentText().toStdString();
    typed.edited = false;
  }
}

void TfrmSettings::EnableGroups() {
  Ui::TfrmSettings& f = *form_;
  const bool video = f.cmbVideoEncoder->count() > 0;
  for (QComboBox* combo :
       {f.cmbVideoSize, f.cmbVideoBitRate, f.cmbFrameRate, f.cmbVideoEncoder, f.cmbZoom}) {
    combo->setEnabled(video);
  }
  const bool audio = f.cmbAudioEncoder->count() > 0;
  for (QComboBox* combo :
       {f.cmbSamplerate, f.cmbChannel, f.cmbVolume, f.cmbAudioEncoder, f.cmbAudioBitRate}) {
    combo->setEnabled(audio);
  }
  if (f.cmbAudioBitRate->count() == 0) f.cmbAudioBitRate->setEnabled(false);
}

workflow::FormatChoices TfrmSettings::ShownChoices() const {
  const Ui::TfrmSettings& f = *form_;
  workflow::FormatChoices choices;
  choices.video_size = TypedChoice(*f.cmbVideoSize);
  choices.video_bit_rate = TypedChoice(*f.cmbVideoBitRate);
  choices.frame_rate = PickedChoice(*f.cmbFrameRate);
  choices.video_encoder = PickedChoice(*f.cmbVideoEncoder);
  choices.zoom = f.cmbZoom->currentIndex();
  choices.sample_rate = TypedChoice(*f.cmbSamplerate);
  choices.audio_bit_rate = TypedChoice(*f.cmbAudioBitRate);
  choices.channel = PickedChoice(*f.cmbChannel);
  choices.volume = PickedChoice(*f.cmbVolume);
  choices.audio_encoder = PickedChoice(*f.cmbAudioEncoder);
  return choices;
}

TfrmSettings::TypedCombo* TfrmSettings::TypedOf(const QObject* object) {
  for (TypedCombo& typed : typed_) {
    if (typed.combo == object) return &typed;
  }
  return nullptr;
}

bool TfrmSettings::eventFilter(QObject* watched, QEvent* event) {
  TypedCombo* typed = TypedOf(watched);
  if (!typed) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only keys that type a character are filtered; moving, deleting, Tab, Enter, Escape
    // and the shortcuts keep their work.
    const bool types = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                       !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (key->key() == Qt::Key_Backspace || !types) return false;
    return !FilterKey(*typed, key->text());
  }
  if (event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Leaving means going to another control of the dialog; a message box, the field's own
    // list or another window taking the focus is no leaving. Going to Cancel needs no check
    // either: nothing will be stored (a value still unchecked is checked by Ok).
    const bool to_cancel = QApplication::focusWidget() == form_->btnCancel;
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !to_cancel &&
        !checking_ && !closing_ && isVisible()) {
      CheckTypedField(*typed);
    }
  }
  return false;
}

bool TfrmSettings::FilterKey(TypedCombo& typed, const QString& key_text) {
  const std::string text = typed.combo->currentText().toStdString();
  const char32_t key = key_text.toUcs4().value(0);
  switch (workflow::FilterTypedKey(typed.field, text, key)) {
    case workflow::KeyVerdict::kPass:
      return true;
    case workflow::KeyVerdict::kBeep:
      QApplication::beep();
      return false;
    case workflow::KeyVerdict::kNumbersOnly:
      checking_ = true;
      dialogs_.MessageBox(workflow::kWarningCaption, workflow::kNumbersOnlyText,
                          platform::DialogIcon::Warning, platform::DialogButtons::Ok);
      checking_ = false;
      QApplication::beep();
      return false;
  }
  return false;
}

void TfrmSettings::CheckTypedField(TypedCombo& typed) {
  QComboBox& combo = *typed.combo;
  typed.edited = false;
  const workflow::FieldCheck check =
      workflow::CheckTypedField(typed.field, combo.currentText().toStdString());
  if (check.verdict == CheckVerdict::kAccepted) {
    typed.accepted = combo.currentText().toStdString();
    return;
  }
  checking_ = true;
  if (check.verdict == CheckVerdict::kCorrected) {
    dialogs_.MessageBox(workflow::kInputErrorCaption, check.message, platform::DialogIcon::Warning,
                        platform::DialogButtons::Ok);
    combo.setCurrentIndex(combo.findText(Q(check.corrected), Qt::MatchExactly));
    combo.setEditText(Q(check.corrected));
    typed.accepted = check.corrected;
  } else {
    dialogs_.MessageBox(workflow::kWarningCaption, check.message, platform::DialogIcon::Warning,
                        platform::DialogButtons::Ok);
    // The second entry stands in for the refused value; a list too short for it gives its
    // only entry, and a field without entries gets back the value it had.
    if (combo.count() > 1) {
      combo.setCurrentIndex(1);
    } else if (combo.count() == 1) {
      combo.setCurrentIndex(0);
    } else {
      combo.setEditText(Q(typed.accepted));
    }
    typed.accepted = combo.currentText().toStdString();
  }
  checking_ = false;
}

void TfrmSettings::CheckEditedFields() {
  for (TypedCombo& typed : typed_) {
    if (typed.edited && typed.combo->isEnabled()) CheckTypedField(typed);
  }
}

void TfrmSettings::DefaultClick() {
  const workflow::FormatProfile profile(format_ini_, pending_code_);
  SelectChoices(workflow::FactoryDefaultChoices(profile));
}

void TfrmSettings::OkClick() {
  // A value typed and confirmed with Enter has not left its field: it is checked here, so
  // that no value the dialog refuses is stored.
  CheckEditedFields();
  const workflow::FormatProfile profile(format_ini_, pending_code_);
  try {
    workflow::WriteConfirmedChoices(settings_.Ini(), profile, pending_name_, ShownChoices());
    chooser_->SaveGroupStates();
    settings_.SetChosenFormat(pending_name_, pending_code_);
  } catch (const std::exception& error) {
    // The settings file could not be written: the dialog stays open with the choices.
    dialogs_.MessageBox(workflow::kWarningCaption,
                        std::string("The settings could not be saved: ") + error.what(),
                        platform::DialogIcon::Warning, platform::DialogButtons::Ok);
    return;
  }
  if (OnConfirmed) OnConfirmed();
  accept();
}

}  // namespace korvex::ui
