// A media file given to the convert command goes the whole way of a batch conversion: the job
// list adds and probes it, the builder makes its records, the batch controller runs the
// converter's task and the transcoder writes the output. For any bytes the command must end,
// with the file converted, left out or failed, and never crash, hang or corrupt memory; a
// success leaves an output the probe can read, and nothing else is left in the output folder.
// The output format is AVI with MPEG-4 and MP3 at the source's size (code 104), cheap to encode
// for the tiny seeds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>

#include "batch_arguments.h"
#include "batch_command.h"
#include "engine/media_probe.h"
#include "fuzz_check.h"
#include "platform/app_paths.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOutputFormat = 104;

// The folders of the whole run, made once and removed at exit.
struct Workspace {
  std::string root;
  std::string appdata;
  std::string input;
  std::string output;
};

void RemoveWorkspace();

const Workspace& Folders() {
  static const Workspace workspace = [] {
    std::string pattern = (fs::temp_directory_path() / "korvex-conversion-fuzz-XXXXXX").string();
    KORVEX_FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    Workspace made{pattern, pattern + "/appdata", pattern + "/input.avi", pattern + "/out"};
    fs::create_directories(made.appdata);
    // The delivered profiles, wherever this build would look for them.
    fs::copy_file(KORVEX_DELIVERED_FORMATS, made.appdata + "/" + korvex::platform::kFormatIniName);
    // The command's default folders belong to the user: keep them inside the workspace.
    setenv("HOME", pattern.c_str(), 1);
    return made;
  }();
  // Registered once the workspace stands, so that it runs before the workspace goes.
  static const bool removed_at_exit = std::atexit(RemoveWorkspace) == 0;
  KORVEX_FUZZ_CHECK(removed_at_exit);
  return workspace;
}

void RemoveWorkspace() {
  std::error_code error;
  fs::remove_all(Folders().root, error);
}

void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  KORVEX_FUZZ_CHECK(out.good());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Workspace& folders = Folders();
  WriteInput(folders.input, data, size);
  std::error_code error;
  fs::remove_all(folders.output, error);

  korvex::tools::BatchArguments arguments;
  arguments.appdata = folders.appdata;
  arguments.format_code = kOutputFormat;
  arguments.output_dir = folders.output;
  arguments.files = {folders.input};
  std::ostream discarded(nullptr);
  const int status = korvex::tools::RunBatchCommand(arguments, discarded, false, discarded, false);
  KORVEX_FUZZ_CHECK(status == 0 || status == 1);

  const std::string converted = folders.output + "/input_(new).avi";
  for (const fs::directory_entry& entry : fs::directory_iterator(folders.output, error)) {
    KORVEX_FUZZ_CHECK(entry.path() == converted);
  }
  if (status == 0) {
    korvex::engine::TMediaProbe probe;
    KORVEX_FUZZ_CHECK(probe.LoadAVLib(""));
    KORVEX_FUZZ_CHECK(probe.LoadFile(converted));
    KORVEX_FUZZ_CHECK(probe.StreamCount() > 0);
  }
  return 0;
}
