// Files that appear under their names only when they are complete.
//
// A staged file is written under a hidden temporary name beside its final name
// (".<name>.<pid>.<n>.part") and renamed onto the final name when it is done, so a run that
// fails, is killed or fills the disk never leaves a broken file that looks like a result.
// While it is written, the final name is held by an empty placeholder, created exclusively,
// so that no other run (of this or another process) picks the same name; the rename replaces
// the placeholder. Discarding removes the temporary file and the placeholder this process made.
//
// The temporary file stays open and locked (see file_lock.h) while it is written: a file of
// that shape that can be locked was left by a run that ended without publishing or
// discarding it, and is removed, with its placeholder, by the next run that writes into the
// folder. Only the holder of that lock removes or renames the temporary file. When the final
// name already belonged to something else (a file being replaced), the temporary name leaves
// the name out (".<pid>.<n>.part" after the dot), so that no cleaner ever goes to it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/file_lock.h"
#include "platform/unique_fd.h"

namespace korvex::platform {

// Creates `path` as a new empty file, atomically: 0, or EEXIST when anything already has that
// name (a file, a folder, a dangling link), or the errno of the failure. The process keeps the
// name reserved until it is released or a staged file is published onto it, and lists it in
// the folder's list of its reserved names (reserved_name_list.h), so that the placeholder of a
// killed run is removed by the next run, also before any temporary file named it.
int ReserveNewFile(const std::string& path);

// Gives up a name this process reserved with ReserveNewFile and did not publish: removes the
// placeholder while it is still the empty file that was made. Any other file of that name
// (one this process did not make, or a published result) is left alone.
void ReleaseReservedFile(const std::string& path);

// A file as the file system knows it, to tell it from another file given the same name later.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

class StagedFile {
 public:
  StagedFile() = default;
  // A file neither published nor discarded is discarded.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Holds `final_path` with an empty placeholder when nothing has that name yet (a name this
  // process reserved keeps its placeholder; any other existing file is left as it is until
  // Publish replaces it) and creates the empty temporary file, locked, which takes over the
  // permissions of an existing file. Returns 0 or the errno of the failure; nothing is left
  // behind then.
  int Begin(const std::string& final_path);

  // The file to write; empty before Begin.
  const std::string& WritePath() const { return temp_path_; }
  const std::string& FinalPath() const { return final_path_; }

  // False once the temporary file is no longer there under its name: its folder was removed,
  // renamed or replaced, or someone removed the file. What was written into it is lost then.
  bool StillThere() const;
  // The bytes written into the temporary file so far (also after it vanished); -1 unknown.
  long long WrittenSize() const;

  // Renames the temporary file onto the final name. Returns 0 or the errno (ENOENT when the
  // temporary file vanished); after a failure the file is discarded. Nothing happens once the
  // file was published or discarded.
  int Publish();
  // Removes the temporary file, and the placeholder when this staged file made it and it is
  // still empty. Nothing happens once the file was published or discarded.
  void Discard();

 private:
  friend void DiscardPendingStagedFiles();
  enum class State { kIdle, kPending, kSettled };

  // Removes the temporary file while it is still ours, and the placeholder this staged file
  // made while it is still empty, wherever their folder has gone.
  void RemoveFiles();

  std::string final_path_;
  std::string temp_path_;
  LockedFile temp_;  // the temporary file, open and locked while pending
  // The folder of both files, so that they are removed where it went if it is renamed.
  UniqueFd folder_;
  // The placeholder this staged file made, to be removed with it.
  std::optional<FileIdentity> placeholder_;
  State state_ = State::kIdle;  // guarded by the registry's lock while pending
};

// Discards every staged file of this process that is still pending and releases every name it
// reserved, from any thread: for a program that must end at once and leave no partial file.
void DiscardPendingStagedFiles();

// Removes from `folder` the temporary files of staged files that nobody holds any more (their
// run was killed before it could publish or discard them), each with its empty placeholder,
// and the placeholders listed by reserved-name lists that nobody holds any more.
// A temporary file whose lock is held, by any process on any machine, is left alone, and so is
// every one on a file system that offers no locks, where nothing can tell.
void RemoveStaleStagedFiles(const std::string& folder);

}  // namespace korvex::platform
