// korvex-convert: the converter without windows. Given files, it converts them as the
// application's batch does, into the chosen output format with the edits given. It also shows
// where the settings live, runs the start-up check of the output folders and lists the output
// formats with the profile each one converts with, and describes files as the file information
// window does. In raw mode it runs one conversion task through the engine's transcoder with the
// option text given for its input and output.
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "batch_arguments.h"
#include "batch_command.h"
#include "engine/engine_exception.h"
#include "engine/media_probe.h"
#include "format_ini_check.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "platform/open_file_limit.h"
#include "raw_conversion.h"
#include "workflow/app_settings.h"
#include "workflow/format_catalogue.h"
#include "workflow/format_profile.h"
#include "workflow/global_object.h"
#include "workflow/output_folders.h"

namespace {

using namespace korvex;

// Writes the usage text to `out`: to standard output for a sole --help or -h, and to standard
// error, with status 2, when the arguments fit no form.
void PrintUsage(std::ostream& out) {
  out << "Usage: korvex-convert [options] FILE...\n"
      << tools::kBatchUsage
      << "       korvex-convert [--appdata DIR] --info [FILE...]\n"
         "       korvex-convert --raw [--input-options TEXT] [--output-options TEXT] INPUT OUTPUT\n"
         "       korvex-convert --help\n"
         "\n"
         "  --info           show the settings files, the output folders, the chosen output\n"
         "                   format and the catalogue of output formats with their containers\n"
         "  --info FILE...   describe each media file: container, duration, bit rate, tags\n"
         "                   and streams\n"
         "  --raw            convert INPUT into OUTPUT with the transcoder's options alone:\n"
         "                   TEXT holds key=value lines (such as f=avi, vcodec=mpeg4,\n"
         "                   s=640x480, ab=128000) separated by <CRLF> or line breaks; the\n"
         "                   status line shows the progress\n"
         "\n"
         "Converting FILE... into the chosen output format, with the edits applied to every file:\n"
         "  --appdata DIR      the folder of the settings and format files\n"
         "  --format CODE      the output format (see --info); the settings keep theirs\n"
         "  --output-dir DIR   the output folder; the settings keep theirs\n"
         "  --trim START,LENGTH         seconds; LENGTH 0 converts to the end\n"
         "  --crop TOP,LEFT,BOTTOM,RIGHT  pixels cut off the picture (made even)\n"
         "  --brightness N     0..512, 255 unchanged\n"
         "  --contrast N       -100..100, 0 unchanged\n"
         "  --saturation N     0..512, 255 unchanged\n"
         "  --exposure N       -255..512, 0 unchanged\n"
         "  --text \"TEXT,FROM,TO\"         a text watermark from second FROM to second TO\n"
         "  --image \"FILE,X,Y,FROM,TO\"    a BMP or PNG picture at X,Y from second FROM to second "
         "TO\n"
         "  --size WxH         the chosen format's frame size for this run (or \"as source\")\n"
         "  --video-bitrate KBPS, --audio-bitrate KBPS, --sample-rate HZ, --channels 1|2\n"
         "                     the format's other values for this run (or \"as source\"); each\n"
         "                     is checked as the format settings dialog checks it\n"
         "  --size-answer yes|no  answers whether to use 320x240 for an unusable frame size\n"
         "  --jobs N|auto      convert N files at once (default 1; auto: one per processor)\n"
         "  --dry-run          print each job's input and output records instead of converting\n"
         "\n"
         "As one worker of many (GNU parallel, a Slurm array, a Kubernetes indexed Job):\n"
         "  --list FILE|-      also convert the files listed in FILE, one path a line (-: "
         "standard\n"
         "                     input); a path given twice is converted once\n"
         "  --shard K/N        convert only share K (1..N) of N; an input's share comes from a\n"
         "                     hash of its path as given, so every worker agrees. Without it the\n"
         "                     share comes from SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT\n"
         "                     (counted from SLURM_ARRAY_TASK_MIN), or from JOB_COMPLETION_INDEX\n"
         "  --shard-count N    the number of shares for JOB_COMPLETION_INDEX (the Job's\n"
         "                     completions)\n"
         "  --output-name TEMPLATE  name each output in the output folder: {name} the source's\n"
         "                     name without extension, {srcext} its extension, {ext} the output\n"
         "                     format's, {dir} its folder below --base; e.g. {dir}/{name}.{ext}\n"
         "  --base DIR         the folder that {dir} counts from\n"
         "  --skip-done        skip inputs whose output is finished (needs --output-name)\n"
         "  --progress text|json  json: one JSON object a line on standard output\n"
         "  --report FILE      write a JSON summary of every input's outcome into FILE\n"
         "The status is 0 when every file was converted (or skipped as finished), 1 when any\n"
         "was not, 2 for bad arguments.\n";
}

// "--raw [--input-options TEXT] [--output-options TEXT] INPUT OUTPUT"; false when the
// arguments after "--raw" do not have that form.
bool ParseRawArguments(int count, char** arguments, tools::RawConversion& task) {
  // `next` indexes the arguments after "--raw". Options are read as name and value pairs, so a
  // repeated option keeps the last value given.
  int next = 0;
  while (next + 1 < count) {
    if (std::strcmp(arguments[next], "--input-options") == 0) {
      task.input_options = arguments[next + 1];
    } else if (std::strcmp(arguments[next], "--output-options") == 0) {
      task.output_options = arguments[next + 1];
    } else {
      // The first argument that is not an option name ends the options. Options written after the
      // files are not recognised, and the count check below rejects them: "in out --input-options
      // x" leaves 4 arguments, not 2.
      break;
    }
    next += 2;
  }
  // Exactly two arguments must remain. Example: "--input-options f=avi in.avi out.mp4" is count 4,
  // the pair moves `next` to 2, and in.avi and out.mp4 remain. With none, one or three left, main
  // prints the usage with status 2.
  if (count - next != 2) return false;
  task.input = arguments[next];
  task.output = arguments[next + 1];
  return true;
}

// Returns the profile's default entry of the option list `key`: "-" when the profile has no such
// list, and "?" when the default index lies outside the list, such as index 3 or -1 for a list of
// three encoders.
std::string ListOrNone(const workflow::FormatProfile& profile, const char* key) {
  auto entries = profile.OptionList(key);
  if (!entries) return "-";
  const int index = profile.DefaultIndex(key);
  if (index < 0 || index >= static_cast<int>(entries->size())) return "?";
  return (*entries)[index];
}

// "[container, .ext, video: default encoder, audio: default encoder]"
std::string ProfileSummary(const workflow::FormatProfile& profile) {
  return "[" + profile.Format() + ", ." + profile.FileExt() +
         ", video: " + ListOrNone(profile, "VideoEncoder") +
         ", audio: " + ListOrNone(profile, "AudioEncoder") + "]";
}

// --info without files prints the title, the settings paths, the output folders as the start-up
// check leaves them, the chosen format, and each catalogue group's formats with their profile
// summaries. The status is 1 when the profiles file has a problem or the folder check raises an
// INI error.
int ShowInfo() {
  // The global object gives the title, the version text and the paths of both INI files.
  workflow::TGlobalObject& global = workflow::CreateGlobalObject();
  std::cout << global.ProductTitle() << global.FileVersionText() << "\n\n";
  std::cout << "Settings file:        " << global.AppIniPath() << "\n";
  std::cout << "Format profiles file: " << global.FormatIniPath() << "\n";
  const std::string delivered = platform::DeliveredFormatIniPath();
  std::cout << "Delivered profiles:   " << (delivered.empty() ? "(not found)" : delivered) << "\n";
  // The profiles file is checked before any profile is read from it. A non-empty problem text ends
  // the listing with status 1.
  if (const std::string problem = tools::FormatIniProblem(global.FormatIniPath());
      !problem.empty()) {
    std::cerr << "korvex-convert: " << problem << "\n";
    workflow::FreeGlobalObject();
    return 1;
  }

  workflow::AppSettings settings(global.AppIniPath());
  // CheckFolderAtStartUp runs as at the application's start-up, and its result is printed. An
  // IniFileError it raises ends the listing with status 1.
  try {
    std::cout << "Output folder:        "
              << workflow::CheckFolderAtStartUp(settings, workflow::FolderSetting::kOutput) << "\n";
    std::cout << "Snapshot folder:      "
              << workflow::CheckFolderAtStartUp(settings, workflow::FolderSetting::kSnapshot)
              << "\n";
  } catch (const platform::IniFileError& error) {
    std::cerr << "korvex-convert: " << error.what() << "\n";
    return 1;
  }
  // One IniFile of the profiles file serves the chosen format's profile and every catalogue
  // entry's profile.
  platform::IniFile format_ini(global.FormatIniPath());
  // The chosen format's name and code come from the settings, and its profile is looked up by that
  // code.
  std::cout << "Output format:        " << settings.FormatName() << " (code "
            << settings.FormatCode() << ") "
            << ProfileSummary(workflow::FormatProfile(format_ini, settings.FormatCode())) << "\n\n";

  // Each group prints its name, then one indented line per format code: the code, its name and its
  // profile summary.
  workflow::FormatCatalogue catalogue;
  for (int group = 0; group < catalogue.GroupCount(); ++group) {
    std::cout << catalogue.GroupName(group) << "\n";
    for (int32_t code : catalogue.FormatCodes(group)) {
      workflow::FormatProfile profile(format_ini, code);
      // NameOfCode's result is dereferenced unchecked, so this relies on each code the catalogue
      // lists having a name.
      std::cout << "  " << code << "  " << *catalogue.NameOfCode(code) << "  "
                << ProfileSummary(profile) << "\n";
    }
  }
  workflow::FreeGlobalObject();
  return 0;
}

// Every file is described; the status is 1 when any of them could not be loaded.
int ShowFileInfo(int count, char** files) {
  // The probe loads the media libraries from the LibAV folder beside the executable. Without them
  // no file can be described, so status 1 comes at once.
  engine::TMediaProbe probe;
  if (!probe.LoadAVLib(platform::ExecutableFolder() + "/LibAV")) {
    std::cerr << "korvex-convert: " << probe.LastErrMsg() << "\n";
    return 1;
  }
  int status = 0;
  // A file that fails to load is reported with the probe's error and skipped, and the rest are
  // still described. For files a and b where a fails, a's error is printed, then b's info, and the
  // status is 1.
  for (int i = 0; i < count; ++i) {
    if (!probe.LoadFile(files[i])) {
      std::cerr << "korvex-convert: " << probe.LastErrMsg() << "\n";
      status = 1;
      continue;
    }
    std::cout << probe.InfoText() << "\n\n";
  }
  return status;
}

}  // namespace

// The batch path: the text watermarks need a QGuiApplication, which runs on the offscreen
// platform so that no display is needed. Qt sees only the program name: the arguments are ours.
int RunBatch(int argc, char** argv) {
  // Parse errors print the reason, then the usage on standard error, and give status 2 before Qt
  // is started.
  std::string error;
  // argv[0] is left out, so the batch parser gets every argument after the program name.
  const std::optional<tools::BatchArguments> arguments =
      tools::ParseBatchArguments(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!arguments) {
    std::cerr << "korvex-convert: " << error << "\n";
    PrintUsage(std::cerr);
    return 2;
  }
  // Set before QGuiApplication is constructed, since Qt picks its platform then. The last argument
  // 1 replaces a value already in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt's notes about the missing desktop session say nothing about the conversion.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Only critical and fatal messages reach standard error; debug, info and warning messages are
    // dropped.
    if (type == QtCriticalMsg || type == QtFatalMsg) {
      std::cerr << "korvex-convert: " << message.toStdString() << "\n";
    }
  });
  // A count of 1 lets Qt see argv[0] only. The count must outlive the application, which keeps a
  // reference to it.
  int qt_argc = 1;
  QGuiApplication application(qt_argc, argv);
  // A list read from standard input leaves no answers there.
  const bool list_on_input =
      std::find(arguments->lists.begin(), arguments->lists.end(), "-") != arguments->lists.end();
  // Whether standard output is a terminal is passed on, as is whether standard input is a terminal
  // that no "-" list reads from.
  return tools::RunBatchCommand(*arguments, std::cout, isatty(STDOUT_FILENO) == 1, std::cerr,
                                isatty(STDIN_FILENO) == 1 && !list_on_input);
}

// Chooses the mode from the leading arguments: --info (optionally after "--appdata DIR"), --raw, a
// sole --help or -h, or else a batch. With no arguments, or with --raw arguments that do not
// parse, it prints the usage with status 2.
int main(int argc, char** argv) {
  platform::RaiseOpenFileLimit();  // a batch may convert many files at once
  // "--appdata DIR" names the settings folder that --info shows, as it does for a batch.
  int mode = 1;
  // argc > 3 makes argv[3] exist. "--appdata DIR" followed by anything but --info is left in place
  // for the batch parser.
  if (argc > 3 && std::strcmp(argv[1], "--appdata") == 0 && std::strcmp(argv[3], "--info") == 0) {
    setenv("KORVEX_APPDATA", argv[2], 1);
    mode = 3;
  }
  // `rest` counts the arguments from the --info position on. For "--info a.mp4 b.mkv", argc is 4,
  // mode 1 and rest 3, so ShowFileInfo gets 2 files starting at argv[2].
  const int rest = argc - mode;
  if (rest == 1 && std::strcmp(argv[mode], "--info") == 0) return ShowInfo();
  if (rest > 1 && std::strcmp(argv[mode], "--info") == 0)
    return ShowFileInfo(rest - 1, argv + mode + 1);
  // A --raw whose arguments do not parse falls through. The batch test below excludes --raw, so it
  // ends at the usage with status 2.
  if (argc > 1 && std::strcmp(argv[1], "--raw") == 0) {
    tools::RawConversion task;
    if (ParseRawArguments(argc - 2, argv + 2, task))
      return tools::RunRawConversion(task, std::cout, isatty(STDOUT_FILENO) == 1, std::cerr);
  }
  // Help is given only as the sole argument; "--help x" goes to the batch parser instead.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(std::cout);
    return 0;
  }
  // Any other first argument runs a batch, including "--appdata DIR" not followed by --info.
  if (argc > 1 && std::strcmp(argv[1], "--info") != 0 && std::strcmp(argv[1], "--raw") != 0) {
    return RunBatch(argc, argv);
  }
  PrintUsage(std::cerr);
  return 2;
}
