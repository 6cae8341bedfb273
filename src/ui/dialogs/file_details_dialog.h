// The whole description of a media file, as the probe writes it, in a read-only text view
// whose text can be selected, with a button that copies it all to the clipboard.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TfrmFileDetails;
}

namespace korvex::ui {

class TfrmFileDetails : public QDialog {
 public:
  explicit TfrmFileDetails(QWidget* parent = nullptr);
  ~TfrmFileDetails() override;

  // The description shown; the caption names the file.
  void SetDetails(const QString& file_name, const QString& details);

 private:
  std::unique_ptr<Ui::TfrmFileDetails> form_;
};

}  // namespace korvex::ui
