#include "platform/staged_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/file_replace.h"
#include "platform/process_liveness.h"
#include "platform/reserved_name_list.h"

namespace korvex::platform {

namespace {

constexpr std::string_view kSuffix = ".part";

// The pending staged files and the reserved names of the process. Every change of a staged
// file's state happens under `mutex`, so a file is published or discarded exactly once,
// whichever thread does it.
struct Registry {
  std::mutex mutex;
  std::vector<StagedFile*> pending;
  std::map<std::string, FileIdentity> reserved;   // the placeholders this process made
  std::map<std::string, ReservedNameList> lists;  // of the folders of `reserved`
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

size_t NameMax(const std::string& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
}

// ".<name>.<pid>.<n>.part". The name is left out (".." + ...) when the placeholder is not
// this process's to remove, or when it is too long to fit: the temporary file then cannot
// lead back to a placeholder, which is never guessed.
std::string TemporaryName(const std::string& folder, const std::string& name, unsigned number) {
  const std::string tail =
      "." + std::to_string(::getpid()) + "." + std::to_string(number) + std::string(kSuffix);
  const bool fits = 1 + name.size() + tail.size() <= NameMax(folder);
  return "." + (fits ? name : std::string()) + tail;
}

// The identity of the empty regular file at `path`; nothing for anything else.
std::optional<FileIdentity> EmptyFileAt(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0)
    return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

// Removes the placeholder `path` while it is still the empty file `made`.
void RemovePlaceholder(const std::string& path, const FileIdentity& made) {
  if (EmptyFileAt(path) == made) ::unlink(path.c_str());
}

// The parts of a temporary name: the final name ("" when it was left out) and the process.
struct TemporaryParts {
  std::string name;
  pid_t pid = 0;
};

bool ParseTemporaryName(std::string_view entry, TemporaryParts& parts) {
  if (entry.size() <= 1 + kSuffix.size() || entry[0] != '.' || !entry.ends_with(kSuffix))
    return false;
  std::string_view rest = entry.substr(1, entry.size() - 1 - kSuffix.size());
  const size_t number_dot = rest.rfind('.');
  if (number_dot == std::string_view::npos || !IsDigits(rest.substr(number_dot + 1))) return false;
  rest = rest.substr(0, number_dot);
  const size_t pid_dot = rest.rfind('.');
  if (pid_dot == std::string_view::npos) return false;
  parts.name = std::string(rest.substr(0, pid_dot));
  parts.pid = ProcessIdOf(rest.substr(pid_dot + 1));
  return parts.pid > 0;
}

// Creates the temporary file under a new name, locked.
int CreateLockedTemporary(const std::string& folder, const std::string& name,
                          std::string& temp_path, LockedFile& temp) {
  static std::atomic<unsigned> counter{0};
  return CreateLockedFile(
      folder, [&] { return folder + "/" + TemporaryName(folder, name, counter.fetch_add(1)); },
      temp, temp_path);
}

// Creates `path` as a new empty file: 0 and its identity in `made`, or the errno.
int MakePlaceholder(const std::string& path, struct stat& made) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  const int error = ::fstat(fd, &made) == 0 ? 0 : errno;
  ::close(fd);
  if (error != 0) ::unlink(path.c_str());
  return error;
}

// Forgets a reserved name; the folder's list goes with its last name. Under the registry's lock.
void Unreserve(Registry& registry, const std::string& path) {
  if (registry.reserved.erase(path) == 0) return;
  const std::string folder = FolderOf(path);
  for (const auto& [other, made] : registry.reserved)
    if (FolderOf(other) == folder) return;
  if (const auto list = registry.lists.find(folder); list != registry.lists.end()) {
    list->second.Remove();
    registry.lists.erase(list);
  }
}

}  // namespace

int ReserveNewFile(const std::string& path) {
  struct stat made {};
  if (const int error = MakePlaceholder(path, made); error != 0) return error;
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.reserved[path] = {made.st_dev, made.st_ino};
  // Without a list the name is held all the same; only a killed run would leave it behind.
  const std::string folder = FolderOf(path);
  auto list = registry.lists.find(folder);
  if (list == registry.lists.end()) {
    ReservedNameList created;
    if (created.Create(folder) != 0) return 0;
    list = registry.lists.emplace(folder, std::move(created)).first;
  }
  list->second.Add(NameOf(path), made);
  return 0;
}

void ReleaseReservedFile(const std::string& path) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const auto found = registry.reserved.find(path);
  if (found == registry.reserved.end()) return;
  RemovePlaceholder(path, found->second);
  Unreserve(registry, path);
}

StagedFile::~StagedFile() { Discard(); }

int StagedFile::Begin(const std::string& final_path) {
  Registry& registry = TheRegistry();
  struct stat existing {};
  const bool exists = ::stat(final_path.c_str(), &existing) == 0;
  bool reserved_here = false;
  {
    std::lock_guard lock(registry.mutex);
    reserved_here = registry.reserved.contains(final_path);
  }
  // Holding the name first makes a failure to write there (no such folder, no permission,
  // a name too long) the final name's own.
  std::optional<FileIdentity> placeholder;
  if (!exists) {
    struct stat made {};
    const int error = MakePlaceholder(final_path, made);
    if (error != 0 && error != EEXIST) return error;
    if (error == 0) placeholder = FileIdentity{made.st_dev, made.st_ino};
  }
  // A temporary name that names the final one lets a cleaner remove the placeholder after a
  // killed run: only a placeholder of this process may be named so.
  const bool names_placeholder = placeholder.has_value() || reserved_here;
  const std::string folder = FolderOf(final_path);
  std::string temp_path;
  LockedFile temp;
  if (const int error = CreateLockedTemporary(
          folder, names_placeholder ? NameOf(final_path) : std::string(), temp_path, temp);
      error != 0) {
    if (placeholder) RemovePlaceholder(final_path, *placeholder);
    return error;
  }
  if (exists && S_ISREG(existing.st_mode)) ::fchmod(temp.Descriptor(), existing.st_mode & 07777);

  UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

  std::lock_guard lock(registry.mutex);
  final_path_ = final_path;
  temp_path_ = std::move(temp_path);
  temp_ = std::move(temp);
  folder_ = std::move(folder_fd);
  placeholder_ = placeholder;
  state_ = State::kPending;
  registry.pending.push_back(this);
  return 0;
}

bool StagedFile::StillThere() const { return temp_.IsNamed(temp_path_); }

long long StagedFile::WrittenSize() const { return temp_.Size(); }

int StagedFile::Publish() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (state_ != State::kPending) return 0;
  state_ = State::kSettled;
  std::erase(registry.pending, this);
  // Renaming by name would otherwise move whatever now has the name, or fail only when the
  // name is free.
  const int error = !StillThere()                                            ? ENOENT
                    : ::rename(temp_path_.c_str(), final_path_.c_str()) == 0 ? 0
                                                                             : errno;
  if (error == 0) {
    Unreserve(registry, final_path_);  // the name holds the result now
    temp_.Close();
    folder_.Reset();
    return 0;
  }
  RemoveFiles();
  return error;
}

void StagedFile::Discard() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (state_ != State::kPending) return;
  state_ = State::kSettled;
  std::erase(registry.pending, this);
  RemoveFiles();
}

void StagedFile::RemoveFiles() {
  const int folder = folder_.Get() >= 0 ? folder_.Get() : AT_FDCWD;
  const auto in_folder = [&](const std::string& path) {
    return folder == AT_FDCWD ? path : NameOf(path);
  };
  struct stat written {};
  struct stat named {};
  const std::string temp = in_folder(temp_path_);
  if (temp_.IsOpen() && ::fstat(temp_.Descriptor(), &written) == 0 &&
      ::fstatat(folder, temp.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      named.st_dev == written.st_dev && named.st_ino == written.st_ino)
    ::unlinkat(folder, temp.c_str(), 0);
  temp_.Close();
  const std::string placeholder = in_folder(final_path_);
  if (placeholder_ && ::fstatat(folder, placeholder.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(named.st_mode) && named.st_size == 0 &&
      FileIdentity{named.st_dev, named.st_ino} == *placeholder_)
    ::unlinkat(folder, placeholder.c_str(), 0);
  folder_.Reset();
}

void DiscardPendingStagedFiles() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (StagedFile* file : registry.pending) {
    file->state_ = StagedFile::State::kSettled;
    file->RemoveFiles();
  }
  registry.pending.clear();
  for (const auto& [path, made] : registry.reserved) RemovePlaceholder(path, made);
  registry.reserved.clear();
  for (auto& [folder, list] : registry.lists) list.Remove();
  registry.lists.clear();
}

void RemoveStaleStagedFiles(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return;
  std::vector<std::string> entries;
  while (const dirent* entry = ::readdir(listing.get())) entries.emplace_back(entry->d_name);
  for (const std::string& entry : entries) {
    if (IsReservedNameList(entry)) {
      RemoveStaleReservedNameList(folder, entry);
      continue;
    }
    TemporaryParts parts;
    if (!ParseTemporaryName(entry, parts)) continue;
    // Holding the lock makes this cleaner the only one that may remove the file; the name must
    // still lead to the file locked, which another cleaner may have removed meanwhile.
    const std::string path = folder + "/" + entry;
    LockedFile leftover;
    if (leftover.Open(path) != LockedFile::Result::kLocked || !leftover.IsNamed(path)) continue;
    if (::unlink(path.c_str()) != 0) continue;
    if (parts.name.empty()) continue;
    // The placeholder goes with it unless this process has reserved the name again since.
    const std::string placeholder = folder + "/" + parts.name;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (const auto empty = EmptyFileAt(placeholder);
        empty && !registry.reserved.contains(placeholder))
      ::unlink(placeholder.c_str());
  }
}

}  // namespace korvex::platform
