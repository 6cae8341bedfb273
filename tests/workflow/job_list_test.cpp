/*
 * Tests JobList on its own: new rows, selection and how it moves when rows are removed, clearing,
 * and the order of checked rows. ChangeLog is set as the list's observer and turns each
 * notification into text. Whole sequences of changes can then be compared, including the order in
 * which the list reports a removal, the new selection and the emptying. ListOf fills a list with
 * numbered captions, and Captions reads them back in row order.
 */
#include "workflow/job_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvex::workflow {
namespace {

// Every change the list reports, as text, in order.
class ChangeLog : public JobListObserver {
 public:
  void RowAdded(int row) override { changes.push_back("added " + std::to_string(row)); }
  void RowRemoved(int row) override { changes.push_back("removed " + std::to_string(row)); }
  void RowChanged(int row) override { changes.push_back("changed " + std::to_string(row)); }
  void SelectionChanged(int row) override { changes.push_back("selected " + std::to_string(row)); }
  void Emptied() override { changes.push_back("emptied"); }
  std::vector<std::string> changes;
};

JobList ListOf(int rows) {
  JobList list;
  for (int i = 0; i < rows; ++i) {
    JobRow row;
    row.Caption = "/videos/clip" + std::to_string(i);
    list.Append(std::move(row));
  }
  return list;
}

std::vector<std::string> Captions(const JobList& list) {
  std::vector<std::string> captions;
  for (int row = 0; row < list.Count(); ++row) captions.push_back(list.Row(row).Caption);
  return captions;
}

TEST(JobListTest, NewRowsAreCheckedAndOwnARecordEach) {
  JobList list = ListOf(2);
  ASSERT_TRUE(list.HasColumns());
  EXPECT_TRUE(list.Row(0).Checked);
  // Each row has a record of its own.
  EXPECT_NE(&list.Record(0), &list.Record(1));
  // A new record starts with a brightness of 255.
  EXPECT_EQ(list.Record(1).Brightness, 255);
  EXPECT_TRUE(list.Contains("/videos/clip1"));
  EXPECT_FALSE(list.Contains("/videos/Clip1"));  // letter case counts
  // Nothing is selected until Select is called.
  EXPECT_EQ(list.Selected(), -1);
}

TEST(JobListTest, RemovingSelectsTheRowThatTookThePlaceOrTheNewLastRow) {
  struct Case {
    int rows, selected;
    std::vector<std::string> left;
    int selected_after;
  };
  // Each case gives the row count, the row selected and removed, the captions left, and the
  // selection afterwards.
  const Case cases[] = {
      {3, 2, {"/videos/clip0", "/videos/clip1"}, 1},  // the last: the new last row
      {3, 0, {"/videos/clip1", "/videos/clip2"}, 0},  // the first: the row that moved up
      {3, 1, {"/videos/clip0", "/videos/clip2"}, 1},
  };
  for (const Case& c : cases) {
    JobList list = ListOf(c.rows);
    list.Select(c.selected);
    // The row that will be first afterwards.
    const TlvFilesRecord* first = &list.Record(c.selected == 0 ? 1 : 0);
    ASSERT_TRUE(list.RemoveSelected());
    EXPECT_EQ(Captions(list), c.left) << c.selected;
    EXPECT_EQ(list.Selected(), c.selected_after) << c.selected;
    // Records keep their addresses when rows move: dialogs may hold them.
    EXPECT_EQ(&list.Record(0), first) << c.selected;
  }
}

TEST(JobListTest, RemovingTheOnlyRowEmptiesTheListAndNothingHappensWithoutASelection) {
  JobList list = ListOf(1);
  ChangeLog log;
  list.SetObserver(&log);
  // With nothing selected, nothing is removed, the call returns false and the observer hears
  // nothing.
  EXPECT_FALSE(list.RemoveSelected());
  EXPECT_TRUE(log.changes.empty());

  list.Select(0);
  ASSERT_TRUE(list.RemoveSelected());
  EXPECT_TRUE(list.Empty());
  EXPECT_FALSE(list.HasColumns());
  EXPECT_EQ(list.Selected(), -1);
  // Select reports first. Then come the removal, the selection reset to -1, and finally emptied.
  EXPECT_EQ(log.changes,
            (std::vector<std::string>{"selected 0", "removed 0", "selected -1", "emptied"}));
}

TEST(JobListTest, ClearingRemovesEveryRowOnceAndAnEmptyListStaysQuiet) {
  JobList list = ListOf(3);
  list.Select(1);
  ChangeLog log;
  list.SetObserver(&log);
  list.Clear();
  EXPECT_TRUE(list.Empty());
  // Clear removes from the last row to the first, so each reported index was still valid when it
  // was reported. The selection reset and emptied follow.
  EXPECT_EQ(log.changes, (std::vector<std::string>{"removed 2", "removed 1", "removed 0",
                                                   "selected -1", "emptied"}));
  log.changes.clear();
  // A second Clear on the empty list reports nothing at all.
  list.Clear();
  EXPECT_TRUE(log.changes.empty());
}

TEST(JobListTest, CheckedRowsInListOrder) {
  JobList list = ListOf(5);
  list.SetChecked(1, false);
  list.SetChecked(3, false);
  // Rows 1 and 3 are unchecked, so the rest come back as {0, 2, 4}, in row order.
  EXPECT_EQ(list.CheckedRows(), (std::vector<int>{0, 2, 4}));
}

}  // namespace
}  // namespace korvex::workflow
