// The format chooser's list and binding in a small window laid out like the main window's
// corner: the field and its drop button near the bottom, another widget beside them.
#include "ui/views/format_chooser_view.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/app_paths.h"
#include "support/temp_environment.h"

namespace korvex::ui {
namespace {

using workflow::AppSettings;
using workflow::ChooserVariant;
using workflow::TFormatChooser;

constexpr QRect kField(20, 500, 250, 22);
constexpr QRect kDropButton(270, 500, 22, 22);

class FormatChooserViewTest : public testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    // The test's own, empty data folder: the rows are drawn without the skin's pictures.
    setenv("KORVEX_DATA_DIR", (Root() + "/data").c_str(), 1);
    settings.emplace(AppData() + "/" + platform::kAppIniName);
  }
  void TearDown() override {
    binding.reset();
    window.reset();
    unsetenv("KORVEX_DATA_DIR");
    TempEnvironment::TearDown();
  }

  // Shows the window with the chooser filled from the settings as they are now.
  void Show() {
    chooser.emplace(ChooserVariant::kMainWindow, *settings);
    window = std::make_unique<QWidget>();
    window->resize(400, 600);
    field = new QLineEdit(window.get());
    field->setGeometry(kField);
    drop = new QToolButton(window.get());
    drop->setGeometry(kDropButton);
    other = new QPushButton("Other", window.get());
    other->setGeometry(20, 550, 100, 30);
    list = new FormatChooserList(window.get());
    binding = std::make_unique<FormatChooserBinding>(*chooser, *field, *drop, *list);
    chooser->FillFormatChooser();
    binding->Refresh();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Windows of earlier tests in the same process may have left the activation elsewhere; the
    // list takes the focus only in the active window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  // Mouse actions go through the window, as the user's do: the window sees each press before
  // the widget under the pointer.
  void Press(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(window->windowHandle(), button, {}, widget->mapTo(window.get(), at));
  }
  void Click(QWidget* widget, QPoint at) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window.get(), at));
  }
  void DoubleClick(QWidget* widget, QPoint at) {
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window.get(), at));
  }
  void ClickField() { Click(field, QPoint(50, 10)); }
  void ClickDropButton() { Click(drop, QPoint(10, 10)); }
  // At x pixels from the list's left edge, on a row.
  void ClickRow(size_t row, int x) {
    Click(list->viewport(), QPoint(x, list->RowRect(row).center().y()));
  }

  std::optional<size_t> RowNamed(const std::string& text) const {
    for (size_t row = 0; row < chooser->Rows().size(); ++row) {
      if (chooser->Rows()[row].text == text) return row;
    }
    return std::nullopt;
  }

  std::optional<AppSettings> settings;
  std::optional<TFormatChooser> chooser;
  std::unique_ptr<QWidget> window;
  QLineEdit* field = nullptr;
  QToolButton* drop = nullptr;
  QPushButton* other = nullptr;
  FormatChooserList* list = nullptr;
  std::unique_ptr<FormatChooserBinding> binding;
};

TEST_F(FormatChooserViewTest, FieldAndDropButtonOpenTheListAboveTheField) {
  Show();
  EXPECT_EQ(field->text().toStdString(), workflow::kDefaultFormatName);
  EXPECT_TRUE(list->isHidden());

  ClickField();
  ASSERT_TRUE(list->isVisible());
  ASSERT_EQ(chooser->Rows().size(), 4u);  // the four groups, collapsed
  EXPECT_EQ(list->geometry(), QRect(20, 500 - 100, 272, 100));
  EXPECT_TRUE(list->hasFocus());
  ClickField();
  EXPECT_TRUE(list->isHidden());

  ClickDropButton();
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(list->geometry(), QRect(20, 500 - 100, 272, 100));
  ClickDropButton();
  EXPECT_TRUE(list->isHidden());
}

TEST_F(FormatChooserViewTest, FieldClickPutsThePointerOnTheChosenRow) {
  settings->SetChosenFormat("MOV - Quick Time Video (*.mov)", 0);
  settings->SetGroupCollapsed(0, false);
  Show();
  ClickField();
  ASSERT_EQ(chooser->Selected(), 1u);
  EXPECT_EQ(QCursor::pos(), list->viewport()->mapToGlobal(list->RowRect(1).center()));
}

TEST_F(FormatChooserViewTest, PressInTheGlyphColumnOpensAGroupAndTheListGrows) {
  Show();
  ClickField();
  ClickRow(1, 100);  // beside the glyph: nothing
  EXPECT_EQ(chooser->Rows().size(), 4u);
  ClickRow(1, 10);
  ASSERT_EQ(chooser->Rows().size(), 14u);
  EXPECT_EQ(chooser->Rows()[2].info.Code, 100);
  EXPECT_EQ(list->geometry(), QRect(20, 500 - 300, 272, 300));
  EXPECT_TRUE(list->isVisible());

  DoubleClick(list->viewport(), QPoint(100, list->RowRect(12).center().y()));  // audio group
  EXPECT_EQ(chooser->Rows().size(), 23u);
  EXPECT_EQ(list->geometry(), QRect(20, 500 - 422, 272, 422)) << "at most 422 pixels high";
}

TEST_F(FormatChooserViewTest, ChoosingAFormatStoresItAndClosesTheList) {
  settings->SetGroupCollapsed(2, false);
  Show();
  ClickField();
  const std::optional<size_t> ac3 = RowNamed("AC-3 Audio Codec (*.ac3)");
  ASSERT_TRUE(ac3);
  ClickRow(*ac3, 100);
  EXPECT_TRUE(list->isHidden());
  EXPECT_EQ(field->text(), "AC-3 Audio Codec (*.ac3)");
  EXPECT_EQ(settings->FormatName(), "AC-3 Audio Codec (*.ac3)");
  EXPECT_EQ(settings->FormatCode(), 206);
}

TEST_F(FormatChooserViewTest, PressElsewhereOrLeavingTheApplicationClosesTheList) {
  Show();
  ClickField();
  // Presses on the chooser's own widgets leave it open; their clicks are theirs to handle.
  Press(field, QPoint(50, 10));
  EXPECT_TRUE(list->isVisible());
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(0, 0));  // off it
  Press(drop, QPoint(10, 10));
  EXPECT_TRUE(list->isVisible());
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(0, 0));
  ClickRow(0, 100);
  EXPECT_TRUE(list->isVisible());
  Press(other, QPoint(10, 10), Qt::RightButton);
  QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, QPoint(0, 0));
  EXPECT_TRUE(list->isVisible());

  Click(other, QPoint(10, 10));
  EXPECT_TRUE(list->isHidden());

  ClickDropButton();
  ASSERT_TRUE(list->isVisible());
  QEvent deactivate(QEvent::ApplicationDeactivate);
  QCoreApplication::sendEvent(qApp, &deactivate);
  EXPECT_TRUE(list->isHidden());
}

TEST_F(FormatChooserViewTest, KeyboardMovesChoosesAndCloses) {
  settings->SetGroupCollapsed(0, false);
  Show();
  drop->setFocus();
  QTest::keyClick(drop, Qt::Key_Space);
  ASSERT_TRUE(list->isVisible());
  ASSERT_TRUE(list->hasFocus());
  QTest::keyClick(list, Qt::Key_Escape);
  EXPECT_TRUE(list->isHidden());
  EXPECT_TRUE(drop->hasFocus());

  QTest::keyClick(drop, Qt::Key_Space);
  QTest::keyClick(list, Qt::Key_Down);  // no row chosen yet: the first
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(chooser->Selected(), 1u);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_TRUE(list->isHidden());
  EXPECT_EQ(settings->FormatCode(), 0);
}

TEST_F(FormatChooserViewTest, SelectedRowIsFilledAndFramedInsideItsEdges) {
  settings->SetChosenFormat("MOV - Quick Time Video (*.mov)", 0);
  settings->SetGroupCollapsed(0, false);
  Show();
  ClickDropButton();
  ASSERT_EQ(chooser->Selected(), 1u);
  const QImage image = list->viewport()->grab().toImage();
  const QRect row = list->RowRect(1);
  const int x = row.right() - 10;  // right of the text
  EXPECT_EQ(image.pixelColor(x, row.center().y()), QColor(185, 204, 236));
  EXPECT_EQ(image.pixelColor(x, row.top() + 2), QColor(185, 204, 236));
  EXPECT_EQ(image.pixelColor(x, row.top() + 1), QColor(122, 160, 218));
  EXPECT_EQ(image.pixelColor(x, row.bottom() - 1), QColor(122, 160, 218));
  EXPECT_EQ(image.pixelColor(x, row.top()), QColor(246, 247, 248));
  EXPECT_EQ(image.pixelColor(row.left() + 1, row.center().y()), QColor(122, 160, 218));
  EXPECT_EQ(image.pixelColor(x, list->RowRect(2).center().y()), QColor(246, 247, 248));
}

}  // namespace
}  // namespace korvex::ui
