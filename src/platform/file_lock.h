// Locks that tell whether a file is still in use by a running program, wherever that program
// runs: in this process, in another container that shares the folder, or on another machine
// that mounts it over NFS.
//
// The locks are open file description locks (fcntl F_OFD_SETLK) over the whole file:
// - the kernel lets go of them when the holder ends, however it ends (killed too), so a file
//   that can be locked is one nobody works on any more;
// - they belong to the open file, not to the process, so two files of one process (two jobs of
//   a batch) exclude each other, and a look that opens and closes the file never drops the
//   lock another descriptor holds (classic POSIX record locks would do both);
// - NFS passes them to the server as byte-range locks, so other clients see them (flock
//   stays local to a client where the mount emulates it locally).
// A process id in a file name cannot stand in for them: in another PID namespace or on another
// machine the same number means another process, or none.
#pragma once

#include <functional>
#include <string>

namespace korvex::platform {

// An open file together with the exclusive lock on it; closing it lets the lock go.
class LockedFile {
 public:
  enum class Result { kLocked, kInUse, kNoLocks, kFailed };

  LockedFile() = default;
  ~LockedFile();
  LockedFile(LockedFile&& other) noexcept;
  LockedFile& operator=(LockedFile&& other) noexcept;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Takes over `fd` (opened for writing) and locks it without waiting: kLocked, kInUse when
  // another open file holds a lock on it, kNoLocks when its file system offers no locks
  // (the descriptor is kept, unlocked), kFailed with errno set otherwise.
  Result Adopt(int fd);
  // Opens the regular file `path` for writing (never creating it, never through a link, never
  // waiting on a device) and locks it as Adopt does; the file is not kept unless locked.
  Result Open(const std::string& path);

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // True while `path` still names this very file: it was not removed, renamed away or replaced.
  bool IsNamed(const std::string& path) const;
  // The size of the open file; -1 when it cannot be known.
  long long Size() const;
  void Close();

 private:
  int fd_ = -1;
};

// Creates a new file, locked, under the first free path that `next_path` gives, for files a
// cleaner removes when it can lock them. Where the file system allows, the file is made
// unnamed and locked first and only then given its name, so no cleaner can ever find it
// unlocked and remove it (with the name it leads to) under its creator; elsewhere a file a
// cleaner took between its creation and the lock is given up for the next path. Returns 0
// with the file and its path, or the errno.
int CreateLockedFile(const std::string& folder, const std::function<std::string()>& next_path,
                     LockedFile& file, std::string& path);

}  // namespace korvex::platform
