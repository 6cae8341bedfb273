// The media files the application opens: the extensions of the video and audio files the
// engine reads, the open-file dialog's filter entries, and the paths that a drop onto the job
// list yields.
#pragma once

#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace korvex::workflow {

// Lower-case extensions without the dot.
const std::vector<std::string>& MediaFileExtensions();

// True when the name ends in a dot and a media extension, in any letter case.
bool IsMediaFileName(const std::string& name);

// "Media files" with a lower-case and an upper-case pattern for each extension ("*.avi",
// "*.AVI"): a dialog may match patterns with letter case.
platform::FileFilter MediaFilesFilter();

// The filter of the Add command: "AVI files" first, then "Media files", then "All files".
std::vector<platform::FileFilter> AddCommandFilters();

// The paths to add for dropped paths, in order: a folder stands for the media files directly
// inside it (hidden ones left out, sorted by name); every other path stays as it is.
std::vector<std::string> ExpandDroppedPaths(const std::vector<std::string>& paths);

}  // namespace korvex::workflow
