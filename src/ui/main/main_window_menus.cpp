// The main window's menus, menu buttons, toolbar pictures and the commands' wiring.
#include <QMenu>
#include <QShortcut>

#include "platform/shell.h"
#include "ui/app/korvex_application.h"
#include "ui/app/skin_pictures.h"
#include "ui/dialogs/about_box.h"
#include "ui/dialogs/crop/crop_dialog.h"
#include "ui/dialogs/file_info_dialog.h"
#include "ui/dialogs/preference_dialog.h"
#include "ui/dialogs/settings_dialog.h"
#include "ui/dialogs/trim_dialog.h"
#include "ui/dialogs/watermark/watermark_dialog.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_preview.h"
#include "ui_main_window.h"
#include "workflow/global_object.h"
#include "workflow/share_addresses.h"

namespace korvex::ui {

namespace {

// Website address for the Website button and every share link: the global object's address when
// GlobalObject() returns one, else the built-in kWebsiteUrl. It is read on each click, so a global
// object filled later is still used.
std::string Website() {
  const workflow::TGlobalObject* global = workflow::GlobalObject();
  return global ? global->WebsiteUrl() : workflow::kWebsiteUrl;
}

// Same choice as Website() for the Help menu item: the global object's help address when there is
// one, else kHelpUrl.
std::string HelpAddress() {
  const workflow::TGlobalObject* global = workflow::GlobalObject();
  return global ? global->HelpUrl() : workflow::kHelpUrl;
}

}  // namespace

// Sets the window icon, the 32 by 32 logo and each button's skin picture from a table of button
// and file name pairs. The mute button starts on btn_mute0.png, the sound-on picture that
// MainPreview::ShowMute swaps for btn_mute1.png when sound is off.
void TfrmMain::SetPictures() {
  setWindowIcon(ApplicationIcon());
  form_->imgIcon->setPixmap(ApplicationIcon().pixmap(32, 32));
  const struct {
    QAbstractButton* button;
    const char* picture;
  } pictures[] = {
      {form_->btnAdd, "btn_add.png"},
      {form_->btnRemove, "btn_remove.png"},
      {form_->btnClear, "btn_clear.png"},
      {form_->btnSettings, "btn_settings.png"},
      {form_->btnEdit, "btn_edit.png"},
      {form_->btnStart, "btn_start.png"},
      {form_->btnStartBelow, "btn_start_big.png"},
      {form_->imgbtnPre, "btn_prev.png"},
      {form_->imgbtnPlay, "btn_play.png"},
      {form_->imgbtnPause, "btn_pause.png"},
      {form_->imgbtnStop, "btn_stop.png"},
      {form_->imgbtnNext, "btn_next.png"},
      {form_->imgbtnSnap, "btn_snap.png"},
      {form_->imgbtnMute, "btn_mute0.png"},
      {form_->imgbtnfc, "share_facebook.png"},
      {form_->imgbtngoogle, "share_google.png"},
      {form_->imgbtntw, "share_twitter.png"},
      {form_->imgbtndelicious, "share_delicious.png"},
      {form_->imgbtndigg, "share_digg.png"},
      {form_->imgbtnstumbleupon, "share_stumbleupon.png"},
      {form_->imgbtnreddit, "share_reddit.png"},
  };
  for (const auto& entry : pictures) entry.button->setIcon(SkinIcon(entry.picture));
}

// Builds the three popup menus that the menu buttons open. They are parented to the window, so Qt
// deletes them with it. The Edit menu repeats Add, Remove, Clear and Start, which puts them in the
// list's context menu and under btnEdit, both of which show only the Edit menu.
void TfrmMain::CreateMenus() {
  file_menu_ = new QMenu(this);
  file_menu_->setObjectName("suiPopupMenuFile");
  file_menu_->addAction("&Add", this, Command([this] { AddFiles(); }));
  file_menu_->addAction("&Remove", this, Command([this] { RemoveSelected(); }));
  file_menu_->addAction("&Clear", this, Command([this] { ClearList(); }));
  file_menu_->addAction("&Start", this, Command([this] { StartBatch(); }));
  file_menu_->addSeparator();
  file_menu_->addAction("Se&ttings", this, Command([this] { ShowSettings(); }));
  // Exit goes through close(), so it passes through the same closeEvent as btnClose.
  file_menu_->addAction("&Exit", this, Command([this] { close(); }));

  edit_menu_ = new QMenu(this);
  edit_menu_->setObjectName("suiPopupMenuEdit");
  edit_menu_->addAction("&Crop", this, Command([this] { ShowCrop(); }));
  edit_menu_->addAction("&Trim", this, Command([this] { ShowTrim(); }));
  // The doubled ampersand shows one literal & in the item's text instead of marking a shortcut
  // letter.
  edit_menu_->addAction("&Video Effect && Water Mark", this, Command([this] { ShowWaterMark(); }));
  edit_menu_->addSeparator();
  edit_menu_->addAction("&Add", this, Command([this] { AddFiles(); }));
  edit_menu_->addAction("&Remove", this, Command([this] { RemoveSelected(); }));
  edit_menu_->addAction("&Clear", this, Command([this] { ClearList(); }));
  edit_menu_->addAction("&Start", this, Command([this] { StartBatch(); }));
  edit_menu_->addSeparator();
  edit_menu_->addAction("Video &Information", this, Command([this] { ShowFileInfo(); }));
  // Enabling is worked out each time the menu is about to open, so it matches the list at that
  // moment, whichever button or view opened it.
  connect(edit_menu_, &QMenu::aboutToShow, this, [this] { EnableEditMenu(); });

  help_menu_ = new QMenu(this);
  help_menu_->setObjectName("suiPopupMenuHelp");
  help_menu_->addAction("&Help", this, Command([this] { services_.open_url(HelpAddress()); }));
  help_menu_->addSeparator();
  help_menu_->addAction("&Support and Contact", this,
                        Command([this] { services_.open_url(workflow::kSupportUrl); }));
  help_menu_->addAction("&About", this, Command([this] { ShowAbout(); }));
}

// Add stays enabled. Every other item needs a non-empty list with a selected row, so with no
// selection only Add can be chosen, Clear and Start included. Add is found by its exact text
// "&Add", so renaming that action would make it follow the selection too.
void TfrmMain::EnableEditMenu() {
  const bool row_chosen = !jobs_.Empty() && jobs_.Selected() >= 0;
  for (QAction* action : edit_menu_->actions()) {
    if (!action->isSeparator()) action->setEnabled(action->text() == "&Add" || row_chosen);
  }
}

// offset is in the button's own coordinates, counted from its top-left corner; mapToGlobal turns
// it into the screen point where the menu opens.
void TfrmMain::PopUp(QMenu& menu, QAbstractButton& button, QPoint offset) {
  menu.popup(button.mapToGlobal(offset));
}

void TfrmMain::ConnectCommands() {
  Ui::TfrmMain& f = *form_;
  // A press on a menu button that closes its open menu must not open it again.
  for (QWidget* button :
       std::initializer_list<QWidget*>{f.menubtnFile, f.menubtnEdit, f.menubtnHelp, f.btnEdit})
    button->setAttribute(Qt::WA_NoMouseReplay);
  // The point just under a button's bottom-left corner: a 24-pixel-high button gives (0, 24).
  const auto below = [](QAbstractButton* button) { return QPoint(0, button->height()); };
  connect(f.menubtnFile, &QToolButton::clicked, this,
          [this, &f, below] { PopUp(*file_menu_, *f.menubtnFile, below(f.menubtnFile)); });
  connect(f.menubtnEdit, &QToolButton::clicked, this,
          [this, &f, below] { PopUp(*edit_menu_, *f.menubtnEdit, below(f.menubtnEdit)); });
  // btnEdit opens the Edit menu slightly inside its own lower edge: for a 30-pixel-high button the
  // menu's corner is at (4, 25).
  connect(f.btnEdit, &QToolButton::clicked, this,
          [this, &f] { PopUp(*edit_menu_, *f.btnEdit, QPoint(4, f.btnEdit->height() - 5)); });
  connect(f.menubtnHelp, &QToolButton::clicked, this,
          [this, &f, below] { PopUp(*help_menu_, *f.menubtnHelp, below(f.menubtnHelp)); });
  connect(f.menubtnPreference, &QToolButton::clicked, this, Command([this] { ShowPreference(); }));
  connect(f.menubtnWebsite, &QToolButton::clicked, this,
          Command([this] { services_.open_url(Website()); }));

  connect(f.btnAdd, &QToolButton::clicked, this, Command([this] { AddFiles(); }));
  connect(f.btnRemove, &QToolButton::clicked, this, Command([this] { RemoveSelected(); }));
  connect(f.btnClear, &QToolButton::clicked, this, Command([this] { ClearList(); }));
  connect(f.btnStart, &QToolButton::clicked, this, Command([this] { StartBatch(); }));
  connect(f.btnStartBelow, &QToolButton::clicked, this, Command([this] { StartBatch(); }));
  connect(f.btnSettings, &QToolButton::clicked, this, Command([this] { ShowSettings(); }));
  // Unlike btnSettings, this button first saves the chooser's group states and then opens the same
  // Settings dialog, whose Ok refills the chooser.
  connect(f.btnOptions, &QPushButton::clicked, this, Command([this] {
            chooser_->SaveGroupStates();
            ShowSettings();
          }));
  connect(f.btnBrows, &QPushButton::clicked, this, Command([this] { BrowseOutputFolder(); }));
  connect(f.btnOpen, &QPushButton::clicked, this, Command([this] { OpenOutputFolder(); }));
  connect(f.btnSmall, &QToolButton::clicked, this, Command([this] { showMinimized(); }));
  connect(f.btnClose, &QToolButton::clicked, this, Command([this] { close(); }));

  // The list's context menu is the Edit menu itself, opened at the global point the view reports,
  // so its aboutToShow enabling applies here too.
  connect(f.lvFIles, &JobListView::contextMenuAt, this,
          [this](QPoint global) { edit_menu_->popup(global); });
  connect(f.lvFIles, &JobListView::deletePressed, this, Command([this] { RemoveSelected(); }));
  connect(f.lvFIles, &JobListView::pathsDropped, this,
          [this](const std::vector<std::string>& paths) {
            RunCommand([&] { AddDroppedPaths(paths); });
          });
  auto* add_shortcut = new QShortcut(QKeySequence::Open, this);
  connect(add_shortcut, &QShortcut::activated, this, Command([this] { AddFiles(); }));
}

// Each share button opens its service's share address built around Website(). The service is
// copied into a local and captured by value, because the table is a local array that is gone once
// this method returns.
void TfrmMain::ConnectShareButtons() {
  using workflow::ShareService;
  const struct {
    QAbstractButton* button;
    ShareService service;
  } shares[] = {
      {form_->imgbtnfc, ShareService::kFacebook},
      {form_->imgbtngoogle, ShareService::kGoogle},
      {form_->imgbtntw, ShareService::kTwitter},
      {form_->imgbtndelicious, ShareService::kDelicious},
      {form_->imgbtndigg, ShareService::kDigg},
      {form_->imgbtnstumbleupon, ShareService::kStumbleUpon},
      {form_->imgbtnreddit, ShareService::kReddit},
  };
  for (const auto& share : shares) {
    const ShareService service = share.service;
    connect(share.button, &QAbstractButton::clicked, this,
            [this, service] { services_.open_url(workflow::ShareAddress(service, Website())); });
  }
}

// The trim dialog is made on first use and reused after that. It is bound to jobs_, so it works on
// whatever row is selected when it opens.
void TfrmMain::ShowTrim() {
  StopPreview();
  if (!trim_) trim_ = std::make_unique<TfrmTrim>(this, jobs_, services_.dialogs, *settings_);
  trim_->exec();
  // The dialog's player closes its file in the background; the preview may play only once
  // no other player has a file open.
  trim_->Player().Stop(true);
}

// The dialog is made once. Its OnConfirmed hook, set at that time, refills the format chooser
// first and then refreshes the binding that shows it.
void TfrmMain::ShowSettings() {
  if (!settings_dialog_) {
    settings_dialog_ =
        std::make_unique<TfrmSettings>(this, *settings_, *format_ini_, services_.dialogs);
    settings_dialog_->OnConfirmed = [this] {
      chooser_->FillFormatChooser();
      chooser_binding_->Refresh();
    };
  }
  settings_dialog_->exec();
}

void TfrmMain::ShowPreference() {
  if (!preference_)
    preference_ = std::make_unique<TfrmPreference>(this, *settings_, services_.dialogs,
                                                   services_.open_folder);
  preference_->exec();
}

// The library folder is read only when the dialog is first made; later calls reuse that dialog.
void TfrmMain::ShowFileInfo() {
  StopPreview();  // one player or probe at a time on the source
  if (!file_info_) file_info_ = std::make_unique<TfrmFileInfo>(this, jobs_, LibraryFolder());
  file_info_->exec();
}

void TfrmMain::ShowCrop() {
  // Nothing happens without a selected row: the preview is not stopped and no dialog opens.
  if (jobs_.Empty() || jobs_.Selected() < 0) return;
  StopPreview();
  // A new dialog each time, so that it starts from the selected job's record.
  crop_.reset();
  crop_ = std::make_unique<TfrmCrop>(this, jobs_, services_.dialogs, *settings_);
  crop_->exec();
  // The dialog's player closes its file in the background; the preview may play only once
  // no other player has a file open.
  crop_->Player().Stop(true);
  // Afterwards the main player's volume and mute, and the volume bar, are set again from the
  // stored settings, without the bar writing back into them.
  preview_->RestoreVolumeAndMute();
}

void TfrmMain::ShowWaterMark() {
  StopPreview();
  // Made anew each time, so that it starts from the selected job's marks.
  watermark_.reset();
  watermark_ = std::make_unique<TfrmWaterMark>(this, jobs_, services_.dialogs, *settings_,
                                               services_.open_url);
  watermark_->exec();
  // As after the trim dialog: the preview may play only once no other player has a file open.
  watermark_->Player().Stop(true);
}

void TfrmMain::ShowAbout() {
  if (!about_) about_ = std::make_unique<TfrmAbout>(this, services_.open_url);
  about_->exec();
}

}  // namespace korvex::ui
