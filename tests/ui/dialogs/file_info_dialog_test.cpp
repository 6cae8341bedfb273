// The file information dialog on sample files, as a user opens it for a row of the job list:
// the fields of each kind of source, the name line, the length, a file that cannot be read,
// the details view with its Copy button, and the task that lives only while the dialog shows.
#include "ui/dialogs/file_info_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/media_probe.h"
#include "fixtures/long_clip_media.h"
#include "fixtures/sample_media.h"
#include "support/temp_environment.h"
#include "ui/dialogs/file_details_dialog.h"
#include "workflow/file_information.h"
#include "workflow/job_list.h"

namespace korvex::ui {
namespace {

namespace fs = std::filesystem;
using fixtures::Sample;

// Builds one file information dialog per test over an empty job list and the temporary root, then
// shows it again and again for a single selected row through ShowFor, reading its fields by object
// name through Text and Widget. Each showing first hides the dialog, so a test can show several
// files in a row and check that each showing replaces what the one before filled. Paths of an
// exact length are symbolic links made in a short folder under /tmp, which TearDown removes with
// everything in it. The tests cover the fields for each kind of sample, the name line, the length
// text, unreadable files, the modal details view and the converter's task count while shown.
class FileInfoDialogTest : public testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    // Made with the list while it still has no rows; every test puts its row in place through
    // ShowFor before any field is read.
    dialog_ = std::make_unique<TfrmFileInfo>(nullptr, jobs_, Root());
  }
  void TearDown() override {
    // The dialog goes first, while the list and the files it was shown for still exist.
    dialog_.reset();
    // short_folder_ stays empty unless PathOfLength made links, so tests without them remove
    // nothing.
    if (!short_folder_.empty()) fs::remove_all(short_folder_);
    TempEnvironment::TearDown();
  }

  // Shows the dialog for `path`, the list's only row, selected.
  void ShowFor(const std::string& path) {
    // Hides the dialog from any earlier showing: a show() on a widget that is already visible
    // sends no new show event, so the new row would not be read.
    dialog_->reject();
    jobs_.Clear();
    workflow::JobRow row;
    // The row carries the path both as its caption and in its record's SourceFile.
    row.Caption = path;
    row.Record = std::make_unique<workflow::TlvFilesRecord>();
    row.Record->SourceFile = path;
    jobs_.Append(std::move(row));
    jobs_.Select(0);
    dialog_->show();
    // An ASSERT in a void helper returns only from the helper; the calling test goes on to its own
    // checks.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  }
  // A folder of a known, short length for paths of an exact length: the test's own root may
  // be anywhere.
  std::string ShortFolder() {
    // Made once, on first use, and reused for every link of the same test.
    if (short_folder_.empty()) {
      // mkdtemp replaces the six X characters in place, so afterwards pattern names the folder
      // made, always 14 characters long.
      std::string pattern = "/tmp/kfiXXXXXX";
      EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
      short_folder_ = pattern;
    }
    return short_folder_;
  }
  // A link of exactly `length` characters to the sample, ending in its suffix.
  std::string PathOfLength(size_t length, Sample sample) {
    const std::string target = fixtures::SamplePath(sample);
    const std::string suffix = fs::path(target).extension().string();
    const std::string head = ShortFolder() + "/";
    // With a head of 15 characters and the suffix ".avi" of 4, a length of 45 gives 26 'n'
    // characters; length must be at least head and suffix together.
    const std::string path = head + std::string(length - head.size() - suffix.size(), 'n') + suffix;
    // A link, not a copy: the dialog reads the real sample through a name of the wanted length.
    fs::create_symlink(target, path);
    return path;
  }

  // Line edits are looked up before labels, so one name serves either kind; a name found as
  // neither fails the check and yields an empty string.
  std::string Text(const char* name) {
    if (auto* edit = dialog_->findChild<QLineEdit*>(name)) return edit->text().toStdString();
    QLabel* label = dialog_->findChild<QLabel*>(name);
    EXPECT_NE(label, nullptr) << name;
    return label ? label->text().toStdString() : "";
  }
  QWidget& Widget(const char* name) {
    QWidget* widget = dialog_->findChild<QWidget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }
  void Click(const char* name) {
    QTest::mouseClick(dialog_->findChild<QAbstractButton*>(name), Qt::LeftButton);
  }

  // Declared before dialog_, so the list is destroyed after the dialog that was made with it.
  workflow::JobList jobs_;
  std::unique_ptr<TfrmFileInfo> dialog_;
  std::string short_folder_;
};

// Each case gives what a sample's streams should show; an empty string means the stream is absent,
// so the dialog must clear that field and disable its group.
TEST_F(FileInfoDialogTest, EachKindOfSourceFillsItsOwnFieldsAndEmptiesTheOthers) {
  const struct {
    Sample sample;
    std::string resolution, bit_rate_set, frame_rate, total_frames;  // "" without video
    std::string codec_start, sample_rate, channels;                  // "" without audio
  } cases[] = {
      {Sample::kMp4H264Aac, "320x240", "y", "29.97 (30000/1001)", "60", "aac", "48000", "2"},
      {Sample::kM4aAudioOnly, "", "", "", "", "aac", "44100", "1"},
      {Sample::kAviMpeg4Mp3, "320x240", "y", "25", "50", "mp3", "44100", "2"},
      {Sample::kMkvVideoOnly, "160x120", "", "25", "25", "", "", ""},
      {Sample::kMp4Rotated90, "240x320", "y", "30", "15", "aac", "48000", "2"},
  };
  // In this order every showing follows one that filled the fields it must empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(fixtures::SampleName(c.sample));
    const fixtures::SampleFacts& facts = fixtures::Facts(c.sample);
    ShowFor(fixtures::SamplePath(c.sample));
    EXPECT_EQ(dialog_->windowTitle(), "File information");
    // The container name comes from the fixture's facts, not from the case table.
    EXPECT_EQ(Text("edtFormat"), facts.container);
    // Only required to be filled here; the exact length text has its own test.
    EXPECT_FALSE(Text("lblFileLength").empty());
    EXPECT_EQ(Text("edtResloution"), c.resolution);
    EXPECT_EQ(Text("edtFrameRate"), c.frame_rate);
    EXPECT_EQ(Text("edtTotalFrame"), c.total_frames);
    // The video group is enabled exactly when a resolution is expected, that is, when the sample
    // has video.
    EXPECT_EQ(Widget("grpVideo").isEnabled(), !c.resolution.empty());
    // The video bit rate is pinned down only when there is no video: it must then be empty.
    if (c.resolution.empty()) {
      EXPECT_EQ(Text("edtBitRate"), "");
    }
    // rfind(x, 0) == 0 checks that the text starts with codec_start; an empty codec_start matches
    // any text, so for samples without audio the lines below carry the check.
    EXPECT_EQ(Text("edtAudioForamt").rfind(c.codec_start, 0), 0u) << Text("edtAudioForamt");
    EXPECT_EQ(Text("edtSampleRate"), c.sample_rate);
    EXPECT_EQ(Text("edtChannel"), c.channels);
    // The audio bit rate is filled exactly when a sample rate is expected.
    EXPECT_EQ(Text("edtAudioBitRate").empty(), c.sample_rate.empty());
    EXPECT_EQ(Widget("grpAudio").isEnabled(), !c.sample_rate.empty());
    EXPECT_FALSE(Widget("lblReadError").isVisible());
    EXPECT_TRUE(Widget("btnDetails").isEnabled());
    // These fields show values the user cannot edit.
    for (const char* edit : {"edtFormat", "edtResloution", "edtAudioForamt", "edtChannel"})
      EXPECT_TRUE(dialog_->findChild<QLineEdit*>(edit)->isReadOnly()) << edit;
  }
}

TEST_F(FileInfoDialogTest, PathsOfFortySixCharactersOrMoreAreShortened) {
  // 45 characters is the longest path shown whole.
  const std::string whole = PathOfLength(45, Sample::kAviMpeg4Mp3);
  ShowFor(whole);
  EXPECT_EQ(Text("lblSourceName"), whole);
  const std::string longer = PathOfLength(46, Sample::kAviMpeg4Mp3);
  ShowFor(longer);
  // 46 characters are cut to the first 40, then "...", the extension without its dot and two
  // spaces: 48 characters in all.
  EXPECT_EQ(Text("lblSourceName"), longer.substr(0, 40) + "...avi  ");
  EXPECT_EQ(Widget("lblSourceName").toolTip().toStdString(), longer) << "the whole path";
  EXPECT_EQ(Text("edtResloution"), "320x240") << "the file is read all the same";
}

TEST_F(FileInfoDialogTest, LengthsAreShownInSecondsToTheMillisecond) {
  const std::string clip = Root() + "/long.mkv";
  // 83,500,000 here becomes 83.5 seconds, shown with three decimals as "83.500 Second".
  fixtures::WriteLongLowRateClip(83'500'000, clip);
  ShowFor(clip);
  EXPECT_EQ(Text("lblFileLength"), "83.500 Second");
  // A sample with no duration shows the word Unknown instead of a number.
  ShowFor(fixtures::SamplePath(Sample::kNoDuration));
  EXPECT_EQ(Text("lblFileLength"), "Unknown");
}

TEST_F(FileInfoDialogTest, AFileThatCannotBeReadSaysWhyAndShowsNoOtherFile) {
  // A readable file first, so every field below starts filled and must be emptied by the failed
  // read.
  ShowFor(fixtures::SamplePath(Sample::kAviMpeg4Mp3));
  // One file that exists but is not media, and one that does not exist at all.
  for (const std::string& path : {fixtures::SamplePath(Sample::kNotMedia), Root() + "/gone.avi"}) {
    SCOPED_TRACE(path);
    ShowFor(path);
    EXPECT_TRUE(Widget("lblReadError").isVisible());
    EXPECT_EQ(Text("lblReadError").rfind("This file cannot be read: ", 0), 0u)
        << Text("lblReadError");
    // The message carries a reason after the fixed prefix, not only the prefix.
    EXPECT_GT(Text("lblReadError").size(), std::string("This file cannot be read: ").size());
    // The name line is still filled, by the same shortening rule that readable files get.
    EXPECT_EQ(Text("lblSourceName"), workflow::ShortenedSourceName(path));
    for (const char* field : {"lblFileLength", "edtFormat", "edtResloution", "edtFrameRate",
                              "edtAudioForamt", "edtSampleRate", "edtChannel"})
      EXPECT_EQ(Text(field), "") << field;
    // With nothing read there is no description, so Details is off.
    EXPECT_FALSE(Widget("btnDetails").isEnabled());
  }
}

TEST_F(FileInfoDialogTest, DetailsShowTheWholeDescriptionToSelectAndCopy) {
  const std::string path = fixtures::SamplePath(Sample::kTsPal);
  ShowFor(path);
  // This sample's encoded size differs from its shown size, so both appear.
  EXPECT_EQ(Text("edtResloution"), "720x576 (shown 768x576)");
  // A separate probe of the same file gives the expected text: the details must show its InfoText
  // unchanged.
  engine::TMediaProbe probe;
  ASSERT_TRUE(probe.LoadFile(path)) << probe.LastErrMsg();
  const QString expected = QString::fromStdString(probe.InfoText());

  bool checked = false;
  QTimer watcher;  // the details are modal: driven from the event loop they run
  // Every 20 ms the timer looks for the details dialog; the first time it is visible, the checks
  // run.
  watcher.setInterval(20);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    TfrmFileDetails* details = dialog_->DetailsDialog();
    if (!details || !details->isVisible()) return;
    // Stopped first, so the checks run only once.
    watcher.stop();
    auto* text = details->findChild<QPlainTextEdit*>("mmoDetails");
    EXPECT_EQ(text->toPlainText(), expected);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Emptied first, so any text found after the click was put there by Copy.
    QApplication::clipboard()->clear();
    QTest::mouseClick(details->findChild<QAbstractButton*>("btnCopy"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    // Escape closes the modal details, which lets the click on Details return.
    QTest::keyClick(details, Qt::Key_Escape);
    checked = true;
  });
  watcher.start();
  // Returns only after the details have closed, since they run modally inside the click.
  Click("btnDetails");
  // Stays false if the details never became visible while the click ran.
  EXPECT_TRUE(checked);
  EXPECT_TRUE(dialog_->isVisible()) << "the information stays open";
  // Confirms the probe really described this sample's MPEG-2 video.
  EXPECT_NE(expected.indexOf("mpeg2video"), -1);
}

TEST_F(FileInfoDialogTest, TheTaskLivesOnlyWhileTheDialogShows) {
  // Each pass closes the dialog one way: Key_unknown stands for the btn1 button, the others are
  // keys.
  for (const auto close : {Qt::Key_unknown, Qt::Key_Return, Qt::Key_Escape}) {
    ShowFor(fixtures::SamplePath(Sample::kMp4H264Aac));
    // A showing for a row adds exactly one task to the dialog's converter.
    EXPECT_EQ(dialog_->Converter().TasksCount(), 1);
    if (close == Qt::Key_unknown) {
      Click("btn1");
    } else {
      QTest::keyClick(dialog_.get(), close);
    }
    EXPECT_FALSE(dialog_->isVisible());
    // Every way of closing takes the task away again.
    EXPECT_EQ(dialog_->Converter().TasksCount(), 0);
  }
  // With no rows there is nothing to read: every field is empty.
  jobs_.Clear();
  // show() directly: the last close already hid the dialog, and ShowFor would add a row.
  dialog_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  EXPECT_EQ(Text("lblSourceName"), "");
  EXPECT_EQ(Text("edtFormat"), "");
  // No row, so no task is started.
  EXPECT_EQ(dialog_->Converter().TasksCount(), 0);
}

}  // namespace
}  // namespace korvex::ui
