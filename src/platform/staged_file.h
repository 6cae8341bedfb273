// Files that appear under their names only when they are complete.
//
// A staged file is written under a hidden temporary name beside its final name
// (".<name>.<pid>.<n>.part") and renamed onto the final name when it is done, so a run that
// fails, is killed or fills the disk never leaves a broken file that looks like a result.
// While it is written, the final name is held by an empty placeholder, created exclusively,
// so that no other run (of this or another process) picks the same name; the rename replaces
// the placeholder. Discarding removes the temporary file and the placeholder.
#pragma once

#include <string>

namespace korvex::platform {

// Creates `path` as a new empty file, atomically: 0, or EEXIST when anything already has that
// name (a file, a folder, a dangling link), or the errno of the failure.
int ReserveNewFile(const std::string& path);

// Gives up a name taken with ReserveNewFile that was not used: removes the file while it is
// still empty.
void ReleaseReservedFile(const std::string& path);

class StagedFile {
 public:
  StagedFile() = default;
  // A file neither published nor discarded is discarded.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Holds `final_path` with an empty placeholder when nothing has that name yet (an existing
  // file is left as it is until Publish replaces it) and creates the empty temporary file,
  // which takes over the permissions of an existing file. Returns 0 or the errno of the
  // failure; nothing is left behind then.
  int Begin(const std::string& final_path);

  // The file to write; empty before Begin.
  const std::string& WritePath() const { return temp_path_; }
  const std::string& FinalPath() const { return final_path_; }

  // Renames the temporary file onto the final name. Returns 0 or the errno; after a failure
  // the file is discarded. Nothing happens once the file was published or discarded.
  int Publish();
  // Removes the temporary file, and the final name too when it is an empty file (the
  // placeholder). Nothing happens once the file was published or discarded.
  void Discard();

 private:
  friend void DiscardPendingStagedFiles();
  enum class State { kIdle, kPending, kSettled };

  // Removes the temporary file, and the placeholder while it is still empty.
  void RemoveFiles() const;

  std::string final_path_;
  std::string temp_path_;
  State state_ = State::kIdle;  // guarded by the registry's lock while pending
};

// Discards every staged file of this process that is still pending, from any thread: for a
// program that must end at once and leave no partial file.
void DiscardPendingStagedFiles();

// Removes from `folder` the temporary files of staged files whose process no longer runs
// (killed before it could publish or discard them), each with its empty placeholder.
void RemoveStaleStagedFiles(const std::string& folder);

}  // namespace korvex::platform
