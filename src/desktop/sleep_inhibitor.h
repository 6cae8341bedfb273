// Keeps the computer from sleeping or going idle while a batch converts, through the first of
// the desktop's ways that answers: logind's inhibitor lock on the system bus ("sleep:idle" in
// "block" mode, held as long as its file descriptor is open), else the desktop portal's
// inhibit request, else the session's screensaver inhibit.
//
// No Qt header is included here, so that korvex-convert's own names stay free of Qt's macros.
#pragma once

#include <cstdint>
#include <string>

#include "platform/unique_fd.h"

namespace korvex::desktop {

enum class AwakePath { kNone, kLogind, kPortal, kScreenSaver };

class SleepInhibitor {
 public:
  explicit SleepInhibitor(std::string reason = "Converting video files");
  // Releases what is held.
  ~SleepInhibitor();
  SleepInhibitor(const SleepInhibitor&) = delete;
  SleepInhibitor& operator=(const SleepInhibitor&) = delete;

  // Takes the first way that works, unless one is held already. Returns "" when the computer is
  // kept awake; else, the first time only, the line that says so and names what was tried
  // (later failures return "" too, so that it is said once).
  std::string Hold();
  // Gives up what is held at once: the logind descriptor is closed, the portal request closed,
  // the screensaver cookie given back.
  void Release();

  AwakePath Path() const { return path_; }

 private:
  // Each returns "" when it took its way, else why not.
  std::string HoldLogind();
  std::string HoldPortal();
  std::string HoldScreenSaver();

  std::string reason_;
  AwakePath path_ = AwakePath::kNone;
  platform::UniqueFd logind_lock_;
  std::string portal_request_;  // the object path of the portal's request
  uint32_t screensaver_cookie_ = 0;
  bool failure_told_ = false;
};

}  // namespace korvex::desktop
