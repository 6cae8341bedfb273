#include "platform/staged_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/file_replace.h"
#include "platform/process_liveness.h"

namespace korvex::platform {

namespace {

constexpr std::string_view kSuffix = ".part";

// The pending staged files of the process. Every change of a staged file's state happens
// under `mutex`, so a file is published or discarded exactly once, whichever thread does it.
struct Registry {
  std::mutex mutex;
  std::vector<StagedFile*> pending;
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

// ".<name>.<pid>.<n>.part". A name too long to fit is left out (".." + ...): the temporary
// file then cannot lead back to a placeholder, which is never guessed.
std::string TemporaryName(const std::string& folder, const std::string& name, unsigned number) {
  const std::string tail =
      "." + std::to_string(::getpid()) + "." + std::to_string(number) + std::string(kSuffix);
  const bool fits = 1 + name.size() + tail.size() <= NameMax(folder);
  return "." + (fits ? name : std::string()) + tail;
}

bool IsEmptyRegularFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

void RemoveIfEmpty(const std::string& path) {
  if (IsEmptyRegularFile(path)) ::unlink(path.c_str());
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

}  // namespace

int ReserveNewFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

void ReleaseReservedFile(const std::string& path) { RemoveIfEmpty(path); }

StagedFile::~StagedFile() { Discard(); }

int StagedFile::Begin(const std::string& final_path) {
  static std::atomic<unsigned> counter{0};
  struct stat existing {};
  const bool exists = ::stat(final_path.c_str(), &existing) == 0;
  // Holding the name first makes a failure to write there (no such folder, no permission,
  // a name too long) the final name's own.
  bool made_placeholder = false;
  if (!exists) {
    const int error = ReserveNewFile(final_path);
    if (error != 0 && error != EEXIST) return error;
    made_placeholder = error == 0;
  }
  const std::string folder = FolderOf(final_path);
  const std::string name = NameOf(final_path);
  std::string temp_path;
  int fd = -1;
  do {
    temp_path = folder + "/" + TemporaryName(folder, name, counter.fetch_add(1));
    fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EEXIST);
  if (fd < 0) {
    const int error = errno;
    if (made_placeholder) RemoveIfEmpty(final_path);
    return error;
  }
  if (exists && S_ISREG(existing.st_mode)) ::fchmod(fd, existing.st_mode & 07777);
  ::close(fd);

  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  final_path_ = final_path;
  temp_path_ = std::move(temp_path);
  state_ = State::kPending;
  registry.pending.push_back(this);
  return 0;
}

int StagedFile::Publish() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (state_ != State::kPending) return 0;
  state_ = State::kSettled;
  std::erase(registry.pending, this);
  if (::rename(temp_path_.c_str(), final_path_.c_str()) == 0) return 0;
  const int error = errno;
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

void StagedFile::RemoveFiles() const {
  ::unlink(temp_path_.c_str());
  RemoveIfEmpty(final_path_);
}

void DiscardPendingStagedFiles() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (StagedFile* file : registry.pending) {
    file->state_ = StagedFile::State::kSettled;
    file->RemoveFiles();
  }
  registry.pending.clear();
}

void RemoveStaleStagedFiles(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return;
  std::vector<std::string> entries;
  while (const dirent* entry = ::readdir(listing.get())) entries.emplace_back(entry->d_name);
  for (const std::string& entry : entries) {
    TemporaryParts parts;
    if (!ParseTemporaryName(entry, parts) || ProcessRuns(parts.pid)) continue;
    // Of several cleaners only the one whose removal succeeds goes on to the placeholder, so
    // a name that a new run reserved after the first cleaner freed it is never touched.
    if (::unlink((folder + "/" + entry).c_str()) != 0) continue;
    if (!parts.name.empty()) RemoveIfEmpty(folder + "/" + parts.name);
  }
}

}  // namespace korvex::platform
