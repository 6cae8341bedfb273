#include "engine/transcoder/output_file_staging.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "engine/engine_exception.h"
#include "engine/engine_texts.h"
#include "engine/file_names.h"
#include "platform/file_replace.h"
#include "platform/staged_file.h"

namespace korvex::engine {

namespace {

// Only a regular file can be replaced by a rename without changing what the name is: a
// device, a pipe or a link keeps being written through, as the user named it.
bool Stageable(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode);
}

std::string VanishedText(const platform::StagedFile& staged) {
  return "The temporary file " + staged.WritePath() + " of " + staged.FinalPath() +
         " disappeared while it was written (its folder was removed, renamed or replaced, or "
         "another program removed it): nothing of the conversion was kept";
}

}  // namespace

int OpenOutputFileIo(OutputFile& file, const std::string& library_name) {
  const std::string path = FileNameFromLibrary(library_name);
  if (!Stageable(path)) return OpenFileIo(library_name, FileAccess::kWrite, file.io);
  // Conversions killed while they wrote into this folder left their temporary files.
  platform::RemoveStaleStagedFiles(platform::FolderOf(path));
  auto staged = std::make_unique<platform::StagedFile>();
  const int error = staged->Begin(path);
  if (error != 0) return AVERROR(error);
  const int opened =
      OpenFileIo(FileNameToLibrary(staged->WritePath()), FileAccess::kWrite, file.io);
  if (opened < 0) return opened;  // the staged file is discarded with it
  file.staged = std::move(staged);
  return 0;
}

void SettleOutputFile(OutputFile& file, bool keep) {
  if (!file.staged) return;
  const std::unique_ptr<platform::StagedFile> staged = std::move(file.staged);
  // Whatever was written into a file that has gone is lost: a task that would have kept it
  // fails, rather than report a result that is not there.
  if (!staged->StillThere()) {
    staged->Discard();
    if (keep) throw EngineException(VanishedText(*staged));
    return;
  }
  // A file that holds nothing is no conversion result, whatever ended the task.
  if (!keep || staged->WrittenSize() <= 0) {
    staged->Discard();
    return;
  }
  const int error = staged->Publish();
  if (error == ENOENT) throw EngineException(VanishedText(*staged));
  if (error != 0) throw EngineException(ErrorText(file.name, AVERROR(error)));
}

}  // namespace korvex::engine
