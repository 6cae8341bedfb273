/*
 * Gathers a worker's inputs in three steps: the file arguments and every list are merged into one
 * distinct list, the worker's share is picked from --shard or else the environment, and each
 * input's output path is planned when a template is given. The first failing step sets `error` and
 * returns nullopt, so no later step runs on a partial result.
 */
#include "batch_inputs.h"

#include "workflow/input_list.h"
#include "workflow/output_template.h"

namespace korvex::tools {

namespace {

// Past this many, the problems of a plan are counted rather than listed.
constexpr size_t kProblemsShown = 20;

// The first problem on the message's first line, the others below it.
std::string ProblemText(const std::vector<std::string>& problems) {
  // Reads `problems.front()`, so it must be called with at least one problem.
  std::string text = "cannot name the outputs, nothing was converted: " + problems.front();
  // With 25 problems, indexes 1 to 19 follow the first, so 20 are listed and "and 5 more" closes
  // the text.
  for (size_t i = 1; i < problems.size() && i < kProblemsShown; ++i) text += "\n  " + problems[i];
  if (problems.size() > kProblemsShown) {
    text += "\n  and " + std::to_string(problems.size() - kProblemsShown) + " more";
  }
  return text;
}

}  // namespace

std::optional<WorkerInputs> GatherWorkerInputs(
    const BatchArguments& arguments, const std::string& output_folder, const std::string& extension,
    std::istream& standard_input, const std::function<const char*(const char*)>& variable,
    std::string& error) {
  WorkerInputs inputs;
  std::vector<std::string> listed;
  for (const std::string& list : arguments.lists) {
    // The first list that cannot be read ends the gathering, with `error` as ReadInputList set it.
    const auto lines = workflow::ReadInputList(list, standard_input, error);
    if (!lines) return std::nullopt;
    listed.insert(listed.end(), lines->begin(), lines->end());
  }
  inputs.all = workflow::DistinctInputs(arguments.files, listed);

  if (arguments.shard) {
    inputs.shard = arguments.shard;
    inputs.shard_source = "--shard";
  } else {
    workflow::EnvironmentShard found =
        workflow::ShardFromEnvironment(variable, arguments.shard_count);
    if (!found.error.empty()) {
      error = found.error;
      return std::nullopt;
    }
    inputs.shard = found.shard;
    inputs.shard_source = found.source;
  }
  // Without a shard, every input is this worker's.
  for (const std::string& input : inputs.all) {
    if (!inputs.shard || workflow::InShard(input, *inputs.shard)) inputs.share.push_back(input);
  }

  if (arguments.output_name) {
    std::vector<std::string> problems;
    const auto plan = workflow::PlanOutputs(inputs.all, *arguments.output_name, arguments.base,
                                            output_folder, extension, problems);
    if (!plan) {
      error = ProblemText(problems);
      return std::nullopt;
    }
    for (const workflow::PlannedOutput& planned : *plan) {
      inputs.output_of.emplace(planned.source, planned.output);
    }
  }
  return inputs;
}

}  // namespace korvex::tools
