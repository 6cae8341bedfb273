// The preferences the Preference dialog edits: the snapshot folder, sizes, formats and JPEG
// quality, the work priority of the conversion threads and how many files a batch converts at
// once, as one record read from and written to the "settings" section.
#pragma once

#include <string>

#include "workflow/app_settings.h"

namespace korvex::workflow {

inline constexpr int kLowestJpgQuality = 1;
inline constexpr int kHighestJpgQuality = 100;
// The quality the Default button proposes.
inline constexpr int kDefaultButtonJpgQuality = 20;
inline constexpr int kNormalPriority = 1;
inline constexpr int kLowestPriorityIndex = 3;  // 0 Idle, 1 Normal, 2 Lower, 3 Lowest

struct Preferences {
  std::string snapshot_folder;
  bool full_size = true;
  bool small_size = false;
  bool bmp = true;
  bool jpg = false;
  int jpg_quality = kDefaultButtonJpgQuality;
  int priority = kNormalPriority;
  int files_at_once = 1;
  bool keep_awake = true;        // no sleep while a batch converts
  bool notify_when_done = true;  // a desktop notification when a batch ends unseen
};

// The most files a batch may convert at once: one for each processor, at least one.
int MostFilesAtOnce();

// The preferences as the dialog shows them. An unwritable snapshot folder is replaced by the
// home-folder fallback, which is written back at once. Each box shows what snapshot saving
// will do; a pair stored with neither choice (a file edited by hand) shows its first one
// ticked, since at least one size and one format stay chosen. A quality outside 1..100 and a
// number of files outside 1..MostFilesAtOnce() are brought into range; an unknown priority
// shows as Normal, which is what the conversion threads then run at.
Preferences LoadPreferences(AppSettings& settings);

// What the Default button proposes: the default folder, full size, BMP, quality 20, Normal
// priority, one file at a time, kept awake and notified.
Preferences DefaultPreferences();

// Writes every key in this order: the snapshot folder (the default folder when empty), BMP,
// JPG, full size, small size, the quality when above 0, the priority, the two desktop choices,
// and last the number of files at once.
void SavePreferences(AppSettings& settings, const Preferences& preferences);

}  // namespace korvex::workflow
