/*
 * Reads the preference record from AppSettings, bringing out-of-range or contradictory stored
 * values back into line, and writes it back key by key. The start-up folder check in
 * LoadPreferences may write the snapshot folder before anything is saved.
 */
#include "workflow/preferences.h"

#include <algorithm>
#include <thread>

#include "platform/app_paths.h"
#include "workflow/output_folders.h"

namespace korvex::workflow {

// hardware_concurrency may report 0 when the count is unknown; the max keeps the limit at one.
int MostFilesAtOnce() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

Preferences LoadPreferences(AppSettings& settings) {
  Preferences shown;
  shown.snapshot_folder = CheckFolderAtStartUp(settings, FolderSetting::kSnapshot);
  shown.full_size = settings.SnapFullSize();
  shown.small_size = settings.SnapSmallSize();
  // For example, both sizes unticked shows full size ticked; the formats below follow the same
  // rule.
  if (!shown.full_size && !shown.small_size) shown.full_size = true;
  shown.bmp = settings.SnapBmp();
  shown.jpg = settings.SnapJpg();
  if (!shown.bmp && !shown.jpg) shown.bmp = true;
  shown.jpg_quality = std::clamp(settings.JpgQuality(), kLowestJpgQuality, kHighestJpgQuality);
  const int priority = settings.Priority();
  // A stored priority of 5 or -1 shows as Normal (1).
  shown.priority = priority >= 0 && priority <= kLowestPriorityIndex ? priority : kNormalPriority;
  // With 8 processors, a stored 12 shows as 8 and a stored 0 shows as 1.
  shown.files_at_once = std::clamp(settings.Simultaneous(), 1, MostFilesAtOnce());
  shown.keep_awake = settings.KeepAwake();
  shown.notify_when_done = settings.NotifyWhenDone();
  return shown;
}

Preferences DefaultPreferences() {
  Preferences defaults;
  defaults.snapshot_folder = platform::DefaultOutputFolder();
  return defaults;
}

void SavePreferences(AppSettings& settings, const Preferences& preferences) {
  settings.SetFolder(FolderSetting::kSnapshot, preferences.snapshot_folder.empty()
                                                   ? platform::DefaultOutputFolder()
                                                   : preferences.snapshot_folder);
  platform::IniFile& ini = settings.Ini();
  ini.WriteBool(kSettingsSection, "snapBmp", preferences.bmp);
  ini.WriteBool(kSettingsSection, "snapJpg", preferences.jpg);
  ini.WriteBool(kSettingsSection, "snapFullSize", preferences.full_size);
  ini.WriteBool(kSettingsSection, "snapSmallSize", preferences.small_size);
  // A quality of 0 or less leaves the stored jpgCmp as it was.
  if (preferences.jpg_quality > 0)
    ini.WriteInteger(kSettingsSection, "jpgCmp", preferences.jpg_quality);
  settings.SetPriority(preferences.priority);
  ini.WriteBool(kSettingsSection, "keepAwake", preferences.keep_awake);
  ini.WriteBool(kSettingsSection, "notifyDone", preferences.notify_when_done);
  settings.SetSimultaneous(preferences.files_at_once);
}

}  // namespace korvex::workflow
