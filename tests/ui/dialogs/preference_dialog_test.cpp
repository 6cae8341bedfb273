// The Preference dialog against a fresh settings folder, driven with the mouse and the keyboard
// as a user would: what a showing reads, the rules while editing, what Ok, Default, Cancel,
// Browse and Open write.
#include "ui/dialogs/preference_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/app_paths.h"
#include "platform/text.h"
#include "support/fake_dialogs.h"
#include "support/temp_environment.h"
#include "workflow/app_settings.h"
#include "workflow/global_object.h"
#include "workflow/preferences.h"

namespace korvex::ui {
namespace {

namespace fs = std::filesystem;
using workflow::FolderSetting;

// Each test makes an AppSettings over an ini file in the temporary application data folder, fake
// dialogs, and the preference dialog, whose folder opener records each folder in opened_ and
// reports success. Tests write keys straight into the ini through Store before Show, then read the
// controls by object name and the settings back through AppSettings or the raw ini text. Most
// tests call StoreWritableFolder first, so the snapshot folder read when showing exists and can be
// written. Clicks land near a button's left end, where check boxes and radio buttons of any width
// take them.
class PreferenceDialogTest : public testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    settings_ = std::make_unique<workflow::AppSettings>(AppData() + "/korvexavimovconverter.ini");
    // Records each folder the dialog asks to open and always reports success.
    dialog_ = std::make_unique<TfrmPreference>(nullptr, *settings_, dialogs_,
                                               [this](const std::string& folder) {
                                                 opened_.push_back(folder);
                                                 return true;
                                               });
  }
  void TearDown() override {
    dialog_.reset();
    TempEnvironment::TearDown();
  }

  void Show() {
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  }
  void Store(const char* key, const std::string& value) {
    // Writes one key straight into the ini, under the section the settings read from.
    settings_->Ini().WriteString(workflow::kSettingsSection, key, value);
  }
  // A folder the snapshots may go to, with its settings already stored.
  std::string StoreWritableFolder() {
    const std::string folder = Home() + "/snaps";
    fs::create_directories(folder);
    // SnapOutPutDir is the key of the snapshot folder.
    Store("SnapOutPutDir", folder);
    return folder;
  }
  template <typename Widget>
  Widget& Find(const char* name) {
    Widget* widget = dialog_->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }
  // Clicks near the left end, where a radio button's circle and text are, whatever its width.
  void Click(const char* name) {
    QAbstractButton& button = Find<QAbstractButton>(name);
    // Eight pixels from the left at mid height: a check box takes clicks only on its indicator and
    // text, so a click at its centre could miss a wide one.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(8, button.height() / 2));
  }
  bool Ticked(const char* name) { return Find<QAbstractButton>(name).isChecked(); }
  std::string Folder() { return Find<QLineEdit>("edtSnapDirectory").text().toStdString(); }
  std::string IniText() { return ReadFile(settings_->Ini().Path()); }
  // Both controls must be on; QualityEnabled and QualityDisabled are not each other's negation,
  // since a mixed state satisfies neither.
  bool QualityEnabled() {
    return Find<QSlider>("trcCmp").isEnabled() && Find<QSpinBox>("spedCmp").isEnabled();
  }
  bool QualityDisabled() {
    return !Find<QSlider>("trcCmp").isEnabled() && !Find<QSpinBox>("spedCmp").isEnabled();
  }

  testing::FakeDialogs dialogs_;
  std::vector<std::string> opened_;
  std::unique_ptr<workflow::AppSettings> settings_;
  // Declared after settings_, so the dialog is destroyed before the settings it was given.
  std::unique_ptr<TfrmPreference> dialog_;
};

TEST_F(PreferenceDialogTest, ShowingReadsTheStoredSettingsWithJpgOffDisablingTheQuality) {
  const std::string folder = StoreWritableFolder();
  // 0 and 1 are the stored forms of off and on.
  Store("snapFullSize", "0");
  Store("snapSmallSize", "1");
  Store("snapBmp", "1");
  Store("snapJpg", "0");
  Store("jpgCmp", "64");
  // Priority 2 shows as rdLower; later tests show 0 stored by rdIdle, 3 by rdLowest and rdNormal
  // for Default.
  Store("priority", "2");
  Show();
  EXPECT_EQ(dialog_->windowTitle(), "Preference");
  EXPECT_EQ(Folder(), folder);
  EXPECT_TRUE(Find<QLineEdit>("edtSnapDirectory").isReadOnly());
  EXPECT_FALSE(Ticked("ckFullSize"));
  EXPECT_TRUE(Ticked("ckSmallSize"));
  EXPECT_TRUE(Ticked("ckBmp"));
  EXPECT_FALSE(Ticked("ckJpg"));
  // JPG is off, so both quality controls are off, though they still show the stored 64.
  EXPECT_TRUE(QualityDisabled());
  EXPECT_EQ(Find<QSpinBox>("spedCmp").value(), 64);
  EXPECT_EQ(Find<QSlider>("trcCmp").value(), 64);
  EXPECT_TRUE(Ticked("rdLower"));
  EXPECT_EQ(Find<QSpinBox>("spedFilesAtOnce").value(), 1);
  // The upper bound comes from workflow::MostFilesAtOnce, not from a fixed number.
  EXPECT_EQ(Find<QSpinBox>("spedFilesAtOnce").maximum(), workflow::MostFilesAtOnce());

  Click("ckJpg");  // JPEG files again: the quality takes part
  EXPECT_TRUE(Ticked("ckJpg"));
  EXPECT_TRUE(QualityEnabled());
  Click("ckJpg");
  EXPECT_TRUE(QualityDisabled());
  // Even after ticking JPG and unticking it again, the file is untouched.
  EXPECT_EQ(IniText().find("snapJpg=1"), std::string::npos) << "nothing is written before Ok";
}

TEST_F(PreferenceDialogTest, AtLeastOneSizeAndOneFormatStayTicked) {
  StoreWritableFolder();
  Show();  // a fresh file: every box ticked
  const struct {
    const char* first;
    const char* second;
  } pairs[] = {{"ckFullSize", "ckSmallSize"}, {"ckBmp", "ckJpg"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.first);
    // Both start ticked; the trace below unticks first, is refused on second, ticks first, unticks
    // second, and is refused on first.
    ASSERT_TRUE(Ticked(pair.first) && Ticked(pair.second));
    Click(pair.first);
    EXPECT_FALSE(Ticked(pair.first));
    Click(pair.second);  // the last one ticked cannot go
    EXPECT_TRUE(Ticked(pair.second));
    // First is ticked again, so second may now go.
    Click(pair.first);
    Click(pair.second);
    EXPECT_FALSE(Ticked(pair.second));
    // Now first is the only one ticked, so its click is refused.
    Click(pair.first);
    EXPECT_TRUE(Ticked(pair.first));
    // The space bar is a click too.
    Find<QWidget>(pair.first).setFocus();
    // Space on the last ticked box is refused as well.
    QTest::keyClick(&Find<QWidget>(pair.first), Qt::Key_Space);
    EXPECT_TRUE(Ticked(pair.first));
  }
  // With only BMP left, JPG was unticked by its own click: the quality is off.
  EXPECT_TRUE(QualityDisabled());
}

TEST_F(PreferenceDialogTest, TrackBarAndSpinBoxFollowEachOther) {
  StoreWritableFolder();
  Show();
  QSlider& bar = Find<QSlider>("trcCmp");
  QSpinBox& spin = Find<QSpinBox>("spedCmp");
  EXPECT_EQ(bar.minimum(), 1);
  EXPECT_EQ(bar.maximum(), 100);
  EXPECT_EQ(spin.minimum(), 1);
  EXPECT_EQ(spin.maximum(), 100);
  bar.setFocus();
  // End and Home move the slider to its ends, and the spin box follows: 100, then 1.
  QTest::keyClick(&bar, Qt::Key_End);
  EXPECT_EQ(spin.value(), 100);
  QTest::keyClick(&bar, Qt::Key_Home);
  EXPECT_EQ(spin.value(), 1);
  spin.setFocus();
  // Selected first, so typing 55 replaces the value instead of adding digits to it.
  spin.selectAll();
  QTest::keyClicks(&spin, "55");
  EXPECT_EQ(bar.value(), 55);
  // Up steps by one, 55 to 56, and the slider follows.
  QTest::keyClick(&spin, Qt::Key_Up);
  EXPECT_EQ(bar.value(), 56);
}

TEST_F(PreferenceDialogTest, OkWritesWhatIsShownAndEnterIsOk) {
  const std::string folder = StoreWritableFolder();
  Show();
  // From a fresh file every box is ticked, so these two clicks leave full size and JPEG.
  Click("ckSmallSize");
  Click("ckBmp");
  Find<QSpinBox>("spedCmp").setValue(85);
  Click("rdIdle");
  // The top of the range is written as it stands.
  Find<QSpinBox>("spedFilesAtOnce").setValue(workflow::MostFilesAtOnce());
  Click("btnOk");
  EXPECT_FALSE(dialog_->isVisible());
  // The folder shown is written back unchanged.
  EXPECT_EQ(settings_->Folder(FolderSetting::kSnapshot), folder);
  EXPECT_TRUE(settings_->SnapFullSize());
  EXPECT_FALSE(settings_->SnapSmallSize());
  EXPECT_FALSE(settings_->SnapBmp());
  EXPECT_TRUE(settings_->SnapJpg());
  EXPECT_EQ(settings_->JpgQuality(), 85);
  // rdIdle is stored as priority 0.
  EXPECT_EQ(settings_->Priority(), 0);
  EXPECT_EQ(settings_->Simultaneous(), workflow::MostFilesAtOnce());

  Show();  // the next showing shows what was written
  EXPECT_FALSE(Ticked("ckSmallSize"));
  EXPECT_FALSE(Ticked("ckBmp"));
  EXPECT_TRUE(Ticked("rdIdle"));
  Click("rdLowest");
  // Return on a radio button presses Ok; rdLowest is stored as 3.
  QTest::keyClick(&Find<QWidget>("rdLowest"), Qt::Key_Return);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(settings_->Priority(), 3);
}

// The two desktop choices of the Conversion group: on when nothing is stored, written by Ok,
// shown again as written, and proposed on by Default.
TEST_F(PreferenceDialogTest, KeepAwakeAndNotifyAreOnUntilUntickedAndOk) {
  StoreWritableFolder();
  Show();
  // Nothing stored for either key, yet both show ticked.
  EXPECT_TRUE(Ticked("ckKeepAwake"));
  EXPECT_TRUE(Ticked("ckNotifyDone"));
  EXPECT_EQ(Find<QAbstractButton>("ckKeepAwake").text(),
            "Keep the computer awake while converting");
  EXPECT_EQ(Find<QAbstractButton>("ckNotifyDone").text(), "Notify when a batch ends");
  Click("ckKeepAwake");
  Click("ckNotifyDone");
  Click("btnOk");
  // Ok writes both as off.
  EXPECT_FALSE(settings_->KeepAwake());
  EXPECT_FALSE(settings_->NotifyWhenDone());

  Show();
  EXPECT_FALSE(Ticked("ckKeepAwake"));
  EXPECT_FALSE(Ticked("ckNotifyDone"));
  // Default ticks both again on screen.
  Click("btnDefault");
  EXPECT_TRUE(Ticked("ckKeepAwake"));
  EXPECT_TRUE(Ticked("ckNotifyDone"));
}

TEST_F(PreferenceDialogTest, DefaultThenCancelOrEscapeWritesNothing) {
  const std::string folder = StoreWritableFolder();
  Store("snapFullSize", "0");
  Store("snapSmallSize", "1");
  Store("snapBmp", "0");
  Store("snapJpg", "1");
  Store("jpgCmp", "70");
  Store("priority", "3");
  Store("simultaneous", "2");
  // The whole ini text is kept, to check byte for byte that neither Cancel nor Escape writes
  // anything.
  const std::string stored = IniText();
  // Key_unknown stands for a click on Cancel.
  for (const auto close : {Qt::Key_unknown, Qt::Key_Escape}) {
    Show();
    Click("btnDefault");
    // Default shows the platform's default output folder, not the stored one.
    EXPECT_EQ(Folder(), platform::DefaultOutputFolder());
    EXPECT_TRUE(Ticked("ckFullSize"));
    EXPECT_FALSE(Ticked("ckSmallSize"));
    EXPECT_TRUE(Ticked("ckBmp"));
    EXPECT_FALSE(Ticked("ckJpg"));
    // Default leaves JPG unticked, so the quality is off though it shows 20.
    EXPECT_TRUE(QualityDisabled());
    EXPECT_EQ(Find<QSpinBox>("spedCmp").value(), 20);
    EXPECT_TRUE(Ticked("rdNormal"));
    EXPECT_EQ(Find<QSpinBox>("spedFilesAtOnce").value(), 1);
    if (close == Qt::Key_Escape) {
      QTest::keyClick(dialog_.get(), Qt::Key_Escape);
    } else {
      Click("btnCancel");
    }
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(IniText(), stored);

    // The next showing shows the stored settings, not what Default ticked.
    Show();
    EXPECT_EQ(Folder(), folder);
    EXPECT_FALSE(Ticked("ckFullSize"));
    EXPECT_TRUE(Ticked("ckSmallSize"));
    EXPECT_FALSE(Ticked("ckBmp"));
    EXPECT_TRUE(Ticked("ckJpg"));
    EXPECT_EQ(Find<QSpinBox>("spedCmp").value(), 70);
    EXPECT_TRUE(Ticked("rdLowest"));
    // Hidden so the next pass is a new showing.
    dialog_->reject();
  }
}

TEST_F(PreferenceDialogTest, AnUnwritableStoredFolderIsReplacedWhenShown) {
  Store("SnapOutPutDir", "/proc/sys");  // not even root may create files there
  Show();
  // The unwritable stored folder is replaced by the fallback folder on screen and in the settings,
  // silently.
  EXPECT_EQ(Folder(), platform::FallbackOutputFolder());
  EXPECT_EQ(settings_->Folder(FolderSetting::kSnapshot), platform::FallbackOutputFolder());
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(PreferenceDialogTest, BrowseStoresTheChoiceAtOnceOrSaysWhyNot) {
  const std::string stored = StoreWritableFolder();
  const std::string chosen = Home() + "/chosen";
  fs::create_directories(chosen);
  // The login name, trimmed, as the permission message shows it.
  const std::string user(platform::Trim(workflow::TGlobalObject::LoginName()));
  const struct {
    std::string answer;
    std::string shown;  // the folder shown and stored afterwards
    std::string message;
  } cases[] = {
      {"", stored, ""},  // the chooser was cancelled
      {"/ab", stored, "The path /ab is not a valid directory."},
      {"/proc/sys", platform::FallbackOutputFolder(),
       "You login as " + user + " .You don't have permission to write to directory:/proc/sys"},
      {chosen, chosen, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Every pass starts from the same stored folder, whatever the last pass stored.
    settings_->SetFolder(FolderSetting::kSnapshot, stored);
    Show();
    // Messages from the showing itself are dropped, so only Browse's are counted.
    dialogs_.messages.clear();
    // Queues the chooser's answer: an empty answer stands for a cancelled chooser.
    dialogs_.folder_replies.push_back(c.answer);
    Click("btnBrows");
    // The chooser opens at the stored folder.
    EXPECT_EQ(dialogs_.folder_initials.back(), stored);
    EXPECT_EQ(Folder(), c.shown);
    EXPECT_EQ(settings_->Folder(FolderSetting::kSnapshot), c.shown) << "stored at once";
    if (c.message.empty()) {
      EXPECT_TRUE(dialogs_.messages.empty());
    } else {
      ASSERT_EQ(dialogs_.messages.size(), 1u);
      EXPECT_EQ(dialogs_.messages[0].caption, "Warning");
      EXPECT_EQ(dialogs_.messages[0].text, c.message);
    }
    Click("btnCancel");  // a folder chosen with Browse stays stored
    EXPECT_EQ(settings_->Folder(FolderSetting::kSnapshot), c.shown);
  }
}

TEST_F(PreferenceDialogTest, OpenShowsTheStoredFolder) {
  const std::string folder = StoreWritableFolder();
  Show();
  Click("btnDefault");  // shows another folder, not yet stored
  Click("btnOpen");
  // Open opens the stored folder, not the Default folder on screen.
  EXPECT_EQ(opened_, std::vector<std::string>{folder});
}

}  // namespace
}  // namespace korvex::ui
