// Two private dbus-daemon instances for a test program: one standing in for the session bus,
// one for the system bus. Each listens on a socket in a temporary folder, with a
// configuration written here that lets every connection own any name and talk to any other;
// DBUS_SESSION_BUS_ADDRESS and DBUS_SYSTEM_BUS_ADDRESS point at them while they run. They are
// to be started before anything in the process connects to a bus.
#pragma once

#include <sys/types.h>

#include <string>

namespace korvex::testing {

class PrivateBus {
 public:
  // Starts a daemon of `type` ("session" or "system") in `folder`; Address() is empty when it
  // could not be started.
  PrivateBus(const std::string& folder, const std::string& type);
  // Ends the daemon.
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& Address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

class PrivateBuses {
 public:
  // Starts both and points the environment at them.
  PrivateBuses();
  ~PrivateBuses();
  PrivateBuses(const PrivateBuses&) = delete;
  PrivateBuses& operator=(const PrivateBuses&) = delete;

  // True when both daemons answer.
  bool Running() const { return !session_.Address().empty() && !system_.Address().empty(); }

 private:
  static std::string MakeFolder();
  std::string folder_;
  PrivateBus session_;
  PrivateBus system_;
};

}  // namespace korvex::testing
