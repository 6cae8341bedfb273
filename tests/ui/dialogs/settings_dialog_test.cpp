// The format settings dialog driven as a user drives it, over a fresh settings folder with the
// message boxes scripted: the fields filled from the format's lists, the keys refused while
// typing, the checks when a typed field is left, choosing another format, Default, Ok and
// Cancel, and what Ok stores.
#include "ui/dialogs/settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "support/fake_dialogs.h"
#include "support/temp_environment.h"
#include "ui/views/format_chooser_view.h"
#include "workflow/app_settings.h"
#include "workflow/format_chooser.h"

namespace korvex::ui {
namespace {

constexpr const char* kNotNumbers = "Please enter numerical.";

// A format of the tests' own profiles file: a volume entry that maps to no stored volume, and
// GSM written in a letter case of its own.
constexpr const char* kTestProfiles =
    "[formatInfo5]\n"
    "Format=avi\nFileExt=avi\n"
    "VideoSize=as source,320x240\nVideoBitRate=as source,500\nFrameRate=as source,25\n"
    "VideoEncoder=MPEG-4\n"
    "AudioBitRate=64,128\nSampleRate=as source,44100\nAudioEncoder=MP3,Gsm\n"
    "Channel=as source,mono 1 channel,stereo 2 channels\n"
    "Volume=100%,225%\n";

class SettingsDialogTest : public testing::TempEnvironment {
 protected:
  void TearDown() override {
    dialog_.reset();
    TempEnvironment::TearDown();
  }

  std::string AppIniPath() const { return AppData() + "/korvexavimovconverter.ini"; }

  // Shows the dialog with `code` the chosen format, over the delivered profiles or `profiles`.
  void Show(int code, const std::string& name, const char* profiles = nullptr) {
    settings_.emplace(AppIniPath());
    settings_->SetChosenFormat(name, code);
    std::string profiles_path = KORVEX_DELIVERED_FORMAT_INI;
    if (profiles) {
      profiles_path = Root() + "/profiles.ini";
      WriteFile(profiles_path, profiles);
    }
    format_ini_.emplace(profiles_path);
    ShowAgain();
  }
  void ShowAgain() {
    if (!dialog_)
      dialog_ = std::make_unique<TfrmSettings>(nullptr, *settings_, *format_ini_, dialogs_);
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
    // Windows of earlier tests may hold the activation; focus moves only in the active window.
    dialog_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  }

  template <typename Widget>
  Widget& Find(const char* name) {
    Widget* widget = dialog_->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }
  QComboBox& Combo(const char* name) { return Find<QComboBox>(name); }
  std::string Text(const char* name) { return Combo(name).currentText().toStdString(); }
  void Click(const char* name) { QTest::mouseClick(&Find<QAbstractButton>(name), Qt::LeftButton); }
  // Puts the caret into an empty typed field and types `keys` one by one.
  void Type(const char* name, const char* keys) {
    QComboBox& combo = Combo(name);
    combo.setFocus(Qt::MouseFocusReason);
    combo.lineEdit()->clear();
    QTest::keyClicks(&combo, keys);
  }
  // Pastes `text` over the field's text: the way letters get past the key filter.
  void Paste(const char* name, const char* text) {
    Combo(name).setFocus(Qt::MouseFocusReason);
    QLineEdit& edit = *Combo(name).lineEdit();
    edit.selectAll();
    QApplication::clipboard()->setText(text);
    edit.paste();
  }
  // Tab to the next control: the field is left.
  void Leave(const char* name) { QTest::keyClick(&Combo(name), Qt::Key_Tab); }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& message : dialogs_.messages)
      texts.push_back(message.caption + ": " + message.text);
    return texts;
  }
  std::string Stored(int code, const char* key) {
    return settings_->Ini().ReadString("formatInfo" + std::to_string(code), key, "<none>");
  }

  // Opens the dialog's format list and chooses `name`, opening groups as a user looks for it.
  void ChooseFormat(const std::string& name) {
    auto& list = Find<FormatChooserList>("lst1");
    const auto click = [&](QWidget* widget, QPoint at) {
      QTest::mouseClick(dialog_->windowHandle(), Qt::LeftButton, {},
                        widget->mapTo(dialog_.get(), at));
    };
    auto& drop = Find<QToolButton>("imgbtn1");
    click(&drop, drop.rect().center());
    ASSERT_TRUE(list.isVisible());
    const auto& rows = dialog_->Chooser().Rows();
    for (size_t row = 0; row < rows.size(); ++row) {
      if (rows[row].text == name) {
        list.ScrollToRow(row);
        click(list.viewport(), QPoint(60, list.RowRect(row).center().y()));
        return;
      }
      if (rows[row].info.IsGroup && rows[row].info.Collapsed) {
        list.ScrollToRow(row);
        click(list.viewport(), QPoint(10, list.RowRect(row).center().y()));
      }
    }
    FAIL() << name << " is not in the list";
  }

  testing::FakeDialogs dialogs_;
  std::optional<workflow::AppSettings> settings_;
  std::optional<platform::IniFile> format_ini_;
  std::unique_ptr<TfrmSettings> dialog_;
};

TEST_F(SettingsDialogTest, AFrameSizeIsCheckedWhenTheFieldIsLeft) {
  Show(104, "AVI Video (*.avi)");
  const struct {
    const char* typed;
    const char* shown;
    std::vector<std::string> messages;
  } cases[] = {
      {"641x481",
       "640x480",
       {"Input Error!: Frame Size must be a multiple of 2.\nThe correct value:640x480"}},
      {"0x240",
       "2x240",
       {"Input Error!: Frame Size must be a multiple of 2.\nThe correct value:2x240"}},
      {"720x576", "720x576", {}},
      // Not a size: the list's second entry stands in.
      {"640", "128x96", {"Warning: Frame Size is not a valid value!"}},
  };
  for (const auto& c : cases) {
    dialogs_.messages.clear();
    Type("cmbVideoSize", c.typed);
    Leave("cmbVideoSize");
    EXPECT_EQ(MessageTexts(), c.messages) << c.typed;
    EXPECT_EQ(Text("cmbVideoSize"), c.shown) << c.typed;
  }
  // Letters only get in by pasting; "as source" is taken in any letter case.
  dialogs_.messages.clear();
  Paste("cmbVideoSize", "As SOURCE");
  Leave("cmbVideoSize");
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
  EXPECT_EQ(Text("cmbVideoSize"), "As SOURCE");
}

TEST_F(SettingsDialogTest, KeysTheTypedFieldsRefuse) {
  Show(104, "AVI Video (*.avi)");
  // A second x and every other letter are refused with a beep alone.
  Type("cmbVideoSize", "64x4x8a");
  EXPECT_EQ(Text("cmbVideoSize"), "64x48");
  Type("cmbVideoSize", "abc");
  EXPECT_EQ(Text("cmbVideoSize"), "");
  EXPECT_TRUE(dialogs_.messages.empty());
  Leave("cmbVideoSize");  // empty: refused as no size
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Warning: Frame Size is not a valid value!"});
  dialogs_.messages.clear();

  // The rate fields take digits and say so for anything else.
  Type("cmbVideoBitRate", "12k5");
  EXPECT_EQ(Text("cmbVideoBitRate"), "125");
  Type("cmbAudioBitRate", "9.6");
  EXPECT_EQ(Text("cmbAudioBitRate"), "96");
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Warning: " + std::string(kNotNumbers),
                                                      "Warning: " + std::string(kNotNumbers)}));
  // Moving and deleting keys are no typing.
  dialogs_.messages.clear();
  QTest::keyClick(&Combo("cmbVideoBitRate"), Qt::Key_Left);
  QTest::keyClick(&Combo("cmbVideoBitRate"), Qt::Key_Delete);
  EXPECT_EQ(Text("cmbVideoBitRate"), "12");
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(SettingsDialogTest, RatesNotTakenShowTheirMessageAndTheSecondEntry) {
  Show(104, "AVI Video (*.avi)");
  const struct {
    const char* field;
    const char* pasted;
    const char* message;
    const char* second_entry;
  } cases[] = {
      {"cmbVideoBitRate", "fast", "Warning: Video BitRate is not a valid value!", "256"},
      {"cmbAudioBitRate", "1e3", "Warning: Audio BitRate is not a valid value!", "32"},
      {"cmbSamplerate", "As Source", "Warning: Audio SampleRate is not a valid value!", "8000"},
  };
  for (const auto& c : cases) {
    dialogs_.messages.clear();
    Paste(c.field, c.pasted);
    Leave(c.field);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message}) << c.field;
    EXPECT_EQ(Text(c.field), c.second_entry) << c.field;
  }
}

// Enter presses Ok without leaving the field: the value is checked all the same, so that no
// size the dialog refuses is stored.
TEST_F(SettingsDialogTest, EnterChecksTheValueBeingTypedBeforeOkStoresIt) {
  Show(104, "AVI Video (*.avi)");
  Type("cmbVideoSize", "641x481");
  QTest::keyClick(&Combo("cmbVideoSize"), Qt::Key_Return);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].caption, "Input Error!");
  EXPECT_EQ(Stored(104, "paraVideoSize"), "640x480");
  // The corrected size is an entry of the list, stored with its index.
  EXPECT_EQ(Stored(104, "iVideoSize"), "6");
}

TEST_F(SettingsDialogTest, VolumeEntriesAndGsmAsOkStoresThem) {
  const struct {
    int volume;
    const char* encoder;
    const char* stored_volume;
    const char* stored_encoder;
    const char* sample_rate;
    const char* channel;
  } cases[] = {
      {0, "MP3", "256", "libmp3lame", "44100", "2"},
      // 225% is no volume the conversion knows: the key is not written.
      {1, "MP3", "<none>", "libmp3lame", "44100", "2"},
      // GSM takes 8000 Hz mono whatever the fields say.
      {0, "Gsm", "256", "libgsm", "8000", "1"},
  };
  for (const auto& c : cases) {
    dialog_.reset();
    std::remove(AppIniPath().c_str());
    Show(5, "Test format", kTestProfiles);
    Combo("cmbVolume").setCurrentIndex(c.volume);
    Combo("cmbAudioEncoder").setCurrentText(c.encoder);
    Combo("cmbSamplerate").setCurrentText("44100");
    Combo("cmbChannel").setCurrentText("stereo 2 channels");
    Click("btnOk");
    EXPECT_EQ(Stored(5, "paraVolume"), c.stored_volume) << c.volume << c.encoder;
    EXPECT_EQ(Stored(5, "paraAudioEncoder"), c.stored_encoder);
    EXPECT_EQ(Stored(5, "paraSampleRate"), c.sample_rate);
    EXPECT_EQ(Stored(5, "paraChannel"), c.channel);
  }
}

// MP3 chosen in the dialog's own list: the fields are filled again for it, the video fields
// are off, and Ok stores the keys of a format without pictures and chooses it.
TEST_F(SettingsDialogTest, ASoundFormatChosenInTheDialogIsStoredWithoutVideoEncoder) {
  Show(104, "AVI Video (*.avi)");
  ASSERT_TRUE(Combo("cmbVideoEncoder").isEnabled());
  ChooseFormat("MP3 MPEG Layer-3 Audio (*.mp3)");
  EXPECT_EQ(Find<QLineEdit>("edt1").text().toStdString(), "MP3 MPEG Layer-3 Audio (*.mp3)");
  EXPECT_EQ(dialog_->PendingFormatCode(), 200);
  for (const char* name :
       {"cmbVideoSize", "cmbVideoBitRate", "cmbFrameRate", "cmbVideoEncoder", "cmbZoom"}) {
    EXPECT_FALSE(Combo(name).isEnabled()) << name;
  }
  for (const char* name :
       {"cmbSamplerate", "cmbAudioBitRate", "cmbAudioEncoder", "cmbChannel", "cmbVolume"}) {
    EXPECT_TRUE(Combo(name).isEnabled()) << name;
  }
  EXPECT_EQ(Combo("cmbVideoEncoder").count(), 0);
  // Nothing is stored before Ok.
  EXPECT_EQ(settings_->FormatCode(), 104);

  Click("btnOk");
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(Stored(200, "Description"), "MP3 MPEG Layer-3 Audio (*.mp3)");
  for (const char* key : {"iVideoSize", "iVideoBitRate", "iVideoEncoder", "iFrameRate"})
    EXPECT_EQ(Stored(200, key), "-1") << key;
  for (const char* key : {"paraVideoSize", "paraVideoBitRate", "paraFrameRate"})
    EXPECT_EQ(Stored(200, key), "") << key;
  EXPECT_EQ(Stored(200, "paraVideoEncoder"), "<none>");
  EXPECT_EQ(Stored(200, "paraAudioEncoder"), "libmp3lame");
  EXPECT_FALSE(settings_->Ini().SectionExists("formatInfo104"));
  EXPECT_EQ(settings_->FormatCode(), 200);
  EXPECT_EQ(settings_->FormatName(), "MP3 MPEG Layer-3 Audio (*.mp3)");
  // The dialog's list keeps the group opened to find MP3.
  EXPECT_FALSE(settings_->GroupCollapsed(2));
}

// The web and device formats and the new sound formats are found in the dialog's list, show
// their own defaults with the fields they lack turned off, and Ok stores their encoders.
TEST_F(SettingsDialogTest, TheWebAndDeviceFormatsShowTheirDefaultsAndStoreTheirEncoders) {
  struct Case {
    const char* name;
    int code;
    const char* size;  // nullptr for a field turned off
    const char* video_kbps;
    const char* frame_rate;
    const char* sample_rate;
    const char* audio_kbps;
    const char* video_encoder;  // stored; "<none>" when the format has none
    const char* audio_encoder;
  };
  const Case cases[] = {
      {"H.265/HEVC Video (*.mp4)", 300, "as source", "1500", "as source", "as source", "128",
       "libx265", "libfaac"},
      {"AV1 Video (*.webm)", 302, "as source", "1200", "as source", "48000", "96", "libsvtav1",
       "libopus"},
      // A video format without a bit rate list keeps the field on and empty, as DV does.
      {"Animated GIF (*.gif)", 303, "480x270", "", "10", nullptr, nullptr, "gif", "<none>"},
      {"FLAC Lossless Audio (*.flac)", 208, nullptr, nullptr, nullptr, "as source", nullptr,
       "<none>", "flac"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(104, "AVI Video (*.avi)");
    ChooseFormat(c.name);
    EXPECT_EQ(dialog_->PendingFormatCode(), c.code);
    const std::pair<const char*, const char*> fields[] = {
        {"cmbVideoSize", c.size},          {"cmbVideoBitRate", c.video_kbps},
        {"cmbFrameRate", c.frame_rate},    {"cmbSamplerate", c.sample_rate},
        {"cmbAudioBitRate", c.audio_kbps},
    };
    for (const auto& [field, shown] : fields) {
      EXPECT_EQ(Combo(field).isEnabled(), shown != nullptr) << field;
      if (shown) {
        EXPECT_EQ(Text(field), shown) << field;
      }
    }
    Click("btnOk");
    EXPECT_EQ(settings_->FormatCode(), c.code);
    EXPECT_EQ(Stored(c.code, "paraVideoEncoder"), c.video_encoder);
    EXPECT_EQ(Stored(c.code, "paraAudioEncoder"), c.audio_encoder);
    dialog_.reset();
  }
}

TEST_F(SettingsDialogTest, StoredChoicesAreShownAlsoAfterChoosingAnotherFormat) {
  WriteFile(AppIniPath(),
            "[formatInfo104]\niVideoSize=-1\nparaVideoSize=500x300\niVideoEncoder=2\n"
            "parazoom=pan\n"
            "[formatInfo102]\niVideoBitRate=-1\nparaVideoBitRate=900\n");
  Show(104, "AVI Video (*.avi)");
  EXPECT_EQ(Text("cmbVideoSize"), "500x300");
  EXPECT_EQ(Text("cmbVideoEncoder"), "MSMPEG4V2");
  EXPECT_EQ(Text("cmbZoom"), "Pan and Scan");
  EXPECT_EQ(Combo("cmbVideoEncoder").maxVisibleItems(), 4);
  ChooseFormat("MPEG-4 Video (*.mp4)");
  EXPECT_EQ(Text("cmbVideoBitRate"), "900");
  EXPECT_EQ(Text("cmbVideoEncoder"), "MPEG-4");
  ChooseFormat("AVI Video (*.avi)");
  EXPECT_EQ(Text("cmbVideoSize"), "500x300");
}

TEST_F(SettingsDialogTest, OkOfAnH264FormatCopiesTheValidExtras) {
  Show(103, "H.264/MPEG-4 AVC Video (*.mp4)");
  Click("btnOk");
  EXPECT_EQ(Stored(103, "paraVideoEncoder"), "libx264");
  EXPECT_EQ(Stored(103, "paraMaxBitrate"), "2500");
  EXPECT_EQ(Stored(103, "paraGop"), "250");
  EXPECT_EQ(Stored(103, "paraCoder"), "1");
  // "false" and an empty value are not copied.
  EXPECT_EQ(Stored(103, "paraBitExact"), "<none>");
  EXPECT_EQ(Stored(103, "paraQscale"), "<none>");
}

TEST_F(SettingsDialogTest, DefaultThenCancelLeavesTheSettingsFileAsItWas) {
  WriteFile(AppIniPath(),
            "[settings]\r\nFormatCode=104\r\nFormatName=AVI Video (*.avi)\r\n"
            "[formatInfo104]\r\niVideoSize=-1\r\nparaVideoSize=500x300\r\niVideoBitRate=1\r\n"
            "iVideoEncoder=3\r\nparaZoom=lbox\r\n");
  settings_.emplace(AppIniPath());
  format_ini_.emplace(KORVEX_DELIVERED_FORMAT_INI);
  const std::string before = ReadFile(AppIniPath());
  ShowAgain();
  EXPECT_EQ(Text("cmbVideoEncoder"), "MJPEG");
  Click("btnDefault");
  // The factory defaults of AVI, shown but not stored.
  EXPECT_EQ(Text("cmbVideoSize"), "as source");
  EXPECT_EQ(Text("cmbVideoEncoder"), "MPEG-4");
  EXPECT_EQ(Text("cmbZoom"), "Full screen");
  // Leaving a value for Cancel is no reason to check it: nothing is stored.
  Type("cmbVideoSize", "641x481");
  Click("btnCancel");
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(ReadFile(AppIniPath()), before);
  // The next showing reads the file again: the cancelled defaults leave no trace.
  ShowAgain();
  EXPECT_EQ(Text("cmbVideoEncoder"), "MJPEG");
  EXPECT_EQ(Text("cmbVideoSize"), "500x300");
}

}  // namespace
}  // namespace korvex::ui
