/*
 * Adds source files to the job list and clears the list together with the converter. The Add and
 * drop commands first load the engine's libraries and then pass their paths to AddFilesToJobList.
 * That function opens each new file with a converter task only to read its length, then removes
 * the task, so the converter holds no tasks between calls.
 */
#include "workflow/job_list_commands.h"

#include <filesystem>
#include <system_error>

#include "workflow/destination_name.h"
#include "workflow/format_profile.h"
#include "workflow/media_files.h"
#include "workflow/message_reason.h"

namespace korvex::workflow {

namespace {

bool IsFolder(const std::string& path) {
  std::error_code error;
  // The error_code overload returns false instead of throwing when the path cannot be examined, so
  // such a path goes on to be tried as a file.
  return std::filesystem::is_directory(path, error);
}

// The probe's duration in whole seconds, the fraction dropped; an unknown one shows as 0.
std::string LengthText(engine::TMediaProbe& probe) {
  engine::TFileStreamInfo info;
  probe.GetFileStreamInfo(info);
  // The duration is divided by 1,000,000, so 93,500,000 shows as "93"; zero or a negative value
  // shows as "0".
  return std::to_string(info.Duration > 0 ? info.Duration / 1000000 : 0);
}

}  // namespace

int AddFilesToJobList(JobList& list, const std::vector<std::string>& paths,
                      const JobListAddContext& context, std::vector<PassedOverFile>* passed_over) {
  // Reasons are only collected when the caller passed a vector; paths that are already listed are
  // skipped without a reason.
  const auto pass_over = [passed_over](const std::string& path, std::string reason) {
    if (passed_over) passed_over->push_back({path, std::move(reason)});
  };
  engine::TCustomMediaConverter& converter = context.converter;
  // Leftover tasks are dropped before probing starts.
  converter.ClearTasks();
  // The extension is read once for the whole call from the format currently chosen in the
  // settings; with "mp4", a source clip.avi is proposed as a name ending in "_ipod.mp4".
  const std::string extension =
      FormatProfile(context.format_ini, context.settings.FormatCode()).FileExt();

  int added = 0;
  for (const std::string& path : paths) {
    // Each added row is in the list right away, so a path given twice in `paths` is added only
    // once.
    if (list.Contains(path)) continue;
    if (IsFolder(path)) {
      pass_over(path, "is a folder");
      continue;
    }
    const std::string destination =
        DestinationName(path, "_ipod." + extension, context.settings, context.dialogs);
    const int task = converter.AddTask(path);
    if (task < 0) {
      pass_over(path, ReasonAbout(path, converter.LastErrMsg()));
      continue;
    }

    JobRow row;
    row.Caption = path;
    row.Length = LengthText(converter.AVProbes(task, 0));
    row.TrimmedLength = row.Length;
    // Only the file name is kept in the row; the folder part of the proposed destination is
    // dropped.
    row.Destination = std::filesystem::path(destination).filename().string();
    row.Record = std::make_unique<TlvFilesRecord>(NewJobRecord(path, context.settings));
    list.Append(std::move(row));
    ++added;

    // Tasks made for probing are not kept.
    converter.RemoveTask(task);
    converter.ClearTasks();
  }
  // Selects the list's first row, which is not necessarily a row added by this call.
  if (added > 0) list.Select(0);
  return added;
}

int RunAddCommand(JobList& list, const JobListAddContext& context,
                  const std::string& library_folder) {
  if (!context.converter.LoadAVLib(library_folder)) return 0;
  // The dialog opens on the filter used last, on every media file the first time.
  std::string filter = context.settings.AddFilter();
  if (filter.empty()) filter = MediaFilesFilter().name;
  const std::vector<std::string> paths =
      context.dialogs.OpenFiles("Open", AddCommandFilters(), "", true, filter);
  if (paths.empty()) return 0;
  // The filter is remembered only when at least one file was picked.
  context.settings.SetAddFilter(filter);
  return AddFilesToJobList(list, paths, context);
}

int AddDroppedPaths(JobList& list, const std::vector<std::string>& paths,
                    const JobListAddContext& context, const std::string& library_folder) {
  if (!context.converter.LoadAVLib(library_folder)) return 0;
  // Dropped folders are replaced by the media files inside them before adding, so a folder in
  // `paths` is never passed over as "is a folder" here.
  return AddFilesToJobList(list, ExpandDroppedPaths(paths), context);
}

void RunClearCommand(JobList& list, engine::TCustomMediaConverter& converter) {
  if (list.Empty()) return;
  converter.ClearTasks();
  list.Clear();
}

}  // namespace korvex::workflow
