// Output file names: the source's base name in the output folder, marked "_(new)", or
// "_(new_n)" with the first free n when that name is taken, followed by a suffix (the text
// after the base name, extension included, as in ".mp4").
#pragma once

#include <string>

#include "platform/dialogs.h"
#include "workflow/app_settings.h"

namespace korvex::workflow {

// The output path for a source: the first of base + "_(new)" + suffix, base + "_(new_1)" +
// suffix, base + "_(new_2)" + suffix, ... that names no existing file. The output folder
// ("OutPutDir") is created when missing, with the default folder as fallback (after a warning).
std::string DestinationName(const std::string& source_path, const std::string& suffix,
                            AppSettings& settings, platform::Dialogs& dialogs);

// The same name, taken for a conversion: it is created as an empty file, atomically, so that
// no other job and no other run (in this or another process) is given it; when another one
// takes a name first, the next free one is used. Before the names are looked at, conversions
// in the folder whose process was killed leave their temporary files and names free again.
// When the file cannot be created for another reason, the name is returned untaken: the
// conversion then reports why it cannot write there. Release a name that is not used.
std::string ReserveDestinationName(const std::string& source_path, const std::string& suffix,
                                   AppSettings& settings, platform::Dialogs& dialogs);
void ReleaseDestinationName(const std::string& path);

// What has the name of an output whose name is given rather than chosen (an output name
// template). A finished output is never empty and appears under its name only when complete,
// so a file with bytes is finished and an empty one holds the name for a conversion under way.
enum class GivenNameState { kFree, kFinished, kHeld, kOther };
GivenNameState StateOfGivenName(const std::string& path);
// Why a given name that is not free cannot be written.
std::string GivenNameTakenReason(const std::string& path, GivenNameState state);

// Takes exactly `path` for a conversion: its folders are created, what killed conversions left
// in its folder is removed, and the name is held by an empty file. Returns "" when the name is
// taken (or cannot be created for another reason, which the conversion then reports), else why
// it cannot be used because something already has it; nothing is taken then.
std::string ReserveGivenName(const std::string& path);

}  // namespace korvex::workflow
