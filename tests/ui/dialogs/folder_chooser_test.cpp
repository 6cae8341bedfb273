// The output folder chooser driven as a user would: folders picked in the tree, Ok, Cancel and
// Escape, a folder on a disc that a test mount table calls iso9660.
#include "ui/dialogs/folder_chooser.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <string>

#include "support/fake_dialogs.h"
#include "support/temp_environment.h"
#include "ui/views/folder_tree_model.h"
#include "workflow/global_object.h"

namespace korvex::ui {
namespace {

using platform::DialogButtons;
using platform::DialogIcon;

// Makes a temporary tree of folders, writes a mount table listing a root ext4 volume, a vfat stick
// and the disc folder as iso9660, and builds the chooser with fake dialogs and that table. Tests
// reach the tree, Ok and Cancel by object name, pick folders through the tree model's
// IndexOfFolder and read the current one back with PathOf. Every showing goes through ShowAt,
// which sets the initial folder before show(). TearDown frees the global object, which one test
// makes, after the chooser is gone.
class FolderChooserTest : public testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    // canonical resolves links in the temporary root, so paths built on root_ compare equal to the
    // paths the model reports.
    root_ = std::filesystem::canonical(Root()).string();
    for (const char* folder : {"/home/films", "/home/music", "/disc/clips"}) {
      std::filesystem::create_directories(root_ + folder);
    }
    // Only the iso9660 line names a folder under root_; the other two mount points lie outside it.
    WriteFile(root_ + "/mounts",
              "/dev/sda1 / ext4 rw 0 0\n"
              "/dev/sr0 " +
                  root_ +
                  "/disc iso9660 ro 0 0\n"
                  "/dev/sdb1 /media/stick vfat rw 0 0\n");
    // The third argument is the mount table the chooser reads.
    chooser_ = std::make_unique<TfmDirectory>(dialogs_, nullptr, root_ + "/mounts");
    tree_ = chooser_->findChild<QTreeView*>("stview_selectdir");
    ok_ = chooser_->findChild<QPushButton*>("btnOk");
    cancel_ = chooser_->findChild<QPushButton*>("btnCancel");
    // A fatal failure in SetUp skips the test body, so no test runs with a null control.
    ASSERT_TRUE(tree_ && ok_ && cancel_);
  }
  void TearDown() override {
    chooser_.reset();
    // Frees any global object a test made, so the next test starts without one.
    workflow::FreeGlobalObject();
    TempEnvironment::TearDown();
  }

  // static_cast because the chooser's tree is given a FolderTreeModel.
  FolderTreeModel& Model() { return *static_cast<FolderTreeModel*>(tree_->model()); }
  void Select(const std::string& folder) {
    // Sets the current index as a click would, without any mouse event.
    tree_->setCurrentIndex(Model().IndexOfFolder(QString::fromStdString(folder)));
  }
  std::string Current() { return Model().PathOf(tree_->currentIndex()).toStdString(); }
  void ShowAt(const std::string& initial) {
    // Set before show(), since each showing starts at the initial folder.
    chooser_->SetInitialDir(initial);
    chooser_->show();
  }

  std::string root_;
  testing::FakeDialogs dialogs_;
  std::unique_ptr<TfmDirectory> chooser_;
  QTreeView* tree_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

TEST_F(FolderChooserTest, OkOnAFolderClosesWithItsPath) {
  ShowAt(root_ + "/home/films");
  Select(root_ + "/home/music");
  QTest::mouseClick(ok_, Qt::LeftButton);
  EXPECT_EQ(chooser_->SelectedDir(), root_ + "/home/music");
  EXPECT_FALSE(chooser_->isVisible());
  EXPECT_EQ(chooser_->result(), QDialog::Accepted);
  // A folder on an ordinary volume is taken without a message.
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(FolderChooserTest, CancelOrEscapeAfterSelectingAFolderChoosesNothing) {
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    ShowAt(root_ + "/home/films");
    Select(root_ + "/home/music");
    if (escape) {
      // Escape is sent to the tree; the dialog still closes.
      QTest::keyClick(tree_, Qt::Key_Escape);
    } else {
      QTest::mouseClick(cancel_, Qt::LeftButton);
    }
    // Empty after Cancel or Escape, although a folder was selected.
    EXPECT_EQ(chooser_->SelectedDir(), "");
    EXPECT_FALSE(chooser_->isVisible());
  }
}

TEST_F(FolderChooserTest, FolderOnAnOpticalDiscIsRefusedAndTheChooserStaysOpen) {
  // While a global object exists, the refusal's caption is its product title.
  workflow::CreateGlobalObject().SetProductTitle("Title Of This Run");
  ShowAt(root_ + "/home/films");
  Select(root_ + "/disc/clips");
  QTest::mouseClick(ok_, Qt::LeftButton);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].caption, "Title Of This Run");
  EXPECT_EQ(dialogs_.messages[0].text,
            "Output folder cannot be located in CD-ROM.Please select another folder.");
  EXPECT_EQ(dialogs_.messages[0].icon, DialogIcon::Information);
  EXPECT_EQ(dialogs_.messages[0].buttons, DialogButtons::Ok);
  EXPECT_EQ(chooser_->SelectedDir(), "");
  // The chooser stays up, so the next selections and Ok act on the same showing.
  EXPECT_TRUE(chooser_->isVisible());

  // Without the global object the caption is the product's title; another folder is taken.
  workflow::FreeGlobalObject();
  // The disc's mount point itself is refused too, not only folders inside it.
  Select(root_ + "/disc");
  QTest::mouseClick(ok_, Qt::LeftButton);
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[1].caption, workflow::kProductTitle);
  // A folder elsewhere is still taken on the same showing, after two refusals.
  Select(root_ + "/home/music");
  QTest::mouseClick(ok_, Qt::LeftButton);
  EXPECT_EQ(chooser_->SelectedDir(), root_ + "/home/music");
  EXPECT_FALSE(chooser_->isVisible());
}

TEST_F(FolderChooserTest, EveryShowStartsAtTheInitialFolderAgain) {
  ShowAt(root_ + "/home/films");
  EXPECT_EQ(Current(), root_ + "/home/films");
  Select(root_ + "/home/music");
  QTest::mouseClick(ok_, Qt::LeftButton);
  // Shown again after Ok: the tree is back at films and the last choice is cleared.
  ShowAt(root_ + "/home/films");
  EXPECT_EQ(Current(), root_ + "/home/films");
  EXPECT_EQ(chooser_->SelectedDir(), "");
  QTest::mouseClick(cancel_, Qt::LeftButton);

  // A folder made since the last show is in the tree; a folder that is gone starts at home.
  std::filesystem::create_directories(root_ + "/home/films/new");
  // new was made after the tree was first built; this showing still finds it.
  ShowAt(root_ + "/home/films/new");
  EXPECT_EQ(Current(), root_ + "/home/films/new");
  QTest::mouseClick(cancel_, Qt::LeftButton);
  ShowAt(root_ + "/home/gone");
  // An initial folder that is gone falls back to the first row's folder, root_/home.
  EXPECT_EQ(Current(), root_ + "/home");
}

TEST_F(FolderChooserTest, OkIsEnabledForFoldersOnlyNotForTheVolumesGroup) {
  ShowAt(root_ + "/home/films");
  // Three top rows: root_/home, the file system root and a group of volumes.
  ASSERT_EQ(Model().rowCount(), 3);
  EXPECT_EQ(Model().PathOf(Model().index(0, 0)).toStdString(), root_ + "/home");
  EXPECT_EQ(Model().PathOf(Model().index(1, 0)).toStdString(), "/");
  const QModelIndex volumes = Model().index(2, 0);
  // Only the vfat stick sits in the group: the ext4 root is a row of its own and the iso9660 disc
  // is not listed.
  ASSERT_EQ(Model().rowCount(volumes), 1);
  EXPECT_EQ(Model().PathOf(Model().index(0, 0, volumes)).toStdString(), "/media/stick");

  EXPECT_TRUE(ok_->isEnabled());
  tree_->setCurrentIndex(volumes);
  // The group row is no folder, so Ok is off while it is current.
  EXPECT_FALSE(ok_->isEnabled());
  QTest::keyClick(tree_, Qt::Key_Return);  // Enter on the group chooses nothing either
  EXPECT_TRUE(chooser_->isVisible());
  QTest::keyClick(tree_, Qt::Key_Down);  // to the volume below the group
  EXPECT_TRUE(ok_->isEnabled());
  tree_->setCurrentIndex(Model().index(1, 0));
  EXPECT_TRUE(ok_->isEnabled());
}

TEST_F(FolderChooserTest, ChooseRunsModallyAndReturnsTheFolder) {
  // Queued with no delay, so it runs inside Choose's modal loop once that loop has started.
  QTimer::singleShot(0, chooser_.get(), [this] {
    Select(root_ + "/home/music");
    ok_->click();
  });
  // Choose shows the chooser at films, runs it modally and returns the folder that Ok accepted.
  EXPECT_EQ(chooser_->Choose(root_ + "/home/films"), root_ + "/home/music");
}

}  // namespace
}  // namespace korvex::ui
