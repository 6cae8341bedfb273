/*
 * Shows the selected job's source file, read through the dialog's own converter. Each showing made
 * by the program clears the last reading and reads the file again inside RunCommand. It then fills
 * the labels and edits and sizes the window. Details opens a child dialog with the probe's
 * description; the child is made on the first press and used again after that. Every close clears
 * the converter's tasks before the dialog closes.
 */
#include "ui/dialogs/file_info_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "ui/app/korvex_application.h"
#include "ui/dialogs/file_details_dialog.h"
#include "ui_file_info_dialog.h"
#include "workflow/job_list.h"

namespace korvex::ui {

namespace {

constexpr int kDesignWidth = 420;

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TfrmFileInfo::TfrmFileInfo(QWidget* parent, const workflow::JobList& jobs,
                           std::string library_folder)
    : QDialog(parent),
      form_(std::make_unique<Ui::TfrmFileInfo>()),
      jobs_(jobs),
      library_folder_(std::move(library_folder)) {
  form_->setupUi(this);
  connect(form_->btn1, &QPushButton::clicked, this, [this] { accept(); });
  connect(form_->btnDetails, &QPushButton::clicked, this, [this] { DetailsClick(); });
}

TfrmFileInfo::~TfrmFileInfo() = default;

void TfrmFileInfo::showEvent(QShowEvent* event) {
  // A show from the window system, such as a restore after minimising, keeps what was read.
  if (!event->spontaneous()) {
    // Clearing first means an empty job list shows blank fields, not the previous file.
    information_ = {};
    if (!jobs_.Empty()) RunCommand([this] { ReadSelectedSource(); });
    ShowInformation();
    // The width is at least 420, and the height comes from the size hint.
    resize(sizeHint().expandedTo(QSize(kDesignWidth, 0)));
    form_->btn1->setFocus();
  }
  QDialog::showEvent(event);
}

void TfrmFileInfo::ReadSelectedSource() {
  // A negative Selected() means no row is selected, so the first row is used; the caller runs this
  // only when the list is not empty.
  const int row = jobs_.Selected() >= 0 ? jobs_.Selected() : 0;
  information_ =
      workflow::ReadFileInformation(converter_, jobs_.Record(row).SourceFile, library_folder_);
}

void TfrmFileInfo::ShowInformation() {
  const workflow::FileInformation& info = information_;
  Ui::TfrmFileInfo& f = *form_;
  f.lblSourceName->setText(Text(info.shown_name));
  f.lblSourceName->setToolTip(Text(info.source));
  f.lblFileLength->setText(Text(info.duration));
  f.edtFormat->setText(Text(info.format));
  // Each entry ties an edit to a string held in information_, so one loop fills all eight edits.
  const struct {
    QLineEdit* edit;
    const std::string& text;
  } fields[] = {
      {f.edtResloution, info.resolution},   {f.edtBitRate, info.video_bit_rate},
      {f.edtFrameRate, info.frame_rate},    {f.edtTotalFrame, info.total_frames},
      {f.edtAudioForamt, info.audio_codec}, {f.edtAudioBitRate, info.audio_bit_rate},
      {f.edtSampleRate, info.sample_rate},  {f.edtChannel, info.channels},
  };
  for (const auto& field : fields) {
    field.edit->setText(Text(field.text));
    // The cursor goes back to the start, so a long value shows its beginning.
    field.edit->setCursorPosition(0);
  }
  f.grpVideo->setEnabled(info.has_video);
  f.grpAudio->setEnabled(info.has_audio);
  f.lblReadError->setVisible(!info.error.empty());
  f.lblReadError->setText(info.error.empty() ? QString()
                                             : "This file cannot be read: " + Text(info.error));
  // Details can be pressed only when the probe wrote a description.
  f.btnDetails->setEnabled(!info.details.empty());
}

void TfrmFileInfo::DetailsClick() {
  // The child is parented to this dialog and made once; later presses only replace its text.
  if (!details_) details_ = std::make_unique<TfrmFileDetails>(this);
  details_->SetDetails(Text(information_.source), Text(information_.details));
  details_->exec();
}

void TfrmFileInfo::done(int result) {
  // The converter is never running here: its one task only probes.
  RunCommand([this] { converter_.ClearTasks(); });
  QDialog::done(result);
}

}  // namespace korvex::ui
