/*
 * Starts a dbus-daemon for each kind of bus, on a socket in a new temporary folder, and points the
 * environment at it. PrivateBus writes an open configuration, forks and execs the daemon, and
 * waits until its socket exists. Only then does it set the address. An empty address means the
 * daemon did not start in time, and PrivateBuses::Running reports it. Each daemon is ended with
 * SIGTERM, and the folder is removed when PrivateBuses goes.
 */
#include "support/private_buses.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace korvex::testing {

namespace {

void WriteConfig(const std::string& path, const std::string& type, const std::string& socket) {
  std::ofstream(path)
      << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>)"
      << type << R"(</type>
  <listen>unix:path=)"
      << socket << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
)";
}

}  // namespace

PrivateBus::PrivateBus(const std::string& folder, const std::string& type) {
  const std::string config = folder + "/" + type + ".conf";
  const std::string socket = folder + "/" + type + "_bus";
  WriteConfig(config, type, socket);
  const std::string config_argument = "--config-file=" + config;
  const std::string log = folder + "/" + type + ".log";
  pid_ = ::fork();
  // The child sends its output to the log, then becomes the daemon. If execlp fails, it exits with
  // 127.
  if (pid_ == 0) {
    // The daemon's notes (an fd limit it may not raise) would only clutter the test's output.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
      ::dup2(out, STDOUT_FILENO);
      ::dup2(out, STDERR_FILENO);
    }
    ::execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile", config_argument.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // When fork fails, address_ stays empty.
  if (pid_ < 0) return;
  // The daemon is ready once its socket is there.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  struct stat info {};
  while (::stat(socket.c_str(), &info) != 0) {
    int status = 0;
    // The wait stops early when the daemon has exited or 10 seconds have passed. In both cases
    // address_ stays empty.
    if (::waitpid(pid_, &status, WNOHANG) == pid_ || std::chrono::steady_clock::now() > deadline) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The address is set only once the socket exists.
  address_ = "unix:path=" + socket;
}

PrivateBus::~PrivateBus() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

// mkdtemp fills in the XXXXXX in place, so the pattern is copied into a writable, NUL-terminated
// buffer. An empty string is returned when it fails.
std::string PrivateBuses::MakeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvex-buses-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  return ::mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

// Members start in declaration order, so folder_ is ready before either bus uses it. The
// environment is set even when an address is empty.
PrivateBuses::PrivateBuses()
    : folder_(MakeFolder()), session_(folder_, "session"), system_(folder_, "system") {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", session_.Address().c_str(), 1);
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", system_.Address().c_str(), 1);
}

PrivateBuses::~PrivateBuses() {
  // remove_all is given an error_code, so a failure to remove the folder does not throw from the
  // destructor.
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

}  // namespace korvex::testing
