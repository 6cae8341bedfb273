#include "raw_conversion.h"

#include <ostream>

#include "engine/engine_exception.h"
#include "engine/library_loader.h"
#include "engine/options/task_options.h"
#include "engine/transcoder/transcoder.h"
#include "engine/transcoder/transcoder_callouts.h"
#include "platform/app_paths.h"
#include "platform/staged_file.h"
#include "status_line.h"
#include "stop_signals.h"
#include "warning_printer.h"

namespace korvex::tools {

namespace {

using engine::TranscodeProgress;

// Shows every progress report's status line. On a terminal the line is rewritten in place with
// a carriage return (blanking what a longer line before it left); elsewhere, as when the output
// goes to a file or a pipe, each report is a line of its own.
class StatusLinePrinter : public engine::TranscoderCallouts {
 public:
  StatusLinePrinter(std::ostream& out, bool terminal)
      : out_(out), terminal_(terminal), status_(out) {}

  bool HasProgressHandler() const override { return true; }

  void Progress(const TranscodeProgress& progress) override {
    const std::string& line = progress.StatusLine;
    if (line.empty() && !progress.Final) return;
    if (terminal_) {
      status_.Rewrite(line);
      if (progress.Final) status_.End();
    } else {
      out_ << line << '\n';
      out_.flush();
    }
  }

 private:
  std::ostream& out_;
  const bool terminal_;
  StatusLine status_;
};

}  // namespace

int RunRawConversion(const RawConversion& task, std::ostream& out, bool out_is_terminal,
                     std::ostream& err) {
  engine::TLibraryLoader& loader = engine::TLibraryLoader::Instance();
  loader.SetLibraryFolder(platform::ExecutableFolder() + "/LibAV");
  if (!loader.LoadLibs(engine::kConverterLibraries)) {
    err << "korvex-convert: " << loader.LastLoadError() << "\n";
    return 1;
  }

  engine::TInputOptions input;
  input.ExtOptions = task.input_options;
  engine::TOutputOptions output;
  output.ExtOptions = task.output_options;

  WarningPrinter warnings(err);
  engine::TTranscoder transcoder;
  StatusLinePrinter printer(out, out_is_terminal);
  transcoder.SetCallouts(&printer);
  // A stop signal ends the conversion where it is, and its file stays playable; a second one
  // ends the program at once without it.
  const StopSignals signals([] { platform::DiscardPendingStagedFiles(); },
                            [&transcoder] { transcoder.RequestStop(); });
  std::string failure;
  try {
    if (!transcoder.AddInput(task.input, &input) || !transcoder.AddOutput(task.output, &output)) {
      failure = transcoder.ErrorText();
    } else {
      transcoder.Transcode();
      transcoder.CloseFiles();  // the output gets its name only now
      if (!transcoder.Finished())
        failure = transcoder.StopRequested() ? "the conversion was stopped"
                                             : "the conversion did not finish";
    }
  } catch (const engine::EngineException& error) {
    failure = error.what();
  }
  if (failure.empty()) return 0;
  // What the libraries say as the codecs and files close comes before the reason, which stays
  // the last line. A failed conversion's output is removed then.
  transcoder.CloseCodecs();
  transcoder.CloseFiles();
  err << "korvex-convert: " << failure << "\n";
  return 1;
}

}  // namespace korvex::tools
