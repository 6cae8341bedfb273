#include "ui/dialogs/folder_chooser.h"

#include <QHeaderView>
#include <QPushButton>

#include "platform/app_paths.h"
#include "ui/views/folder_tree_model.h"
#include "ui_folder_chooser.h"
#include "workflow/global_object.h"

namespace korvex::ui {
namespace {

constexpr QSize kDesignSize(322, 351);
constexpr const char* kOpticalDiscMessage =
    "Output folder cannot be located in CD-ROM.Please select another folder.";

std::string ApplicationTitle() {
  const workflow::TGlobalObject* global = workflow::GlobalObject();
  return global ? global->ProductTitle() : workflow::kProductTitle;
}

}  // namespace

TfmDirectory::TfmDirectory(platform::Dialogs& dialogs, QWidget* parent, std::string mount_table)
    : QDialog(parent),
      ui_(std::make_unique<Ui::TfmDirectory>()),
      model_(new FolderTreeModel(this)),
      dialogs_(dialogs),
      mount_table_(std::move(mount_table)) {
  ui_->setupUi(this);
  ui_->stview_selectdir->setModel(model_);
  // The column grows with the longest name shown and the tree scrolls sideways to it.
  ui_->stview_selectdir->header()->setStretchLastSection(false);
  ui_->stview_selectdir->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  connect(ui_->stview_selectdir->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { ApplyOkRule(); });
  connect(ui_->btnOk, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(ui_->btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TfmDirectory::~TfmDirectory() = default;

void TfmDirectory::SetPrompt(const std::string& text) {
  ui_->Label1->setText(QString::fromStdString(text));
}

void TfmDirectory::SetInitialDir(const std::string& folder) { initial_dir_ = folder; }

std::string TfmDirectory::Choose(const std::string& initial_folder) {
  SetInitialDir(initial_folder);
  exec();
  return selected_dir_;
}

void TfmDirectory::reject() {
  selected_dir_.clear();
  QDialog::reject();
}

void TfmDirectory::showEvent(QShowEvent* event) {
  resize(kDesignSize.expandedTo(minimumSizeHint()));
  selected_dir_.clear();
  StartAtInitialDir();
  QDialog::showEvent(event);
}

// The tree is read afresh at every show, so that it holds the folders made since the last one,
// and the selection starts at the initial folder whatever was chosen before.
void TfmDirectory::StartAtInitialDir() {
  QTreeView* tree = ui_->stview_selectdir;
  model_->Reload(mount_table_);
  // The top entries carry no expand sign (no root decoration), so they start expanded.
  for (int row = 0; row < model_->rowCount(); ++row) tree->expand(model_->index(row, 0));
  const std::string start =
      platform::FolderExists(initial_dir_) ? initial_dir_ : platform::HomeFolder();
  const QModelIndex index = model_->IndexOfFolder(QString::fromStdString(start));
  tree->setCurrentIndex(index);
  tree->scrollTo(index);
  ApplyOkRule();
  tree->setFocus();
}

// Ok is for real folders only: the group entries of the tree have no path.
void TfmDirectory::ApplyOkRule() {
  ui_->btnOk->setEnabled(!model_->PathOf(ui_->stview_selectdir->currentIndex()).isEmpty());
}

void TfmDirectory::OnOk() {
  const std::string path = model_->PathOf(ui_->stview_selectdir->currentIndex()).toStdString();
  if (path.empty()) return;
  if (platform::IsOpticalDiscPath(path, mount_table_)) {
    selected_dir_.clear();
    dialogs_.MessageBox(ApplicationTitle(), kOpticalDiscMessage, platform::DialogIcon::Information,
                        platform::DialogButtons::Ok);
    return;
  }
  selected_dir_ = path;
  accept();
}

}  // namespace korvex::ui
