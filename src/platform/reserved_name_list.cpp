/*
 * Keeps one hidden, locked list file per folder, ".<pid>.<n>.names", with one line per
 * placeholder: its device, inode, change time and name. A later run that can lock an abandoned
 * list deletes only the placeholders that still match those fields, then the list itself. Create
 * must come before Add, and Remove unlinks the list only while the held descriptor still names it.
 */
#include "platform/reserved_name_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <sstream>

#include "platform/process_liveness.h"
#include "platform/regular_file.h"

namespace korvex::platform {

namespace {

constexpr std::string_view kSuffix = ".names";
// Far more than the lines of any batch's names.
constexpr size_t kMaxListBytes = size_t{64} << 20;

// "<device> <inode> <change seconds> <change nanoseconds>" of a file.
std::string IdentityText(const struct stat& info) {
  // The change time is part of the identity, so a file that later reuses the inode, or one that
  // was changed since, does not match its line.
  return std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) + " " +
         std::to_string(info.st_ctim.tv_sec) + " " + std::to_string(info.st_ctim.tv_nsec);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure, which keeps the loop from spinning.
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

int ReservedNameList::Create(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  // Each call of the lambda takes a new counter value, so its names never repeat within the
  // process.
  const auto next_path = [&] {
    return folder + "/." + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1)) +
           std::string(kSuffix);
  };
  std::string path;
  if (const int error = CreateLockedFile(folder, next_path, file_, path); error != 0) return error;
  path_ = path;
  return 0;
}

bool ReservedNameList::Add(const std::string& name, const struct stat& info) {
  // A line break would split the entry and shift the fields that a cleaner parses.
  if (name.find('\n') != std::string::npos) return false;
  return WriteAll(file_.Descriptor(), IdentityText(info) + " " + name + "\n");
}

void ReservedNameList::Remove() {
  if (file_.IsNamed(path_)) ::unlink(path_.c_str());
  file_.Close();
}

bool IsReservedNameList(std::string_view entry) {
  if (entry.size() <= 1 + kSuffix.size() || entry[0] != '.' || !entry.ends_with(kSuffix))
    return false;
  const std::string_view numbers = entry.substr(1, entry.size() - 1 - kSuffix.size());
  const size_t dot = numbers.find('.');
  // Example: ".123.7.names" gives pid 123 and number 7 and passes; ".0.7.names" and ".123..names"
  // both fail.
  return dot != std::string_view::npos && ProcessIdOf(numbers.substr(0, dot)) > 0 &&
         !numbers.substr(dot + 1).empty() &&
         numbers.substr(dot + 1).find_first_not_of("0123456789") == std::string_view::npos;
}

void RemoveStaleReservedNameList(const std::string& folder, const std::string& entry) {
  const std::string path = folder + "/" + entry;
  LockedFile list;
  // Only a list whose lock can be taken, and whose name still leads to the locked file, is treated
  // as abandoned.
  if (list.Open(path) != LockedFile::Result::kLocked || !list.IsNamed(path)) return;
  const RegularFileRead read = ReadRegularFile(path, kMaxListBytes);
  std::istringstream lines(read.bytes);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, inode, seconds, nanoseconds;
    // Skips lines whose four fields are not followed by exactly one space.
    if (!(fields >> device >> inode >> seconds >> nanoseconds) || fields.get() != ' ') continue;
    std::string name;
    std::getline(fields, name);
    // A slash would let a line reach outside the folder.
    if (name.empty() || name.find('/') != std::string::npos) continue;
    const std::string placeholder = folder + "/" + name;
    struct stat info {};
    // lstat does not follow a link at the name, and only an empty regular file with the recorded
    // identity is removed.
    if (::lstat(placeholder.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0 &&
        IdentityText(info) == device + " " + inode + " " + seconds + " " + nanoseconds)
      ::unlink(placeholder.c_str());
  }
  ::unlink(path.c_str());
}

}  // namespace korvex::platform
