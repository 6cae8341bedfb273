/*
 * Keeps the job rows and the selected index, and reports each change to two listeners: the
 * observer learns which row was added, removed or changed and which is selected, while the
 * on-changed handler hears of every change to the rows but not of selection moves. Each mutator
 * updates rows_ first, then notifies the observer, then calls Changed(), so both listeners already
 * see the new state.
 */
#include "workflow/job_list.h"

#include <algorithm>

namespace korvex::workflow {

JobListObserver& JobList::Observer() const {
  // A function-local static whose methods all do nothing, so callers never have to test for a
  // missing observer.
  static JobListObserver none;
  return observer_ ? *observer_ : none;
}

void JobList::Changed() const {
  if (on_changed_) on_changed_();
}

bool JobList::Contains(const std::string& path) const {
  return std::any_of(rows_.begin(), rows_.end(),
                     [&](const JobRow& row) { return row.Caption == path; });
}

int JobList::Append(JobRow row) {
  if (!row.Record) row.Record = std::make_unique<TlvFilesRecord>();
  rows_.push_back(std::move(row));
  // Count() already includes the pushed row, so the new row's index is Count() - 1.
  const int index = Count() - 1;
  Observer().RowAdded(index);
  Changed();
  return index;
}

void JobList::Select(int row) {
  // Any index outside the rows, whether negative or past the end, means no selection; selecting
  // what is already selected sends no notice.
  const int selected = row >= 0 && row < Count() ? row : -1;
  if (selected == selected_) return;
  selected_ = selected;
  Observer().SelectionChanged(selected_);
}

void JobList::SetChecked(int row, bool checked) {
  rows_.at(row).Checked = checked;
  Observer().RowChanged(row);
  Changed();
}

void JobList::SetProgress(int row, std::string progress) {
  rows_.at(row).Progress = std::move(progress);
  Observer().RowChanged(row);
  Changed();
}

void JobList::SetTrimmedLength(int row, std::string seconds) {
  rows_.at(row).TrimmedLength = std::move(seconds);
  Observer().RowChanged(row);
  Changed();
}

void JobList::SetOutcome(int row, RowOutcome outcome, std::string reason) {
  JobRow& changed = rows_.at(row);
  changed.Outcome = outcome;
  changed.OutcomeReason = std::move(reason);
  // A row a new batch takes shows no progress of an earlier one.
  if (outcome == RowOutcome::kQueued) changed.Progress.clear();
  if (outcome == RowOutcome::kFinished) changed.Progress = "100%";
  if (outcome == RowOutcome::kFailed) changed.Progress = "Failed";
  Observer().RowChanged(row);
  Changed();
}

std::vector<int> JobList::CheckedRows() const {
  std::vector<int> checked;
  for (int row = 0; row < Count(); ++row) {
    if (rows_[row].Checked) checked.push_back(row);
  }
  return checked;
}

bool JobList::RemoveSelected() {
  if (selected_ < 0) return false;
  JobListObserver& observer = Observer();
  // Example: with three rows and row 2 selected, the erase leaves Count() at 2, so min(2, 1)
  // selects row 1. Removing the only row gives min(0, -1), which is -1, so nothing is selected.
  const int removed = selected_;
  rows_.erase(rows_.begin() + removed);
  observer.RowRemoved(removed);
  // The row that moved into the removed one's place, else the new last row.
  selected_ = std::min(removed, Count() - 1);
  observer.SelectionChanged(selected_);
  if (rows_.empty()) observer.Emptied();
  Changed();
  return true;
}

void JobList::Clear() {
  if (rows_.empty()) return;
  JobListObserver& observer = Observer();
  while (!rows_.empty()) {
    // Rows go from the back, so Count() after each pop is the index the removed row had, and no
    // remaining index shifts; three rows report 2, 1, 0.
    rows_.pop_back();
    observer.RowRemoved(Count());
  }
  if (selected_ != -1) {
    selected_ = -1;
    observer.SelectionChanged(-1);
  }
  observer.Emptied();
  Changed();
}

}  // namespace korvex::workflow
