// The batch's progress for docks and task managers: the launcher-entry signal
// (com.canonical.Unity.LauncherEntry.Update) that Plasma's task manager and the common docks
// read, naming the application by its desktop entry.
#pragma once

#include <string>

namespace korvex::desktop {

inline constexpr const char* kLauncherEntryPath = "/com/korvexsoft/VideoConverter/LauncherEntry";
inline constexpr const char* kLauncherEntryInterface = "com.canonical.Unity.LauncherEntry";

class LauncherEntry {
 public:
  explicit LauncherEntry(std::string desktop_file = "com.korvexsoft.VideoConverter.desktop");

  // Shows `share` (0..1) as the progress and `count` as the number on the icon. A call that
  // would show what is shown already sends nothing.
  void Show(double share, int count);
  // Takes progress and number off the icon.
  void Clear();

 private:
  void Send(double share, bool progress_visible, int count, bool count_visible);

  std::string app_uri_;
  // What was sent last, in whole thousandths of the batch, and the number.
  int sent_share_ = -1;
  int sent_count_ = -1;
};

}  // namespace korvex::desktop
