// The job list as a model: one row per source file, with its caption (the source path), the
// four texts of its columns, its check box and the job record behind it. The list view of the
// main window only shows this model; the batch start and the editing dialogs work on it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workflow/job_record.h"

namespace korvex::workflow {

// The columns shown while the list has rows.
struct JobListColumn {
  const char* Caption;
  int Width;  // pixels
};
inline constexpr JobListColumn kJobListColumns[] = {
    {"Source", 140},           {"Length", 65},   {"Trimmed Length", 90},
    {"Destination File", 120}, {"Progress", 60},
};

// How a row fared in the batches it was part of.
enum class RowOutcome {
  kNone,      // not part of a batch yet, or the batch ended before its turn
  kQueued,    // part of a batch that has not converted it yet: a batch that was interrupted
              // (the program closed, killed, the power lost) leaves it so
  kFinished,  // converted
  kFailed,    // the conversion failed; the reason says why
  kStopped,   // the user stopped it while it converted
};

struct JobRow {
  std::string Caption;        // the source's full path
  std::string Length;         // the source's length in whole seconds
  std::string TrimmedLength;  // the kept length in whole seconds
  std::string Destination;    // the file name proposed for the output
  std::string Progress;       // empty until converted, then "n%"
  bool Checked = true;        // only checked rows are converted
  RowOutcome Outcome = RowOutcome::kNone;
  std::string OutcomeReason;  // why a failed row failed
  // Owned by the row; its address stays the same while the row lives, so that a dialog may
  // hold it.
  std::unique_ptr<TlvFilesRecord> Record;
};

// What changed, for the view to redraw. Main thread only, like the model itself.
class JobListObserver {
 public:
  virtual ~JobListObserver() = default;
  virtual void RowAdded(int /*row*/) {}
  virtual void RowRemoved(int /*row*/) {}
  virtual void RowChanged(int /*row*/) {}
  virtual void SelectionChanged(int /*row*/) {}
  // The last row is gone: the view drops its columns and the preview stops.
  virtual void Emptied() {}
};

class JobList {
 public:
  int Count() const { return static_cast<int>(rows_.size()); }
  bool Empty() const { return rows_.empty(); }
  const JobRow& Row(int row) const { return rows_.at(row); }
  TlvFilesRecord& Record(int row) { return *rows_.at(row).Record; }
  const TlvFilesRecord& Record(int row) const { return *rows_.at(row).Record; }

  // The five columns exist exactly while the list has rows.
  bool HasColumns() const { return !rows_.empty(); }

  // True when a row's caption is exactly `path` (letter case counts).
  bool Contains(const std::string& path) const;

  // Appends a checked row and returns its index.
  int Append(JobRow row);

  // -1 when no row is selected.
  int Selected() const { return selected_; }
  // Selects a row, or none with -1.
  void Select(int row);

  void SetChecked(int row, bool checked);
  void SetProgress(int row, std::string progress);
  void SetTrimmedLength(int row, std::string seconds);
  // The outcome with its reason; the Progress column shows a failure as "Failed", and is
  // emptied for a row a batch takes.
  void SetOutcome(int row, RowOutcome outcome, std::string reason = {});

  // The indexes of the checked rows in list order.
  std::vector<int> CheckedRows() const;

  // Removes the selected row; the row that moves into its place is selected, or the new last
  // row when the last one was removed. False when no row was selected.
  bool RemoveSelected();
  // Removes every row.
  void Clear();

  void SetObserver(JobListObserver* observer) { observer_ = observer; }
  // Called after every change of the rows (not of the selection), besides the observer: the
  // list's keeper writes it to disk then.
  void SetOnChanged(std::function<void()> handler) { on_changed_ = std::move(handler); }

 private:
  // The observer, or one that ignores every change.
  JobListObserver& Observer() const;
  void Changed() const;

  std::vector<JobRow> rows_;
  int selected_ = -1;
  JobListObserver* observer_ = nullptr;
  std::function<void()> on_changed_;
};

}  // namespace korvex::workflow
