// The file information dialog: the selected job's source file with its name, duration and
// container, the first video stream's size, bit rate, frame rate and number of frames, and the
// first audio stream's codec, bit rate, sample rate and channels. Every showing reads the file
// anew through the dialog's own converter; a file that cannot be read says why. Details opens
// the probe's whole description, to read and to copy. Closing clears the converter's task.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "engine/converter/media_converter.h"
#include "workflow/file_information.h"

namespace Ui {
class TfrmFileInfo;
}

namespace korvex::workflow {
class JobList;
}

namespace korvex::ui {

class TfrmFileDetails;

class TfrmFileInfo : public QDialog {
 public:
  // The converter's libraries come from `library_folder`.
  TfrmFileInfo(QWidget* parent, const workflow::JobList& jobs, std::string library_folder);
  ~TfrmFileInfo() override;

  engine::TMediaConverter& Converter() { return converter_; }
  // What the last showing read.
  const workflow::FileInformation& Information() const { return information_; }
  // Null until Details was first pressed.
  TfrmFileDetails* DetailsDialog() const { return details_.get(); }

  // Every way of closing clears the converter's task.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ReadSelectedSource();
  void ShowInformation();
  void DetailsClick();

  std::unique_ptr<Ui::TfrmFileInfo> form_;
  const workflow::JobList& jobs_;
  std::string library_folder_;
  workflow::FileInformation information_;
  std::unique_ptr<TfrmFileDetails> details_;
  // Last: its tasks end before the dialog's other members go.
  engine::TMediaConverter converter_;
};

}  // namespace korvex::ui
