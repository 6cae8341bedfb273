/*
 * Fills the about box at each showing. The texts come from the global object when one exists and
 * from built-in constants otherwise. A click on the web link calls the injected opener with the
 * URL saved at that showing.
 */
#include "ui/dialogs/about_box.h"

#include <QPixmap>
#include <QPushButton>

#include "platform/shell.h"
#include "ui/app/skin_pictures.h"
#include "ui_about_box.h"
#include "workflow/global_object.h"

namespace korvex::ui {
namespace {

constexpr QSize kDesignSize(340, 187);
constexpr int kIconSide = 33;

// The application icon at the label's size on this screen; null when the pictures are missing.
QPixmap IconPicture(qreal device_pixel_ratio) {
  // Rendered at 33 x 33 layout pixels times the screen's ratio, from the sizes ApplicationIcon
  // added.
  return ApplicationIcon().pixmap(QSize(kIconSide, kIconSide), device_pixel_ratio);
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent, UrlOpener open_url)
    : QDialog(parent),
      ui_(std::make_unique<Ui::TfrmAbout>()),
      open_url_(open_url ? std::move(open_url) : UrlOpener(platform::OpenUrl)) {
  ui_->setupUi(this);
  connect(ui_->btn1, &QPushButton::clicked, this, [this] { accept(); });
  // The label's link text is ignored; website_url_ is the one set by the last showEvent.
  connect(ui_->lblWebsite, &QLabel::linkActivated, this, [this] { open_url_(website_url_); });
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::showEvent(QShowEvent* event) {
  const workflow::TGlobalObject* global = workflow::GlobalObject();
  const std::string title = global ? global->ProductTitle() : workflow::kProductTitle;
  const std::string version = global ? global->VersionText() : workflow::kInitialVersionText;
  website_url_ = global ? global->WebsiteUrl() : workflow::kWebsiteUrl;
  ui_->lblAppNameVer->setText(QString::fromStdString(title + version));
  // Escaped so the address cannot break the HTML of the link label.
  const QString url = QString::fromStdString(website_url_).toHtmlEscaped();
  ui_->lblWebsite->setText(QString("<a href=\"%1\">%1</a>").arg(url));
  ui_->img1->setPixmap(IconPicture(devicePixelRatioF()));
  // The design size, grown when the filled texts need more room.
  resize(kDesignSize.expandedTo(minimumSizeHint()));
  QDialog::showEvent(event);
}

}  // namespace korvex::ui
