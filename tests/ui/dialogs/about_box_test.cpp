// The about box's texts come from the global object at every show, and its link opens the
// product's web page through the opener it was given.
#include "ui/dialogs/about_box.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "support/temp_environment.h"
#include "workflow/global_object.h"

namespace korvex::ui {
namespace {

class AboutBoxTest : public testing::TempEnvironment {
 protected:
  void TearDown() override {
    workflow::FreeGlobalObject();
    TempEnvironment::TearDown();
  }
  static std::string Text(const TfrmAbout& box, const char* name) {
    return box.findChild<QLabel*>(name)->text().toStdString();
  }
};

TEST_F(AboutBoxTest, ShowsTitleVersionAndWebPageAndOpensThePage) {
  std::vector<std::string> opened;
  TfrmAbout box(nullptr, [&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  box.show();
  EXPECT_EQ(box.windowTitle().toStdString(), "About");
  EXPECT_EQ(Text(box, "lblAppNameVer"), "Korvex AVI to MOV Converter ver 1.60 ");
  EXPECT_NE(Text(box, "lblWebsite").find(workflow::kWebsiteUrl), std::string::npos);
  EXPECT_EQ(box.findChild<QPushButton*>("btn1")->text().toStdString(), "&Ok");
  const QLabel* icon = box.findChild<QLabel*>("img1");
  EXPECT_EQ(icon->size(), QSize(33, 33));
  EXPECT_FALSE(icon->pixmap().isNull());
  QTest::mouseClick(box.findChild<QPushButton*>("btn1"), Qt::LeftButton);
  EXPECT_FALSE(box.isVisible());

  // Shown again once the main window has set the version and the page: the new texts.
  workflow::TGlobalObject& global = workflow::CreateGlobalObject();
  global.SetVersionText(" 4.8016 ");
  global.SetWebsiteUrl("https://example.org/a&b");
  box.show();
  EXPECT_EQ(Text(box, "lblAppNameVer"), "Korvex AVI to MOV Converter 4.8016 ");
  EXPECT_NE(Text(box, "lblWebsite").find("https://example.org/a&amp;b"), std::string::npos);
  emit box.findChild<QLabel*>("lblWebsite")->linkActivated("https://example.org/a&amp;b");
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/a&b"});
  QTest::keyClick(&box, Qt::Key_Return);
  EXPECT_FALSE(box.isVisible());
}

}  // namespace
}  // namespace korvex::ui
