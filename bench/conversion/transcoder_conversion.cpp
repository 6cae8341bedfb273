#include "transcoder_conversion.h"

#include <stdexcept>

#include "engine/engine_exception.h"
#include "engine/library_loader.h"
#include "engine/options/task_options.h"
#include "engine/transcoder/transcoder.h"
#include "engine/transcoder/transcoder_callouts.h"

namespace korvex::bench {

namespace {

// Takes the progress reports as the converter does, so that the status line is made as it is
// in the application, and shows none of them.
class SilentProgress : public engine::TranscoderCallouts {
 public:
  bool HasProgressHandler() const override { return true; }
};

}  // namespace

bool LoadConverterLibraries(std::string& error) {
  engine::TLibraryLoader& loader = engine::TLibraryLoader::Instance();
  if (loader.LoadLibs(engine::kConverterLibraries)) return true;
  error = loader.LastLoadError();
  return false;
}

void ConvertWithTranscoder(const std::string& input, const std::string& output,
                           const std::string& output_options, bool pipelined) {
  engine::TOutputOptions record;
  record.ExtOptions = output_options;
  engine::TTranscoder transcoder;
  SilentProgress progress;
  transcoder.SetCallouts(&progress);
  transcoder.SetPipelined(pipelined);
  try {
    if (!transcoder.AddInput(input) || !transcoder.AddOutput(output, &record))
      throw std::runtime_error(transcoder.ErrorText());
    transcoder.Transcode();
  } catch (const engine::EngineException& error) {
    throw std::runtime_error(error.what());
  }
  if (!transcoder.Finished()) throw std::runtime_error("the transcoder stopped before the end");
}

}  // namespace korvex::bench
