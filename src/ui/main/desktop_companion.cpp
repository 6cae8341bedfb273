/*
 * Ties the job list to its file on disk and the batch to desktop services. The constructor loads
 * the file and takes the loaded list's text as already written. After that, each list change
 * schedules a deferred save, and window activations and batch ends save directly. As a
 * BatchObserver it holds the sleep inhibitor while a batch runs if the setting asks for it, shows
 * progress on the launcher entry, and after an uninterrupted batch notifies the desktop when no
 * application window is active. The destructor unhooks everything before a last save.
 */
#include "ui/main/desktop_companion.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "workflow/job_list_file.h"

namespace korvex::ui {

DesktopCompanion::DesktopCompanion(DesktopCompanionContext context)
    : context_(std::move(context)),
      notifier_(context_.open_folder),
      looked_at_([] { return QApplication::activeWindow() != nullptr; }) {
  const workflow::JobListLoad load = workflow::ReadJobListFile(context_.list_path, context_.list);
  for (const std::string& note : load.notes) context_.log(note);
  // SaveList compares against this text, so nothing is written until the list's text differs from
  // what it was right after loading.
  written_ = workflow::JobListText(context_.list);
  context_.list.SetOnChanged([this] { ScheduleSave(); });
  context_.batch.AddObserver(this);
  context_.window.installEventFilter(this);
}

DesktopCompanion::~DesktopCompanion() {
  // Unhooking comes before the last save, so no change callback, batch notice or event can reach
  // the object while it is being destroyed.
  context_.window.removeEventFilter(this);
  context_.batch.RemoveObserver(this);
  context_.list.SetOnChanged(nullptr);
  SaveList();
}

void DesktopCompanion::OfferToContinue(const std::function<void()>& start) {
  const std::vector<int> unfinished = workflow::UnfinishedRows(context_.list);
  if (unfinished.empty()) return;
  // With three unfinished rows this reads "...before it finished 3 files. Continue converting them
  // now?"; with one, "1 file" and "it".
  const std::string text =
      "The last conversion was interrupted before it finished " +
      std::to_string(unfinished.size()) + (unfinished.size() == 1 ? " file" : " files") +
      ". Continue converting " + (unfinished.size() == 1 ? "it" : "them") + " now?";
  const platform::DialogResult answer = context_.dialogs.MessageBox(
      "Continue", text, platform::DialogIcon::Question, platform::DialogButtons::YesNo);
  // Any answer but Yes, including closing the box, calls ForgetUnfinishedRows and starts nothing.
  if (answer != platform::DialogResult::Yes) {
    workflow::ForgetUnfinishedRows(context_.list);
    return;
  }
  workflow::CheckUnfinishedRows(context_.list);
  start();
}

void DesktopCompanion::ScheduleSave() {
  // The flag merges a burst of changes into one queued write; SaveList clears it when it runs.
  if (save_scheduled_) return;
  save_scheduled_ = true;
  // Changes come in bursts (a folder of files added, a batch's outcomes): one write for each.
  QTimer::singleShot(0, this, [this] { SaveList(); });
}

void DesktopCompanion::SaveList() {
  save_scheduled_ = false;
  const std::string text = workflow::JobListText(context_.list);
  // The comparison is against the last successful write, so after a failed write the next call
  // tries again.
  if (text == written_) return;
  const std::string problem = workflow::WriteJobListFile(context_.list_path, context_.list);
  if (problem.empty()) {
    written_ = text;
    last_write_problem_.clear();
    return;
  }
  // A full disk fails every write alike: said once until a write succeeds again.
  if (problem != last_write_problem_) context_.log(problem);
  // The problem is stored whether or not it was logged, so only a different problem reaches the
  // log.
  last_write_problem_ = problem;
}

bool DesktopCompanion::eventFilter(QObject* watched, QEvent* event) {
  // The editing dialogs change a row's record directly; the window is active again when they
  // close.
  if (event->type() == QEvent::WindowActivate) SaveList();
  // The filter only observes the event; it never consumes it.
  return QObject::eventFilter(watched, event);
}

void DesktopCompanion::BatchStarted(int files) {
  // The inhibitor is held only when the setting asks for it, but BatchEnded releases it in every
  // case.
  if (context_.settings.KeepAwake()) {
    if (const std::string problem = awake_.Hold(); !problem.empty()) context_.log(problem);
  }
  launcher_.Show(0.0, files);
}

void DesktopCompanion::BatchProgress(double share, int files_left) {
  launcher_.Show(share, files_left);
}

void DesktopCompanion::BatchEnded(const workflow::BatchSummary& summary) {
  // Release, clearing the launcher entry and saving all happen on every batch end, interrupted or
  // not, before the notification conditions are checked.
  awake_.Release();
  launcher_.Clear();
  SaveList();
  // The notification needs all three: the batch was not interrupted, the setting is on, and no
  // application window is active.
  if (summary.interrupted || !context_.settings.NotifyWhenDone() || looked_at_()) return;
  const std::string problem = notifier_.Show(
      workflow::kBatchEndSummary, workflow::BatchEndBody(summary), summary.output_folder);
  if (!problem.empty())
    context_.log("The desktop could not be told that the batch ended: " + problem);
}

}  // namespace korvex::ui
