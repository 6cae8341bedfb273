// Saving a snapshot: the picture at its own size and the picture as the preview showed it, each
// as BMP and JPEG, in the snapshot folder, as the settings ask.
#pragma once

#include "engine/bitmap/bitmap24.h"
#include "platform/dialogs.h"
#include "workflow/app_settings.h"

namespace korvex::workflow {

inline constexpr const char* kSnapshotFullBmp = "Snapshot_full.bmp";
inline constexpr const char* kSnapshotSmallBmp = "Snapshot_small.bmp";
inline constexpr const char* kSnapshotFullJpg = "Snapshot_full.jpg";
inline constexpr const char* kSnapshotSmallJpg = "Snapshot_small.jpg";

// Writes the files that "snapFullSize", "snapSmallSize", "snapBmp" and "snapJpg" ask for,
// replacing files of the same names; JPEGs take the quality of "jpgCmp". A picture that is null
// or empty is not saved. The folder is made when missing; when it cannot be made, the user is
// warned and the files go to the default folder, which the setting names from then on. A file
// that cannot be written raises EngineException "Cannot write the picture <path>: <reason>".
void SaveSnapshotPair(const engine::Bitmap24* full, const engine::Bitmap24* small,
                      AppSettings& settings, platform::Dialogs& dialogs);

}  // namespace korvex::workflow
