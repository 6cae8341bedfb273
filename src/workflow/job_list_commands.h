// The commands of the job list that involve the converter. Adding: each new file is opened and
// probed by a converter task made for that purpose only, and listed with its length and a
// proposed output name. Clearing: the converter's tasks go with the rows.
#pragma once

#include <string>
#include <vector>

#include "engine/converter/media_converter.h"
#include "platform/dialogs.h"
#include "platform/ini_file.h"
#include "workflow/app_settings.h"
#include "workflow/job_list.h"

namespace korvex::workflow {

// Everything adding needs besides the list.
struct JobListAddContext {
  engine::TCustomMediaConverter& converter;
  AppSettings& settings;
  const platform::IniFile& format_ini;
  platform::Dialogs& dialogs;
};

// A path that adding passed over, and why ("is a folder", or the converter's reason without
// the path in front, such as "No such file or directory").
struct PassedOverFile {
  std::string path;
  std::string reason;
};

// Adds the paths in order. Folders, paths already listed (exact text) and files that cannot
// be opened as media are passed over without a message; when `passed_over` is given, the
// folders and files that cannot be opened are appended to it in order. Each new row is
// checked, holds a new job record, its length in whole seconds twice and the proposed output
// file name; row 0 is selected afterwards when anything was added. The converter's task list
// is empty afterwards. Returns the number of rows added.
int AddFilesToJobList(JobList& list, const std::vector<std::string>& paths,
                      const JobListAddContext& context,
                      std::vector<PassedOverFile>* passed_over = nullptr);

// The Add command: loads the engine's libraries from `library_folder` (nothing happens when
// they cannot be loaded), asks for files and adds them. Returns the number of rows added.
int RunAddCommand(JobList& list, const JobListAddContext& context,
                  const std::string& library_folder);

// Adds dropped files and folders: loads the engine's libraries from `library_folder` (nothing
// happens when they cannot be loaded), puts the media files inside each folder in its place
// (ExpandDroppedPaths) and adds the paths as the Add command does. Returns the number of rows
// added.
int AddDroppedPaths(JobList& list, const std::vector<std::string>& paths,
                    const JobListAddContext& context, const std::string& library_folder);

// The Clear command: nothing happens to an empty list; otherwise the converter's task list is
// cleared and every row removed.
void RunClearCommand(JobList& list, engine::TCustomMediaConverter& converter);

}  // namespace korvex::workflow
