#include "batch_command.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>
#include <unordered_set>

#include "batch_inputs.h"
#include "desktop/sleep_inhibitor.h"
#include "engine/bitmap/bitmap24.h"
#include "engine/converter/media_converter.h"
#include "engine/options/task_options_text.h"
#include "format_ini_check.h"
#include "json_progress_view.h"
#include "platform/app_paths.h"
#include "platform/ini_file.h"
#include "platform/main_thread.h"
#include "platform/shell.h"
#include "platform/staged_file.h"
#include "run_report.h"
#include "settings_copy.h"
#include "stop_signals.h"
#include "terminal_dialogs.h"
#include "terminal_progress_view.h"
#include "warning_printer.h"
#include "workflow/app_settings.h"
#include "workflow/batch_controller.h"
#include "workflow/destination_name.h"
#include "workflow/effects/picture_watermark.h"
#include "workflow/effects/text_watermark.h"
#include "workflow/format_catalogue.h"
#include "workflow/format_profile.h"
#include "workflow/global_object.h"
#include "workflow/input_outcomes.h"
#include "workflow/job_list.h"
#include "workflow/job_list_commands.h"
#include "workflow/message_reason.h"
#include "workflow/output_folders.h"

namespace korvex::tools {

namespace {

namespace fs = std::filesystem;
using workflow::FolderSetting;
using workflow::InputOutcome;

// A watermark of the command line starts as the watermark editor's new ones do: 26-point
// blue text on a green box, or the picture, both at opacity 125. Text sits near the top-left.
constexpr int kNewMarkAlpha = 125;
constexpr uint32_t kBlue = 0x00FF0000;   // 0x00BBGGRR
constexpr uint32_t kGreen = 0x00008000;  // 0x00BBGGRR
constexpr int kTextMargin = 10;

class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void ChooseFormat(workflow::AppSettings& settings, const platform::IniFile& format_ini, int code) {
  if (!format_ini.SectionExists(workflow::FormatSectionName(code))) {
    throw CommandError("no output format has the code " + std::to_string(code));
  }
  const std::optional<std::string> name = workflow::FormatCatalogue().NameOfCode(code);
  settings.SetChosenFormat(name.value_or(workflow::kDefaultFormatName), code);
}

// The values of the chosen format's settings for this run, checked as the format settings
// dialog checks them, go into the private copy of the settings as its Ok would store them.
void ApplyFormatValues(workflow::AppSettings& settings, const platform::IniFile& format_ini,
                       const workflow::FormatRunValues& values) {
  const int code = settings.FormatCode();
  const workflow::FormatProfile profile(format_ini, code);
  const std::string name = workflow::FormatCatalogue().NameOfCode(code).value_or(
      settings.FormatName(workflow::kDialogDefaultFormatName));
  try {
    workflow::ApplyFormatRunValues(settings.Ini(), profile, name, values);
  } catch (const workflow::FormatValueError& error) {
    throw CommandError(error.what());
  }
}

void ChooseOutputFolder(workflow::AppSettings& settings, const std::string& folder) {
  std::error_code error;
  const std::string absolute = fs::absolute(folder, error).lexically_normal().string();
  if (error || !platform::CreateFolderTree(absolute) ||
      !workflow::TGlobalObject::CanWriteFolder(absolute)) {
    throw CommandError("cannot write into the output folder " + folder);
  }
  settings.SetFolder(FolderSetting::kOutput, absolute);
}

workflow::TWmRec WatermarkOf(const WatermarkArgument& argument) {
  workflow::TWmRec mark;
  mark.WmKind = argument.kind;
  mark.StartSec = argument.from;
  mark.EndSec = argument.to;
  if (argument.kind == workflow::kTextWatermark) {
    mark.WmText = argument.text_or_file;
    mark.WmFont.Size = 26;
    mark.WmFont.Color = kBlue;
    mark.BackColor = kGreen;
    mark.OpaqueBack = true;
    mark.TextAlpha = kNewMarkAlpha;
    mark.TextLeft = kTextMargin;
    mark.TextTop = kTextMargin;
    const workflow::TextBoxSize box = workflow::MeasureWatermarkText(mark.WmFont, mark.WmText);
    mark.TextWidth = box.Width;
    mark.TextHeight = box.Height;
    return mark;
  }
  workflow::WatermarkPicture picture;
  try {
    picture = workflow::ReadWatermarkPicture(argument.text_or_file);
  } catch (const std::exception& error) {
    throw CommandError(error.what());
  }
  mark.ImageFile = fs::absolute(argument.text_or_file).string();
  mark.ImageLeft = argument.x;
  mark.ImageTop = argument.y;
  mark.ImageWidth = picture.Width();
  mark.ImageHeight = picture.Height();
  mark.ImageAlpha = kNewMarkAlpha;
  return mark;
}

// The edits of the command line, as the editing dialogs would store them in every job.
void ApplyEdits(const BatchArguments& arguments, workflow::JobList& list) {
  std::vector<workflow::TWmRec> marks;
  for (const WatermarkArgument& argument : arguments.watermarks) {
    marks.push_back(WatermarkOf(argument));
  }
  for (int row = 0; row < list.Count(); ++row) {
    workflow::TlvFilesRecord& job = list.Record(row);
    if (arguments.trim_start_us) {
      job.TrimStart = *arguments.trim_start_us;
      job.TrimDuration = *arguments.trim_length_us;
      const int64_t length = std::stoll(list.Row(row).Length);
      const int64_t kept = job.TrimDuration > 0
                               ? job.TrimDuration / 1000000
                               : std::max<int64_t>(length - job.TrimStart / 1000000, 0);
      list.SetTrimmedLength(row, std::to_string(kept));
    }
    if (arguments.crop) {
      // Margins are kept even, as the crop dialog keeps them.
      const auto& crop = *arguments.crop;
      job.CropTop = job.CropUpView = crop[0] / 2 * 2;
      job.CropLeft = job.CropLeftView = crop[1] / 2 * 2;
      job.CropBottom = job.CropDownView = crop[2] / 2 * 2;
      job.CropRight = job.CropRightView = crop[3] / 2 * 2;
    }
    if (arguments.brightness) job.Brightness = *arguments.brightness;
    if (arguments.contrast) job.Contrast = *arguments.contrast;
    if (arguments.saturation) job.Saturation = *arguments.saturation;
    if (arguments.exposure) job.Exposure = *arguments.exposure;
    job.Watermarks.insert(job.Watermarks.end(), marks.begin(), marks.end());
  }
}

// The files that did not become jobs, each said on `err` with the reason.
void ReportFilesLeftOut(const std::vector<workflow::PassedOverFile>& files, std::ostream& err) {
  for (const workflow::PassedOverFile& file : files)
    err << "korvex-convert: " << file.path << ": " << file.reason << ", left out\n";
}

void PrintDryRun(const workflow::BatchController& controller, const workflow::JobList& list,
                 std::ostream& out) {
  const auto& tasks = controller.Tasks();
  for (size_t task = 0; task < tasks.size(); ++task) {
    out << "# job " << task + 1 << ": " << list.Row(controller.CheckedRows()[task]).Caption
        << "\n[input]\n";
    for (const std::string& line : engine::OptionLines(tasks[task].Input)) out << line << "\n";
    out << "[output]\n";
    for (const std::string& line : engine::OptionLines(tasks[task].Output)) out << line << "\n";
  }
}

// Runs the built tasks; a stop signal stops the running file so that what it holds stays
// playable. The converter's threads wait for hand-offs to the main thread (its notices), so
// every slice of the wait runs them, also while the run is stopping.
void RunTasks(workflow::BatchController& controller, const StopSignals& signals) {
  controller.StartRun();
  bool stopping = false;
  while (controller.Running()) {
    platform::MainThread::WaitPumping(
        [&] { return !controller.Running() || (!stopping && signals.Asked()); },
        std::chrono::milliseconds(200));
    if (!stopping && signals.Asked()) {
      stopping = true;
      controller.StopRun();
    }
  }
}

void WriteJsonLine(std::ostream& out, const std::string& json) {
  out << json << '\n';
  out.flush();
}

// An input that did not become a task; JSON lines name it at once.
void LeaveOut(workflow::InputOutcomes& outcomes, const std::string& source,
              const std::string& reason, std::ostream& out, bool json) {
  outcomes.Set(source, InputOutcome::kLeftOut, reason);
  if (json) WriteJsonLine(out, OutcomeJson(*outcomes.Find(source), true));
}

WorkerInputs Inputs(const BatchArguments& arguments, const workflow::AppSettings& settings,
                    const platform::IniFile& format_ini) {
  std::string error;
  std::optional<WorkerInputs> inputs = GatherWorkerInputs(
      arguments, settings.Folder(FolderSetting::kOutput),
      workflow::FormatProfile(format_ini, settings.FormatCode()).FileExt(), std::cin,
      [](const char* name) -> const char* { return std::getenv(name); }, error);
  if (!inputs) throw CommandError(error);
  return std::move(*inputs);
}

// The inputs of the share whose output is already finished are skipped, each said on `out`;
// the others are returned in order.
std::vector<std::string> SkipFinished(const WorkerInputs& inputs, workflow::InputOutcomes& outcomes,
                                      std::ostream& out, bool json) {
  std::vector<std::string> rest;
  for (const std::string& source : inputs.share) {
    const auto output = inputs.output_of.find(source);
    if (output == inputs.output_of.end() ||
        workflow::StateOfGivenName(output->second) != workflow::GivenNameState::kFinished) {
      rest.push_back(source);
      continue;
    }
    outcomes.Set(source, InputOutcome::kSkipped, "its output is already finished");
    if (json) {
      WriteJsonLine(out, OutcomeJson(*outcomes.Find(source), true));
    } else {
      out << "skipped  " << source << "  (finished: " << output->second << ")\n";
    }
  }
  out.flush();
  return rest;
}

int Run(const BatchArguments& arguments, std::ostream& out, bool out_is_terminal, std::ostream& err,
        bool ask_user) {
  if (!arguments.appdata.empty()) setenv("KORVEX_APPDATA", arguments.appdata.c_str(), 1);
  workflow::TGlobalObject& global = workflow::CreateGlobalObject();
  std::optional<SettingsCopy> settings_copy;
  try {
    settings_copy.emplace(global.AppIniPath());
  } catch (const std::runtime_error& error) {
    throw CommandError(error.what());
  }
  // From here on a stop signal ends the batch in order; a second one ends the program at once,
  // taking the files being written and the private settings folder with it.
  const StopSignals signals([&settings_copy] {
    platform::DiscardPendingStagedFiles();
    std::error_code error;
    fs::remove_all(settings_copy->Folder(), error);
  });
  workflow::AppSettings settings(settings_copy->Path());
  if (const std::string problem = FormatIniProblem(global.FormatIniPath()); !problem.empty())
    throw CommandError(problem);
  const platform::IniFile format_ini(global.FormatIniPath());
  if (arguments.format_code) ChooseFormat(settings, format_ini, *arguments.format_code);
  if (!arguments.format_values.Empty())
    ApplyFormatValues(settings, format_ini, arguments.format_values);
  settings.SetSimultaneous(arguments.jobs);
  if (arguments.output_dir.empty()) {
    workflow::CheckFolderAtStartUp(settings, FolderSetting::kOutput);
  } else {
    ChooseOutputFolder(settings, arguments.output_dir);
  }

  WorkerInputs inputs = Inputs(arguments, settings, format_ini);
  RunStart start{inputs.shard, inputs.shard_source, static_cast<int>(inputs.all.size()),
                 static_cast<int>(inputs.share.size()), 0};
  workflow::InputOutcomes outcomes(inputs.share);
  for (const auto& [source, output] : inputs.output_of) outcomes.SetOutput(source, output);
  const std::vector<std::string> to_convert =
      arguments.skip_done ? SkipFinished(inputs, outcomes, out, arguments.json_progress)
                          : inputs.share;
  start.skipped = outcomes.Count(InputOutcome::kSkipped);
  if (!arguments.report.empty()) {
    if (const std::string problem = WriteRunReport(arguments.report, start, nullptr, std::nullopt);
        !problem.empty())
      throw CommandError(problem);
  }
  if (arguments.json_progress) WriteJsonLine(out, StartJson(start));
  // The progress view names the inputs whose task ended; the others are named at the end.
  std::unordered_set<std::string> ended_tasks;
  // Every outcome is known: the end line, the report and the status say the same.
  const auto finish = [&]() {
    int status = outcomes.AllDone() ? 0 : 1;
    if (arguments.json_progress) {
      for (const workflow::InputResult& result : outcomes.Results()) {
        if (result.outcome == InputOutcome::kStopped && !ended_tasks.contains(result.source))
          WriteJsonLine(out, OutcomeJson(result, true));
      }
      WriteJsonLine(out, EndJson(outcomes, status));
    }
    if (!arguments.report.empty()) {
      if (const std::string problem = WriteRunReport(arguments.report, start, &outcomes, status);
          !problem.empty()) {
        err << "korvex-convert: " << problem << "\n";
        status = 1;
      }
    }
    return status;
  };
  if (to_convert.empty()) return finish();

  WarningPrinter warnings(err);
  TerminalDialogs dialogs(err, arguments.size_answer, ask_user);
  engine::TMediaConverter converter;
  if (!converter.LoadAVLib(platform::ExecutableFolder() + "/LibAV")) {
    throw CommandError(converter.LastErrMsg());
  }
  // With names from a template, a file under an output's name is a finished one: --skip-done
  // relies on it, so a stopped conversion leaves nothing.
  if (arguments.output_name) converter.SetKeepStoppedOutputs(false);
  workflow::JobList list;
  std::vector<workflow::PassedOverFile> left_out;
  workflow::AddFilesToJobList(list, to_convert, {converter, settings, format_ini, dialogs},
                              &left_out);
  ReportFilesLeftOut(left_out, err);
  for (const workflow::PassedOverFile& file : left_out)
    LeaveOut(outcomes, file.path, file.reason, out, arguments.json_progress);
  ApplyEdits(arguments, list);

  platform::SystemPowerOff never_used;  // the terminal view never asks for a power-off
  workflow::BatchController controller(
      {converter, list, settings, format_ini, dialogs, never_used, nullptr});
  if (arguments.output_name) {
    controller.SetGivenOutputNames([&inputs](const std::string& source) {
      const auto found = inputs.output_of.find(source);
      return found == inputs.output_of.end() ? std::string() : found->second;
    });
  }
  const int tasks = controller.BuildTasks();
  for (const workflow::SkippedJob& job : controller.Skipped()) {
    LeaveOut(outcomes, job.SourceFile, workflow::ReasonAbout(job.SourceFile, job.Reason), out,
             arguments.json_progress);
  }
  if (tasks == 0) return finish();
  if (signals.Asked()) {
    converter.ClearTasks();  // gives the names taken for the outputs up again
    return finish();
  }
  if (arguments.dry_run) {
    PrintDryRun(controller, list, out);
    converter.ClearTasks();
    return left_out.empty() && controller.Skipped().empty() ? 0 : 1;
  }

  std::vector<std::string> sources;
  for (int row : controller.CheckedRows()) sources.push_back(list.Row(row).Caption);
  if (!controller.ConfirmRoom()) {
    converter.ClearTasks();  // gives the names taken for the outputs up again
    for (const std::string& source : sources)
      LeaveOut(outcomes, source, "not started: too little room in the output folder", out,
               arguments.json_progress);
    return finish();
  }
  std::vector<std::string> outputs;
  std::vector<int64_t> lengths;
  for (const workflow::BuiltTask& task : controller.Tasks()) {
    outputs.push_back(task.Output.FileName);
    lengths.push_back(task.MediaLength);
  }
  std::unique_ptr<workflow::ProgressView> view;
  if (arguments.json_progress) {
    view = std::make_unique<JsonProgressView>(out, sources, outputs, std::move(lengths));
  } else {
    view = std::make_unique<TerminalProgressView>(out, out_is_terminal, err, sources,
                                                  std::move(lengths), controller.Simultaneous());
  }
  controller.SetProgressView(view.get());
  {
    // Held until the last file ends or the run is stopped; an exit closes it with the process.
    desktop::SleepInhibitor awake;
    if (settings.KeepAwake()) {
      if (const std::string problem = awake.Hold(); !problem.empty())
        err << "korvex-convert: " << problem << "\n";
    }
    RunTasks(controller, signals);
  }
  for (size_t task = 0; task < sources.size(); ++task)
    outcomes.SetOutput(sources[task], outputs[task]);
  for (const engine::TTerminateInfo& end : controller.TaskEnds()) {
    if (end.TaskIndex < 0 || end.TaskIndex >= static_cast<int>(sources.size())) continue;
    outcomes.Set(workflow::TaskResult(sources[end.TaskIndex], outputs[end.TaskIndex], end));
    ended_tasks.insert(sources[end.TaskIndex]);
  }
  return finish();
}

}  // namespace

int RunBatchCommand(const BatchArguments& arguments, std::ostream& out, bool out_is_terminal,
                    std::ostream& err, bool ask_user) {
  try {
    const int status = Run(arguments, out, out_is_terminal, err, ask_user);
    workflow::FreeGlobalObject();
    return status;
  } catch (const CommandError& error) {
    err << "korvex-convert: " << error.what() << "\n";
    workflow::FreeGlobalObject();
    return 2;
  } catch (const std::exception& error) {
    err << "korvex-convert: " << error.what() << "\n";
    workflow::FreeGlobalObject();
    return 1;
  }
}

}  // namespace korvex::tools
