// The job list's model and view, driven as the main window and a user drive them.
#include "ui/views/job_list_view.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/temp_environment.h"
#include "ui/views/job_list_model.h"
#include "ui/views/job_row_delegate.h"

namespace korvex::ui {
namespace {

using workflow::JobList;
using workflow::JobRow;

// Every row built here carries the same Length "12", Trimmed Length "10" and Destination
// "out.mp4", so a row's column texts differ only in their caption; its progress stays empty until
// the list sets it.
JobRow Row(const std::string& path) {
  JobRow row;
  row.Caption = path;
  row.Length = "12";
  row.TrimmedLength = "10";
  row.Destination = "out.mp4";
  return row;
}

// Shorthand for one pixel's colour in an image grabbed from the view's viewport.
QColor Pixel(const QImage& image, QPoint point) { return image.pixelColor(point); }

// A path that does not fit loses letters of its folders first: its file name stays whole as
// long as it fits, then it is shortened in its middle too; the tooltip holds the whole path.
TEST(JobRowDelegateTest, ASourcePathKeepsItsFileNameWholeAsLongAsItFits) {
  const QString path = "/home/user/videos/holiday/anamorphic_pal_16x9.mpg";
  const QString name = "anamorphic_pal_16x9.mpg";
  const QString ellipsis(QChar(0x2026));
  const QFontMetrics metrics(QApplication::font());
  const auto width = [&](const QString& text) { return metrics.horizontalAdvance(text); };
  // Each width comes from the application font's own metrics, so the cases hold for any font;
  // "OnlyTheEllipsisOfTheFolders", for instance, gives exactly the advance of "…/" plus the name,
  // so that text, and nothing longer, must come back.
  const struct {
    const char* name;
    int width;
    QString shown_exactly;  // empty: checked by the rules below
    bool name_whole;
  } cases[] = {
      {"Fits", width(path), path, true},
      {"WiderThanThePath", width(path) + 50, path, true},
      {"SomeFoldersFit", width("/home/user/vi" + ellipsis + "/" + name), "", true},
      {"OnlyTheEllipsisOfTheFolders", width(ellipsis + "/" + name), ellipsis + "/" + name, true},
      {"OnlyTheName", width(name), name, true},
      {"NotEvenTheName", width(name) / 2, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Column 0 is the source column, which shortens folders before the file name; column 3,
    // checked below, cuts only its end.
    const QString shown = JobRowDelegate::ShownText(path, 0, metrics, c.width);
    // Whatever the case, the text shown never exceeds the width it was given.
    EXPECT_LE(width(shown), c.width) << shown.toStdString();
    if (!c.shown_exactly.isEmpty()) {
      EXPECT_EQ(shown, c.shown_exactly);
    }
    if (c.name_whole) {
      EXPECT_TRUE(shown.endsWith(name)) << shown.toStdString();
    } else {
      // At half the name's width even the name is cut: an ellipsis stands inside it and the ".mpg"
      // ending survives.
      EXPECT_TRUE(shown.contains(ellipsis) && shown.endsWith(".mpg")) << shown.toStdString();
    }
    // Only "SomeFoldersFit" reaches this check.
    if (c.shown_exactly.isEmpty() && c.name_whole) {
      // The folders' start and end stay, their middle goes.
      EXPECT_TRUE(shown.startsWith("/ho") && shown.contains(ellipsis)) << shown.toStdString();
      // Strictly wider than the ellipsis-only form, so at least part of the folders is kept.
      EXPECT_GT(width(shown), width(ellipsis + "/" + name));
    }
  }
  // Other columns lose their end.
  EXPECT_EQ(JobRowDelegate::ShownText("clip_(new)_ipod.mp4", 3, metrics, width("clip_(new)")),
            metrics.elidedText("clip_(new)_ipod.mp4", Qt::ElideRight, width("clip_(new)")));

  JobList list;
  JobListModel model(list);
  // The row is appended after the model exists, so the model reports what the list gains later.
  list.Append(Row(path.toStdString()));
  EXPECT_EQ(model.index(0, 0).data(Qt::ToolTipRole).toString(), path);
}

TEST(JobListModelTest, ColumnsExistWhileTheListHasRows) {
  JobList list;
  JobListModel model(list);
  // Fails the process on any change that the model announces out of Qt's order.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // The spies record the model's own signals in the order they come.
  QSignalSpy added(&model, &JobListModel::rowAdded);
  QSignalSpy removed(&model, &JobListModel::rowRemoved);
  QSignalSpy selected(&model, &JobListModel::selectionChanged);
  QSignalSpy emptied(&model, &JobListModel::emptied);
  // A model over an empty list has no columns at all; they appear with the first row.
  EXPECT_EQ(model.columnCount(), 0);

  list.Append(Row("/videos/a.avi"));
  list.Append(Row("/videos/b.avi"));
  ASSERT_EQ(model.rowCount(), 2);
  ASSERT_EQ(model.columnCount(), 5);
  const char* captions[] = {"Source", "Length", "Trimmed Length", "Destination File", "Progress"};
  for (int column = 0; column < 5; ++column) {
    EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), captions[column]);
  }
  const char* texts[] = {"/videos/b.avi", "12", "10", "out.mp4", ""};
  for (int column = 0; column < 5; ++column) {
    EXPECT_EQ(model.index(1, column).data().toString(), texts[column]);
  }
  EXPECT_EQ(model.index(1, 0).data(Qt::ToolTipRole).toString(), "/videos/b.avi");
  // Progress set on the list reaches the model's fifth column.
  list.SetProgress(1, "100%");
  EXPECT_EQ(model.index(1, 4).data().toString(), "100%");
  EXPECT_EQ(added.size(), 2);

  list.Select(1);
  // Row 1 of two goes and the selection falls to row 0, so three selection changes come in all: 1,
  // 0 and, once the second removal empties the list, -1.
  list.RemoveSelected();
  // One row is left, so the columns stay.
  EXPECT_EQ(model.columnCount(), 5);
  list.RemoveSelected();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 0);
  EXPECT_EQ(removed.size(), 2);
  EXPECT_EQ(emptied.size(), 1);
  ASSERT_EQ(selected.size(), 3);
  EXPECT_EQ(selected.at(0).at(0).toInt(), 1);
  EXPECT_EQ(selected.at(1).at(0).toInt(), 0);
  EXPECT_EQ(selected.at(2).at(0).toInt(), -1);

  list.Append(Row("/videos/c.avi"));
  list.Append(Row("/videos/d.avi"));
  // Clearing a list with rows announces emptied again, a second time in all.
  list.Clear();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 0);
  EXPECT_EQ(emptied.size(), 2);
}

TEST(JobListModelTest, CheckBoxesAreWrittenToTheListAndReadBack) {
  JobList list;
  JobListModel model(list);
  list.Append(Row("/videos/a.avi"));
  const QModelIndex check = model.index(0, 0);
  EXPECT_TRUE(model.flags(check) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
  for (int column = 0; column < 5; ++column) {
    EXPECT_FALSE(model.flags(model.index(0, column)) & Qt::ItemIsEditable);
  }
  // A row made by Row() reads as checked without ever setting Checked.
  EXPECT_EQ(check.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);

  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  // Writing the check state of column 0 goes through to the list's row and announces one
  // dataChanged.
  EXPECT_TRUE(model.setData(check, Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_FALSE(list.Row(0).Checked);
  EXPECT_TRUE(list.CheckedRows().empty());
  EXPECT_EQ(changed.size(), 1);
  // A change made on the list side is announced too, bringing the count to two.
  list.SetChecked(0, true);
  EXPECT_EQ(check.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
  EXPECT_EQ(changed.size(), 2);
  // Only column 0 takes a check state, and no role other than the check state is written.
  EXPECT_FALSE(model.setData(model.index(0, 1), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_FALSE(model.setData(check, "x", Qt::EditRole));
}

// A view on the screen over a list; the program's data folder is the test's own, so the
// pictures are the ones the test puts there.
class JobListViewTest : public testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    // The view takes its pictures from this folder, so a file the test saves under data/skin is
    // the one drawn.
    setenv("KORVEX_DATA_DIR", (Root() + "/data").c_str(), 1);
  }
  void TearDown() override {
    // Unset so that later tests in the process do not draw from a folder that is gone.
    unsetenv("KORVEX_DATA_DIR");
    TempEnvironment::TearDown();
  }

  // Made once the data folder holds what the test wants.
  JobListView& ShowView() {
    // A second call destroys the view made by the first, so a reference from that earlier call
    // must not be used afterwards.
    view_ = std::make_unique<JobListView>();
    view_->SetJobList(list);
    view_->resize(600, 240);
    view_->show();
    // EXPECT and not ASSERT: gtest's ASSERT macros only work in functions returning void.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    return *view_;
  }

  void AddRows(int count) {
    for (int row = 0; row < count; ++row) {
      list.Append(Row("/videos/clip" + std::to_string(row) + ".avi"));
    }
  }

  // The centre of a cell, in viewport coordinates.
  QPoint CellCentre(int row, int column) const {
    return view_->visualRect(view_->model()->index(row, column)).center();
  }

  JobList list;  // outlives the view
  std::unique_ptr<JobListView> view_;
};

TEST_F(JobListViewTest, SelectionIsTheListsBothWays) {
  JobListView& view = ShowView();
  AddRows(3);
  EXPECT_FALSE(view.header()->isHidden());
  // The second column, Length, is 65 pixels wide once rows exist.
  EXPECT_EQ(view.header()->sectionSize(1), 65);
  QSignalSpy selection(view.Model(), &JobListModel::selectionChanged);

  // Selection made on the list shows in the view, and a click in the view (row 1) comes back to
  // the list.
  list.Select(2);
  EXPECT_EQ(view.selectionModel()->selectedRows().value(0).row(), 2);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(1, 2));
  EXPECT_EQ(list.Selected(), 1);

  // The row that moves into the removed one's place is selected, with no "none" between.
  selection.clear();
  // With three rows and row 1 removed, the old row 2 moves up to index 1 and is selected with a
  // single signal.
  ASSERT_TRUE(list.RemoveSelected());
  ASSERT_EQ(selection.size(), 1);
  EXPECT_EQ(selection.at(0).at(0).toInt(), 1);
  EXPECT_EQ(view.selectionModel()->selectedRows().value(0).row(), 1);

  // Clearing hides the header and leaves no selection on either side.
  list.Clear();
  EXPECT_TRUE(view.header()->isHidden());
  EXPECT_TRUE(view.selectionModel()->selectedRows().isEmpty());
  EXPECT_EQ(list.Selected(), -1);
}

TEST_F(JobListViewTest, KeysAndClicksBecomeTheMainWindowsSignals) {
  JobListView& view = ShowView();
  AddRows(2);
  QSignalSpy deleted(&view, &JobListView::deletePressed);
  QSignalSpy double_clicked(&view, &JobListView::rowDoubleClicked);
  QSignalSpy menu(&view, &JobListView::contextMenuAt);

  // Delete only signals; the list keeps both rows.
  QTest::keyClick(&view, Qt::Key_Delete);
  EXPECT_EQ(deleted.size(), 1);
  EXPECT_EQ(list.Count(), 2);  // removing is the main window's command

  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, CellCentre(1, 0));
  ASSERT_EQ(double_clicked.size(), 1);
  EXPECT_EQ(double_clicked.at(0).at(0).toInt(), 1);

  // The check box turns over with a click and with the space bar; a double click on it plays
  // nothing.
  const QRect first_cell = view.visualRect(view.model()->index(0, 0));
  // Rows start checked, so a click on the box unchecks row 0, and a double click on the box adds
  // no rowDoubleClicked.
  const QPoint box = JobRowDelegate::CheckBoxRect(first_cell).center();
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box);
  EXPECT_FALSE(list.Row(0).Checked);
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, box);
  EXPECT_EQ(double_clicked.size(), 1);
  list.Select(1);
  // Space toggles the check box of the selected row, row 1 here.
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_FALSE(list.Row(1).Checked);

  // The right button, through the window as the user's: the row under the pointer is selected
  // and the menu asked for where the pointer is.
  const QPoint at = CellCentre(0, 1);
  // The view is its own window, so viewport points are mapped into the view before the press goes
  // through the window handle; the signal carries the point in global coordinates.
  QTest::mouseClick(view.windowHandle(), Qt::RightButton, {}, view.viewport()->mapTo(&view, at));
  ASSERT_EQ(menu.size(), 1);
  EXPECT_EQ(menu.at(0).at(0).toPoint(), view.viewport()->mapToGlobal(at));
  EXPECT_EQ(list.Selected(), 0);
}

TEST_F(JobListViewTest, DroppedLocalFilesAndFoldersAreReported) {
  JobListView& view = ShowView();
  QSignalSpy dropped(&view, &JobListView::pathsDropped);
  const QPoint at(20, 20);

  QMimeData remote;
  remote.setUrls({QUrl("https://example.org/clip.avi")});
  QDragEnterEvent refused(at, Qt::CopyAction | Qt::MoveAction, &remote, Qt::LeftButton, {});
  // A drag carrying only a remote address is refused on entering.
  QCoreApplication::sendEvent(view.viewport(), &refused);
  EXPECT_FALSE(refused.isAccepted());

  QMimeData files;
  // A file manager writes a name that is not UTF-8 percent-encoded byte for byte.
  files.setUrls({QUrl::fromLocalFile("/videos/a clip.avi"), QUrl("https://example.org/b.avi"),
                 QUrl::fromLocalFile("/videos/folder"), QUrl("file:///videos/caf%E9_%FF.avi"),
                 QUrl::fromLocalFile("/videos/\u00e9t\u00e9.avi")});
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, {});
  QCoreApplication::sendEvent(view.viewport(), &enter);
  // One local path among the URLs is enough to accept the drag.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, {});
  QCoreApplication::sendEvent(view.viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);  // a move would let the file manager delete
  ASSERT_EQ(dropped.size(), 1);
  // The remote URL is left out and the rest keep their order; the percent-encoded bytes E9 and FF
  // come through as those raw bytes, while the path given as é comes as its UTF-8 bytes.
  EXPECT_EQ(
      dropped.at(0).at(0).value<std::vector<std::string>>(),
      (std::vector<std::string>{"/videos/a clip.avi", "/videos/folder", "/videos/caf\xe9_\xff.avi",
                                "/videos/\xc3\xa9t\xc3\xa9.avi"}));
}

TEST_F(JobListViewTest, RowsAreStripedAndTheSelectedRowIsFramed) {
  JobListView& view = ShowView();
  AddRows(3);
  // Focus is set first, so the selected row is painted in the focused colours.
  view.setFocus();
  list.SetChecked(1, false);
  list.Select(0);
  ASSERT_TRUE(view.hasFocus());

  const auto shot = [&] { return view.viewport()->grab().toImage(); };
  QImage image = shot();
  // The empty progress column shows only the row's background.
  const QRect row0 = view.visualRect(view.model()->index(0, 4));  // empty progress column
  const QRect row1 = view.visualRect(view.model()->index(1, 4));
  const QRect row2 = view.visualRect(view.model()->index(2, 4));
  EXPECT_EQ(Pixel(image, row0.center()), QColor(185, 204, 236));
  EXPECT_EQ(Pixel(image, QPoint(row0.center().x(), row0.top())), QColor(122, 160, 218));
  // The unselected rows alternate: row 1 has the stripe colour, row 2 plain white.
  EXPECT_EQ(Pixel(image, row1.center()), QColor(226, 230, 246));
  EXPECT_EQ(Pixel(image, row2.center()), QColor(255, 255, 255));

  // The tick's corner at (6, 11) of a checked row; an unchecked row has only its box.
  const QRect cell0 = view.visualRect(view.model()->index(0, 0));
  const QRect cell1 = view.visualRect(view.model()->index(1, 0));
  // This centres a 17-pixel-high box vertically in the cell: a cell 25 pixels high gives (25 - 17)
  // / 2 = 4.
  const int lift = (cell0.height() - 17) / 2;
  EXPECT_EQ(Pixel(image, cell0.topLeft() + QPoint(6, 10 + lift)), QColor(Qt::black));
  EXPECT_NE(Pixel(image, cell1.topLeft() + QPoint(6, 10 + lift)), QColor(Qt::black));
  // The unchecked row still has its black box edge two pixels in from the cell's left.
  EXPECT_EQ(Pixel(image, QPoint(cell1.left() + 2, cell1.center().y())), QColor(Qt::black));

  view.clearFocus();
  image = shot();
  // Without focus the selected fill and frame turn paler.
  EXPECT_EQ(Pixel(image, row0.center()), QColor(229, 236, 248));
  EXPECT_EQ(Pixel(image, QPoint(row0.center().x(), row0.top())), QColor(152, 181, 226));
}

TEST_F(JobListViewTest, EmptyListShowsItsPictureOrNothingWhenItIsMissing) {
  {
    JobListView& view = ShowView();
    EXPECT_TRUE(view.header()->isHidden());
    // With no picture in the data folder, the empty view shows just the palette's Base colour and
    // no header.
    EXPECT_EQ(view.viewport()->grab().toImage().pixelColor(5, 5),
              view.viewport()->palette().color(QPalette::Base));
  }
  // A 40 by 30 picture saved as skin/lvBack.bmp; a new view is made afterwards so that it finds
  // the file.
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(QColor(10, 200, 30));
  std::filesystem::create_directories(Root() + "/data/skin");
  ASSERT_TRUE(picture.save(QString::fromStdString(Root() + "/data/skin/lvBack.bmp"), "BMP"));
  JobListView& view = ShowView();
  QImage image = view.viewport()->grab().toImage();
  EXPECT_EQ(image.pixelColor(0, 0), QColor(10, 200, 30));
  EXPECT_EQ(image.pixelColor(39, 29), QColor(10, 200, 30));
  // The picture is drawn at the top-left at its own size: (39, 29) lies inside it, (41, 31)
  // outside.
  EXPECT_NE(image.pixelColor(41, 31), QColor(10, 200, 30));

  AddRows(1);
  image = view.viewport()->grab().toImage();
  // Once the list has a row, the picture no longer shows.
  EXPECT_NE(image.pixelColor(39, 29), QColor(10, 200, 30));
}

}  // namespace
}  // namespace korvex::ui
