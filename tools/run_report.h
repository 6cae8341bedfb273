// The --report file: a JSON summary of a worker's run, replaced as a whole (never half
// written). It is first written when the run starts, with "state": "running" and no results,
// so that an unwritable report is found before anything converts; a report still "running"
// after the worker has gone means the worker was killed. At the end it holds every input of
// the share with its outcome:
//   {"state": "ended", "status": 0, "shard": "2/3", "shard_from": "--shard", "inputs": 12,
//    "share_inputs": 4, "counts": {"converted": 3, "skipped": 1, ...},
//    "results": [{"file": ..., "output": ..., "outcome": ..., "reason": ...}, ...]}
#pragma once

#include <optional>
#include <string>

#include "json_progress_view.h"
#include "workflow/input_outcomes.h"

namespace korvex::tools {

// The report's text; `status` nullopt while the run lasts (then `outcomes` is not read).
std::string RunReportJson(const RunStart& start, const workflow::InputOutcomes* outcomes,
                          std::optional<int> status);

// Writes the report into `path`, creating its folder; "" or why it could not be written.
std::string WriteRunReport(const std::string& path, const RunStart& start,
                           const workflow::InputOutcomes* outcomes, std::optional<int> status);

}  // namespace korvex::tools
