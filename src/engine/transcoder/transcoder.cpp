/*
 * Adds inputs and outputs to a transcoding task from optional option records, keeping a copy of
 * each record and, for each input, a probe, both in the order the files were added. AddInput and
 * AddOutput apply a record's options through the dispatcher before opening the file, and any
 * exception becomes the error text and a false result. Once an output is open, its record's extra
 * option text is scanned for new-stream lines, and each one is applied together with its companion
 * codec, preset, size and filter values. Probes point into the inputs' contexts, so CloseFiles and
 * the destructor detach them before the base class closes the files.
 */
#include "engine/transcoder/transcoder.h"

#include <array>
#include <exception>
#include <utility>

#include "engine/options/option_dispatcher.h"
#include "engine/options/option_text.h"
#include "engine/options/record_options.h"
#include "engine/options/transcoder_settings.h"

namespace korvex::engine {

namespace {

// One kind of new-stream line and the option keys dispatched before it; empty entries only pad the
// array.
struct NewStreamLine {
  std::string_view key;
  std::array<std::string_view, 4> companions;  // applied first, in this order
};

constexpr NewStreamLine kNewStreamLines[] = {
    {"newaudio", {"acodec", "apre"}},
    {"newvideo", {"vcodec", "vpre", "s", "vf"}},
    {"newsubtitle", {"scodec", "spre"}},
};

// Each "newaudio", "newvideo" or "newsubtitle" line of the text adds a stream to the output
// just made, with the next unused codec, preset, size and filter lines of its kind, or the
// record's own values when the text has no more.
void AddNewStreams(const std::string& text, OutputPresetList& presets,
                   OptionDispatcher& dispatcher) {
  for (const OptionLine& line : ParseOptionText(text)) {
    for (const NewStreamLine& kind : kNewStreamLines) {
      if (line.key != kind.key) continue;
      for (std::string_view companion : kind.companions) {
        if (companion.empty()) continue;
        std::string value;
        // TakeFirst consumes the value, so the next new stream of the same kind gets the next one.
        // When none is left, the "def_" key (for example "def_vcodec") supplies the value, and an
        // empty value is not dispatched at all.
        if (!presets.TakeFirst(companion, value))
          value = presets.Value("def_" + std::string(companion));
        if (!value.empty()) dispatcher.Dispatch(companion, value);
      }
      dispatcher.Dispatch(line.key, line.value);
    }
  }
}

}  // namespace

TTranscoder::TTranscoder(const TEngineComponent* sender) : TCustomTranscoder(sender) {}
// The base class closes the files.
TTranscoder::~TTranscoder() { DetachProbes(); }

void TTranscoder::DetachProbes() {
  // The probes describe inputs that the files own: detach them first.
  for (auto& probe : probes_) probe->AttachContext(nullptr);
}

void TTranscoder::CloseFiles() {
  DetachProbes();
  TCustomTranscoder::CloseFiles();
}

bool TTranscoder::AddInput(std::string_view file_name, const TInputOptions* options) {
  try {
    std::optional<TInputOptions> record;
    if (options) {
      record = *options;
      // The record is copied, so filling in FileName leaves the caller's record unchanged.
      if (record->FileName.empty()) record->FileName = std::string(file_name);
      ApplyInputOptions(*record, Dispatcher());
    }
    // Nothing is stored when opening fails, so probes_ and input_records_ only grow with opened
    // inputs, and the new probe attaches to the last one.
    if (!OpenInput(file_name)) return false;
    auto probe = std::make_unique<TMediaProbe>();
    probe->AttachContext(InputContext(InputCount() - 1));
    probes_.push_back(std::move(probe));
    input_records_.push_back(std::move(record));
    return true;
  } catch (const std::exception& error) {
    SetErrorText(error.what());
    return false;
  }
}

bool TTranscoder::AddOutput(std::string_view file_name, const TOutputOptions* options) {
  try {
    if (OutputCount() >= kMaxFiles) {
      SetErrorText("max output files " + std::to_string(kMaxFiles) + " reached");
      return false;
    }
    std::optional<TOutputOptions> record;
    OutputPresetList presets;
    if (options) {
      record = *options;
      if (record->FileName.empty()) record->FileName = std::string(file_name);
      presets = ApplyOutputOptions(*record, Dispatcher());
      // Once any output record asks for the hook, the flag stays set.
      if (record->CustomHook) custom_hook_asked_ = true;
    }
    // Without a record the output never joins inputs. The record is stored only after a successful
    // open, so OutputRecord(i) follows the order of the outputs added here.
    if (OpenOutput(file_name, record && record->JoinInputs) < 0) return false;
    output_records_.push_back(record);
    // Streams are added only after the output exists, because each joins the output just made,
    // using the presets its own record produced.
    if (record) AddNewStreams(record->ExtOptions, presets, Dispatcher());
    return true;
  } catch (const std::exception& error) {
    SetErrorText(error.what());
    return false;
  }
}

TMediaProbe& TTranscoder::InputProbe(int index) const {
  // at() throws std::out_of_range on a bad index instead of reading past the end.
  return *probes_.at(static_cast<size_t>(index));
}

const std::optional<TInputOptions>& TTranscoder::InputRecord(int index) const {
  return input_records_.at(static_cast<size_t>(index));
}

const std::optional<TOutputOptions>& TTranscoder::OutputRecord(int index) const {
  return output_records_.at(static_cast<size_t>(index));
}

// Counts the outputs added through AddOutput, not the registered outputs, in which a joined file
// appears once per input.
int TTranscoder::OutputCount() const { return static_cast<int>(output_records_.size()); }

}  // namespace korvex::engine
