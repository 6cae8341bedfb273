/*
 * Tests writing a job list to its file and reading it back. Every edit a row can carry must
 * survive the round trip unchanged. A file that cannot be read is moved aside to a ".bad" copy,
 * reported in one note, and leaves the list empty. Sources that vanished since the write show as
 * Missing. Relative sources are stored as absolute paths. The fixture's AddRow creates the source
 * on disk, so a read-back row is found rather than reported missing. RoundTrip writes, reads into
 * a fresh list and expects no notes and the same row count.
 */
#include "workflow/job_list_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_environment.h"

namespace korvex::workflow {
namespace {

namespace fs = std::filesystem;

class JobListFileTest : public testing::TempEnvironment {
 protected:
  std::string ListPath() const { return AppData() + "/" + kJobListFileName; }

  // A row for a source that exists under the test's root.
  void AddRow(JobList& list, const std::string& name) {
    const std::string path = Root() + "/" + name;
    // The source must exist on disk, otherwise reading the list back marks the row Missing and
    // adds a note.
    WriteFile(path, "media");
    JobRow row;
    row.Caption = path;
    row.Length = "60";
    row.TrimmedLength = "60";
    row.Destination = name + "_(new).mp4";
    // Each row owns its record through a unique_ptr, so a row can only be moved into the list,
    // never copied.
    row.Record = std::make_unique<TlvFilesRecord>();
    row.Record->SourceFile = path;
    list.Append(std::move(row));
  }

  // Writes `list`, reads it into a new list and gives that one back.
  JobList RoundTrip(const JobList& list) {
    // The writer gives back an empty string when it succeeds.
    EXPECT_EQ(WriteJobListFile(ListPath(), list), "");
    JobList read;
    const JobListLoad load = ReadJobListFile(ListPath(), read);
    EXPECT_TRUE(load.notes.empty()) << load.notes.front();
    EXPECT_EQ(load.rows, list.Count());
    return read;
  }
};

// The text holds a newline, a backslash, an equals sign and a carriage return. The line-based
// key=value file must carry each of them for the mark to read back equal.
TWmRec TextMark() {
  TWmRec mark;
  mark.WmText = "Line one\nback\\slash = and \r carriage";
  mark.WmFont = {"DejaVu Serif", 26, fsBold | fsItalic, 0x00FF8000};
  mark.TextLeft = 10;
  mark.TextTop = 12;
  mark.TextWidth = 200;
  mark.TextHeight = 40;
  mark.TextAlpha = 128;
  mark.BackColor = 0x0000FF00;
  mark.OpaqueBack = true;
  mark.StartSec = 3;
  mark.EndSec = 9;
  return mark;
}

// A negative left offset and a path holding '=', spaces and brackets, all of which must survive
// the file unchanged.
TWmRec PictureMark() {
  TWmRec mark;
  mark.WmKind = kPictureWatermark;
  mark.ImageFile = "/pictures/a=b logo [1].png";
  mark.ImageLeft = -4;
  mark.ImageTop = 7;
  mark.ImageWidth = 64;
  mark.ImageHeight = 32;
  mark.ImageAlpha = 255;
  mark.StartSec = 0;
  mark.EndSec = 2147483647;
  return mark;
}

// Each edit starts from two fresh rows. Every shown column and the whole record, compared with ==,
// must read back as written.
TEST_F(JobListFileTest, EveryEditIsWrittenAndReadBackEqual) {
  const struct {
    const char* edit;
    std::function<void(JobList&)> apply;
  } edits[] = {
      {"trim",
       [](JobList& list) {
         list.Record(1).TrimStart = 5'000'000;
         list.Record(1).TrimDuration = 12'500'000;
         // The shown trimmed length is set apart from the record's trim fields, and the file must
         // keep both.
         list.SetTrimmedLength(1, "12");
       }},
      {"crop and picture fit",
       [](JobList& list) {
         TlvFilesRecord& record = list.Record(0);
         record.CropTop = 10, record.CropLeft = 20, record.CropBottom = 30, record.CropRight = 40;
         record.CropUpView = 5, record.CropLeftView = 6, record.CropDownView = 7;
         record.CropRightView = 8;
         record.ZoomMode = kZoomPan;
       }},
      {"adjustments",
       [](JobList& list) {
         TlvFilesRecord& record = list.Record(0);
         record.Brightness = 400, record.Contrast = -100, record.Saturation = 0;
         record.Exposure = -255, record.ProcessText = true, record.ProcessImage = true;
       }},
      {"watermarks",
       [](JobList& list) {
         list.Record(1).Watermarks = {TextMark(), PictureMark()};
       }},
      {"check state", [](JobList& list) { list.SetChecked(0, false); }},
      {"outcomes",
       [](JobList& list) {
         list.SetOutcome(0, RowOutcome::kFinished);
         // The failure reason holds a newline, which must survive the line-based file.
         list.SetOutcome(1, RowOutcome::kFailed, "No space left on device\nsecond line");
       }},
      {"stopped with its percentage",
       [](JobList& list) {
         // A stopped row keeps its percentage through the file, unlike a queued row's in the next
         // test.
         list.SetProgress(1, "45%");
         list.SetOutcome(1, RowOutcome::kStopped);
       }},
      {"unfinished batch", [](JobList& list) { list.SetOutcome(1, RowOutcome::kQueued); }},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.edit);
    JobList list;
    AddRow(list, "first clip.mkv");
    // The '=' in this name checks that a source path holding the file's own separator reads back
    // whole.
    AddRow(list, "second=clip.avi");
    edit.apply(list);
    const JobList read = RoundTrip(list);
    ASSERT_EQ(read.Count(), list.Count());
    for (int row = 0; row < list.Count(); ++row) {
      const JobRow& want = list.Row(row);
      const JobRow& got = read.Row(row);
      EXPECT_EQ(got.Caption, want.Caption);
      EXPECT_EQ(got.Length, want.Length);
      EXPECT_EQ(got.TrimmedLength, want.TrimmedLength);
      EXPECT_EQ(got.Destination, want.Destination);
      EXPECT_EQ(got.Progress, want.Progress);
      EXPECT_EQ(got.Checked, want.Checked);
      EXPECT_EQ(got.Outcome, want.Outcome);
      EXPECT_EQ(got.OutcomeReason, want.OutcomeReason);
      EXPECT_TRUE(*got.Record == *want.Record) << "row " << row;
    }
  }
}

TEST_F(JobListFileTest, ALivePercentageIsNotKeptAndAnEmptyListIsNoRows) {
  JobList list;
  AddRow(list, "a.mkv");
  list.SetOutcome(0, RowOutcome::kQueued);
  // A queued row's percentage reads back empty.
  list.SetProgress(0, "37%");  // as the running conversion shows it
  EXPECT_EQ(RoundTrip(list).Row(0).Progress, "");

  // An empty list writes a file that reads back as zero rows, with no notes.
  list.Clear();
  EXPECT_EQ(RoundTrip(list).Count(), 0);
}

TEST_F(JobListFileTest, AFileThatCannotBeReadIsMovedAsideAndTheListStartsEmpty) {
  // Each text breaks the format in one way. The last one takes only the first 48 characters of its
  // literal, so the file ends on `trim_start` without its '=', as a cut-off write would leave it.
  const struct {
    const char* what;
    std::string text;
  } broken[] = {
      {"another file", "[settings]\nOutPutDir=/tmp\n"},
      {"a line without =", "korvex job list 1\n[job]\nsource=/a.mkv\nchecked\n"},
      {"a number with letters", "korvex job list 1\n[job]\nsource=/a.mkv\ncrop_top=1O\n"},
      {"a broken escape", "korvex job list 1\n[job]\nsource=/a\\q.mkv\n"},
      {"a watermark before any job", "korvex job list 1\n[watermark]\ntext=x\n"},
      {"an unknown outcome", "korvex job list 1\n[job]\nsource=/a.mkv\noutcome=maybe\n"},
      {"a job without a source", "korvex job list 1\n[job]\nchecked=1\n"},
      {"a cut-off write", std::string("korvex job list 1\n[job]\nsource=/a.mkv\ntrim_start=", 48)},
  };
  for (const auto& file : broken) {
    SCOPED_TRACE(file.what);
    WriteFile(ListPath(), file.text);
    // Removed so that the `.bad` file checked below is this round's copy.
    fs::remove(ListPath() + ".bad");
    JobList list;
    const JobListLoad load = ReadJobListFile(ListPath(), list);
    EXPECT_EQ(list.Count(), 0);
    ASSERT_EQ(load.notes.size(), 1u);
    EXPECT_NE(load.notes[0].find("cannot be read"), std::string::npos) << load.notes[0];
    EXPECT_NE(load.notes[0].find(ListPath() + ".bad"), std::string::npos) << load.notes[0];
    // The broken file is moved, not copied: nothing is left under its own name, and its text is
    // kept byte for byte beside it.
    EXPECT_FALSE(fs::exists(ListPath()));
    EXPECT_EQ(ReadFile(ListPath() + ".bad"), file.text);
  }
}

// A file named on the command line relative to the folder the program started in is kept with
// that folder, so that a start elsewhere finds it.
TEST_F(JobListFileTest, ARelativeSourceIsKeptWithTheFolderItWasNamedIn) {
  WriteFile(Root() + "/clips/a.mkv", "media");
  const fs::path started_in = fs::current_path();
  // The relative caption resolves against the current folder when the text is made, so the test
  // moves into Root() first.
  fs::current_path(Root());
  JobList list;
  JobRow row;
  row.Caption = "clips/../clips/a.mkv";
  list.Append(std::move(row));
  const std::string text = JobListText(list);
  // The folder is put back before checking, so a failed expectation cannot leave the process in
  // Root().
  fs::current_path(started_in);
  // The `..` step is gone: the source is stored as a normalised absolute path.
  EXPECT_NE(text.find("source=" + Root() + "/clips/a.mkv\n"), std::string::npos) << text;
}

TEST_F(JobListFileTest, NoFileIsAnEmptyListWithoutANote) {
  JobList list;
  const JobListLoad load = ReadJobListFile(ListPath(), list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(load.notes.empty());
}

TEST_F(JobListFileTest, AVanishedSourceShowsAsMissingWithANote) {
  JobList list;
  AddRow(list, "kept.mkv");
  AddRow(list, "gone.mkv");
  ASSERT_EQ(WriteJobListFile(ListPath(), list), "");
  fs::remove(Root() + "/gone.mkv");

  JobList read;
  const JobListLoad load = ReadJobListFile(ListPath(), read);
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.Row(0).Progress, "");
  // Only the vanished source shows Missing, and the one note names its path.
  EXPECT_EQ(read.Row(1).Progress, "Missing");
  ASSERT_EQ(load.notes.size(), 1u);
  EXPECT_NE(load.notes[0].find(Root() + "/gone.mkv"), std::string::npos);
}

TEST_F(JobListFileTest, ContinuingChecksExactlyTheUnfinishedRowsAndDecliningForgetsThem) {
  JobList list;
  for (const char* name : {"a.mkv", "b.mkv", "c.mkv", "d.mkv"}) AddRow(list, name);
  list.SetOutcome(0, RowOutcome::kFinished);
  list.SetOutcome(1, RowOutcome::kQueued);
  list.SetChecked(2, false);
  list.SetOutcome(3, RowOutcome::kQueued);
  // Only queued rows count as unfinished. Row 0 is finished and row 2 is merely unchecked, so both
  // are left out.
  EXPECT_EQ(UnfinishedRows(list), (std::vector<int>{1, 3}));

  // The unfinished rows become the only checked ones: rows 0 and 2 lose their check marks.
  CheckUnfinishedRows(list);
  EXPECT_EQ(list.CheckedRows(), (std::vector<int>{1, 3}));

  // Forgetting drops the queued outcomes, while the finished row keeps its own.
  ForgetUnfinishedRows(list);
  EXPECT_TRUE(UnfinishedRows(list).empty());
  EXPECT_EQ(list.Row(0).Outcome, RowOutcome::kFinished);
}

}  // namespace
}  // namespace korvex::workflow
