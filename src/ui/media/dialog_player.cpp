/*
 * Sets up the player that an editing dialog owns: the media libraries are loaded at most once, and
 * a source is opened. LoadDialogPlayer and OpenDialogSource turn a false result into a warning box
 * under the dialog's caption that quotes the player's last error message.
 */
#include "ui/media/dialog_player.h"

#include "platform/app_paths.h"
#include "platform/dialogs.h"

namespace korvex::ui {

bool PreloadDialogPlayer(engine::TMediaPlayer& player) {
  // The || skips LoadAVLib when the libraries are already loaded, so a later call does not load
  // them again.
  return player.AVLibLoaded() || player.LoadAVLib(platform::ExecutableFolder() + "/LibAV");
}

bool LoadDialogPlayer(engine::TMediaPlayer& player, platform::Dialogs& dialogs,
                      const std::string& caption) {
  if (PreloadDialogPlayer(player)) return true;
  dialogs.MessageBox(caption, player.LastErrMsg(), platform::DialogIcon::Warning,
                     platform::DialogButtons::Ok);
  return false;
}

bool OpenDialogSource(engine::TMediaPlayer& player, const std::string& source,
                      engine::VideoSurface* surface, platform::Dialogs& dialogs,
                      const std::string& caption) {
  if (player.Open(source, surface, false)) return true;
  dialogs.MessageBox(caption, "Cannot play " + source + ": " + player.LastErrMsg(),
                     platform::DialogIcon::Warning, platform::DialogButtons::Ok);
  return false;
}

}  // namespace korvex::ui
