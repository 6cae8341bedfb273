// The texts the progress window shows for a task's progress report, and the times behind them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/converter/converter_events.h"

namespace korvex::workflow {

struct ProgressLabels {
  int TaskIndex = -1;
  // Share of the task's length converted, 0..100; -1 when the length is not known, so that no
  // percentage can be given.
  int Percent = -1;
  std::string Time;             // seconds converted: "12 Second"
  std::string Length;           // the task's length: "60 Second"; empty when not known
  std::string Size;             // kilobytes written: "345 kb"
  std::string Progress;         // the task among the run's tasks: "[1/3]"
  std::string Output;           // the source path, shortened by OutputLabel
  int64_t CurrentDuration = 0;  // microseconds of the task's media converted
  int64_t TotalDuration = -1;   // microseconds the task is expected to convert; -1 unknown
};

ProgressLabels MakeProgressLabels(const engine::TProgressInfo& info, int tasks_count,
                                  const std::string& source_path);

// The path itself up to 50 characters; a longer one gives its first 44 characters, "..", and
// its extension with the dot. Characters are counted as whole UTF-8 sequences, never cut.
std::string OutputLabel(const std::string& source_path);

}  // namespace korvex::workflow
