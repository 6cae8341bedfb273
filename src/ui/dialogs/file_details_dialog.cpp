/*
 * Shows one file's description in a fixed-width text box. Copy puts the whole text on the
 * clipboard, and Close accepts. SetDetails replaces both the caption and the text on each call, so
 * one dialog can be shown again for another file.
 */
#include "ui/dialogs/file_details_dialog.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPushButton>

#include "ui_file_details_dialog.h"

namespace korvex::ui {

TfrmFileDetails::TfrmFileDetails(QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::TfrmFileDetails>()) {
  form_->setupUi(this);
  // The description lines up its columns only in a fixed-width font.
  form_->mmoDetails->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The whole text is copied, whatever part of it is selected.
  connect(form_->btnCopy, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(form_->mmoDetails->toPlainText()); });
  connect(form_->btnClose, &QPushButton::clicked, this, [this] { accept(); });
}

TfrmFileDetails::~TfrmFileDetails() = default;

void TfrmFileDetails::SetDetails(const QString& file_name, const QString& details) {
  setWindowTitle("File details - " + file_name);
  form_->mmoDetails->setPlainText(details);
}

}  // namespace korvex::ui
