// The steps every editing dialog takes with its own player: loading the media libraries and
// opening the job's source, each failure told to the user under the dialog's caption.
#pragma once

#include <string>

#include "engine/player/media_player.h"

namespace korvex::platform {
class Dialogs;
}

namespace korvex::ui {

// Loads the libraries from the program's LibAV folder unless they are loaded already; true when
// they are. A dialog calls it when it is made, and a failure is told when it plays.
bool PreloadDialogPlayer(engine::TMediaPlayer& player);

// The same when the dialog plays: false after telling why.
bool LoadDialogPlayer(engine::TMediaPlayer& player, platform::Dialogs& dialogs,
                      const std::string& caption);

// Opens `source` into `surface`, playing. False after the message "Cannot play SOURCE: reason".
bool OpenDialogSource(engine::TMediaPlayer& player, const std::string& source,
                      engine::VideoSurface* surface, platform::Dialogs& dialogs,
                      const std::string& caption);

}  // namespace korvex::ui
