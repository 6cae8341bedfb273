/*
 * Edits the stored preferences. The constructor puts the four priority buttons in a group with ids
 * 0 to 3, gives the quality slider and spin box the same range and wires the controls. Each
 * showing made by the program sets the files-at-once limit and then loads the stored preferences
 * into the controls through Show. Shown reads the controls back, and Ok saves that reading.
 * Default only fills the controls, so nothing is stored until Ok.
 */
#include "ui/dialogs/preference_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>

#include "platform/shell.h"
#include "ui/app/korvex_application.h"
#include "ui_preference_dialog.h"
#include "workflow/app_settings.h"
#include "workflow/output_folders.h"

namespace korvex::ui {

namespace {

constexpr int kDesignWidth = 480;

// A click that leaves neither box of a pair ticked ticks the clicked box again.
void KeepOneOf(QCheckBox& clicked, const QCheckBox& other) {
  // For example, a click that unticks BMP while JPG is off ticks BMP again, so every pair keeps at
  // least one format or size.
  if (!clicked.isChecked() && !other.isChecked()) clicked.setChecked(true);
}

}  // namespace

TfrmPreference::TfrmPreference(QWidget* parent, workflow::AppSettings& settings,
                               platform::Dialogs& dialogs, FolderOpener open_folder)
    : QDialog(parent),
      form_(std::make_unique<Ui::TfrmPreference>()),
      priority_(new QButtonGroup(this)),
      settings_(settings),
      dialogs_(dialogs),
      open_folder_(open_folder ? std::move(open_folder) : FolderOpener(platform::OpenFolder)) {
  form_->setupUi(this);
  // The ids are the stored priority values; Show and Shown map between buttons and values through
  // them.
  priority_->addButton(form_->rdIdle, 0);
  priority_->addButton(form_->rdNormal, 1);
  priority_->addButton(form_->rdLower, 2);
  priority_->addButton(form_->rdLowest, 3);
  // With one shared range, neither of the linked controls can pass the other a value it would
  // clamp.
  form_->trcCmp->setRange(workflow::kLowestJpgQuality, workflow::kHighestJpgQuality);
  form_->spedCmp->setRange(workflow::kLowestJpgQuality, workflow::kHighestJpgQuality);
  // The folder is chosen with Browse only: the edit shows it on the window's own colour.
  QPalette folder_palette = form_->edtSnapDirectory->palette();
  folder_palette.setColor(QPalette::Base, folder_palette.color(QPalette::Window));
  form_->edtSnapDirectory->setPalette(folder_palette);
  ConnectControls();
}

TfrmPreference::~TfrmPreference() = default;

void TfrmPreference::ConnectControls() {
  Ui::TfrmPreference& f = *form_;
  // The boxes react to clicked only: setChecked in Show sends no clicked, so loading settings
  // never triggers the one-ticked rule.
  connect(f.ckFullSize, &QCheckBox::clicked, this,
          [&f] { KeepOneOf(*f.ckFullSize, *f.ckSmallSize); });
  connect(f.ckSmallSize, &QCheckBox::clicked, this,
          [&f] { KeepOneOf(*f.ckSmallSize, *f.ckFullSize); });
  connect(f.ckBmp, &QCheckBox::clicked, this, [&f] { KeepOneOf(*f.ckBmp, *f.ckJpg); });
  // Ticking or unticking JPG also turns the quality controls on or off.
  connect(f.ckJpg, &QCheckBox::clicked, this, [this, &f] {
    KeepOneOf(*f.ckJpg, *f.ckBmp);
    EnableQuality();
  });
  // The slider and the spin box follow each other. Setting an equal value sends no further
  // valueChanged, so the echo stops after one round.
  connect(f.trcCmp, &QSlider::valueChanged, f.spedCmp, &QSpinBox::setValue);
  connect(f.spedCmp, &QSpinBox::valueChanged, f.trcCmp, &QSlider::setValue);
  connect(f.btnOpen, &QPushButton::clicked, this, Command([this] { OpenClick(); }));
  connect(f.btnBrows, &QPushButton::clicked, this, Command([this] { BrowseClick(); }));
  // Default shows the defaults but writes nothing until Ok.
  connect(f.btnDefault, &QPushButton::clicked, this,
          [this] { Show(workflow::DefaultPreferences()); });
  connect(f.btnOk, &QPushButton::clicked, this, Command([this] { OkClick(); }));
  connect(f.btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TfrmPreference::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    // The maximum is set before Show, because setValue clamps to the range and would otherwise cut
    // a stored count to the old limit.
    form_->spedFilesAtOnce->setMaximum(workflow::MostFilesAtOnce());
    form_->lblProcessors->setText(
        QString("(1 to %1: one for each processor)").arg(workflow::MostFilesAtOnce()));
    RunCommand([this] { Show(workflow::LoadPreferences(settings_)); });
    resize(sizeHint().expandedTo(QSize(kDesignWidth, 0)));
  }
  QDialog::showEvent(event);
}

void TfrmPreference::Show(const workflow::Preferences& preferences) {
  Ui::TfrmPreference& f = *form_;
  ShowFolder(preferences.snapshot_folder);
  f.ckFullSize->setChecked(preferences.full_size);
  f.ckSmallSize->setChecked(preferences.small_size);
  f.ckBmp->setChecked(preferences.bmp);
  f.ckJpg->setChecked(preferences.jpg);
  // The slider follows through the valueChanged link.
  f.spedCmp->setValue(preferences.jpg_quality);
  // A stored priority outside 0 to 3 has no button, and the group then keeps its current check.
  if (QAbstractButton* priority = priority_->button(preferences.priority))
    priority->setChecked(true);
  f.spedFilesAtOnce->setValue(preferences.files_at_once);
  f.ckKeepAwake->setChecked(preferences.keep_awake);
  f.ckNotifyDone->setChecked(preferences.notify_when_done);
  // Called here because setChecked above sends no clicked, so the JPG handler does not run.
  EnableQuality();
}

workflow::Preferences TfrmPreference::Shown() const {
  const Ui::TfrmPreference& f = *form_;
  workflow::Preferences shown;
  shown.snapshot_folder = f.edtSnapDirectory->text().toStdString();
  shown.full_size = f.ckFullSize->isChecked();
  shown.small_size = f.ckSmallSize->isChecked();
  shown.bmp = f.ckBmp->isChecked();
  shown.jpg = f.ckJpg->isChecked();
  shown.jpg_quality = f.spedCmp->value();
  // checkedId is -1 when no button is checked, and the normal priority stands in for it.
  shown.priority = priority_->checkedId() >= 0 ? priority_->checkedId() : workflow::kNormalPriority;
  shown.files_at_once = f.spedFilesAtOnce->value();
  shown.keep_awake = f.ckKeepAwake->isChecked();
  shown.notify_when_done = f.ckNotifyDone->isChecked();
  return shown;
}

void TfrmPreference::ShowFolder(const std::string& folder) {
  QLineEdit& edit = *form_->edtSnapDirectory;
  edit.setText(QString::fromStdString(folder));
  edit.setToolTip(edit.text());
  edit.end(false);  // a long path shows its last folders, which tell most
}

void TfrmPreference::EnableQuality() {
  const bool jpg = form_->ckJpg->isChecked();
  for (QWidget* control :
       {static_cast<QWidget*>(form_->lbl4), static_cast<QWidget*>(form_->trcCmp),
        static_cast<QWidget*>(form_->spedCmp), static_cast<QWidget*>(form_->lbl5)})
    control->setEnabled(jpg);
}

void TfrmPreference::BrowseClick() {
  const std::optional<std::string> folder =
      workflow::BrowseForFolder(settings_, dialogs_, workflow::FolderSetting::kSnapshot,
                                form_->edtSnapDirectory->text().toStdString());
  // When the chooser gives no folder, the edit keeps its folder.
  if (folder) ShowFolder(*folder);
}

void TfrmPreference::OpenClick() {
  workflow::OpenFolderSetting(settings_, workflow::FolderSetting::kSnapshot,
                              form_->edtSnapDirectory->text().toStdString(), open_folder_);
}

void TfrmPreference::OkClick() {
  // The controls are saved as they are shown, defaults included if Default was pressed.
  workflow::SavePreferences(settings_, Shown());
  accept();
}

}  // namespace korvex::ui
