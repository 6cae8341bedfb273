// The about box: the application's icon, name and version, and its web page as a link that
// opens in the user's browser.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TfrmAbout;
}

namespace korvex::ui {

class TfrmAbout : public QDialog {
 public:
  // Opens a web address; the default is the desktop's browser.
  using UrlOpener = std::function<bool(const std::string&)>;

  explicit TfrmAbout(QWidget* parent = nullptr, UrlOpener open_url = {});
  ~TfrmAbout() override;

 protected:
  // Fills the texts from the global object at every show: the version text changes once the
  // main window has been shown.
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<Ui::TfrmAbout> ui_;
  UrlOpener open_url_;
  std::string website_url_;
};

}  // namespace korvex::ui
