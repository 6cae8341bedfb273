// Where the application keeps its files on this machine.
//
// - The application-data folder holds both INI files: $KORVEX_APPDATA when set, else the
//   machine-wide /var/lib/korvex-video-converter when it can be written, else the user's
//   $XDG_DATA_HOME/korvex-video-converter (~/.local/share/korvex-video-converter).
// - The delivered format INI is copied into that folder on first use when it is missing.
// - The default output and snapshot folder is ~/Videos/videoconverter; when a configured
//   folder cannot be written, the fallback is ~/videoconverter.
#pragma once

#include <string>

namespace korvex::platform {

inline constexpr const char* kAppIniName = "korvexavimovconverter.ini";
inline constexpr const char* kFormatIniName = "korvexavimovformat.ini";

// The application-data folder with a trailing "/", created when missing. Also copies the
// delivered format INI there when the folder holds none. A folder that cannot be made is
// named all the same (never a folder relative to wherever the program runs), so that what is
// read there is missing and writes fail with its name: AppDataFolderProblem says why.
std::string AppDataFolder();

// Why the settings folder `folder` holds no format INI that can be read: "" when it holds one
// (or the file is missing only because no delivered one was found); else, naming the folder,
// "the settings folder F cannot be made: REASON" or "the format profiles cannot be copied into
// the settings folder F: REASON" (a full disk, no permission). The copy is tried again.
std::string AppDataFolderProblem(const std::string& folder);

// A file of the data delivered with the program (the format INI, pictures), from the first
// of these folders that holds it: $KORVEX_DATA_DIR when set (then only that folder), else
// share/korvex-video-converter beside the executable's folder (as installed, and in the build
// tree), else the executable's own folder, else the source tree's data/ folder. Empty when
// none holds it.
std::string DataFilePath(const std::string& name);

// The delivered format INI: DataFilePath of its name.
std::string DeliveredFormatIniPath();

// The folder of the running executable, without a trailing "/".
std::string ExecutableFolder();

// $HOME, or the home folder of the effective user's passwd entry.
std::string HomeFolder();

// The output and snapshot folder used when none is configured.
std::string DefaultOutputFolder();

// The folder used when a configured folder cannot be written: ~/videoconverter.
std::string FallbackOutputFolder();

// True when the path names an existing folder.
bool FolderExists(const std::string& path);

// Creates the folder with every missing level. True when it exists afterwards.
bool CreateFolderTree(const std::string& path);

}  // namespace korvex::platform
