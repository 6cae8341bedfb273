/*
 * Saves the snapshot pictures. The folder is ensured first, then up to four files are written. A
 * file is written only when its picture is present and both its size setting and its format
 * setting are on. All settings are read before the first write.
 */
#include "workflow/snapshot_pair.h"

#include <filesystem>
#include <string>

#include "engine/bitmap/bmp_file.h"
#include "engine/bitmap/jpeg_file.h"
#include "workflow/output_folders.h"

namespace korvex::workflow {

namespace {

// A null pointer and an empty picture both count as absent.
bool Present(const engine::Bitmap24* picture) { return picture && !picture->Empty(); }

}  // namespace

void SaveSnapshotPair(const engine::Bitmap24* full, const engine::Bitmap24* small,
                      AppSettings& settings, platform::Dialogs& dialogs) {
  // The folder in effect once it exists: the default one when the stored one cannot be made.
  const std::filesystem::path folder =
      EnsureFolderExists(settings, dialogs, FolderSetting::kSnapshot);
  // Size and format choices combine independently: both sizes with BMP and JPEG on give four
  // files.
  const bool full_wanted = Present(full) && settings.SnapFullSize();
  const bool small_wanted = Present(small) && settings.SnapSmallSize();
  const bool bmp = settings.SnapBmp();
  const bool jpg = settings.SnapJpg();
  const int quality = settings.JpgQuality();
  // The order is full BMP, small BMP, full JPEG, small JPEG. A write that throws leaves the later
  // files unwritten.
  if (full_wanted && bmp) engine::WriteBmpFile(*full, (folder / kSnapshotFullBmp).string());
  if (small_wanted && bmp) engine::WriteBmpFile(*small, (folder / kSnapshotSmallBmp).string());
  if (full_wanted && jpg)
    engine::WriteJpegFile(*full, (folder / kSnapshotFullJpg).string(), quality);
  if (small_wanted && jpg)
    engine::WriteJpegFile(*small, (folder / kSnapshotSmallJpg).string(), quality);
}

}  // namespace korvex::workflow
