// The inputs a worker of a job system converts: the files given and listed (each exact path
// once), its share of them (--shard, else the job system's environment), and the output name
// of each when a template names them.
#pragma once

#include <cstdlib>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch_arguments.h"
#include "workflow/input_shards.h"

namespace korvex::tools {

struct WorkerInputs {
  std::vector<std::string> all;    // every distinct input, arguments first, then the lists
  std::vector<std::string> share;  // those of this worker's share, in the same order
  std::optional<workflow::Shard> shard;
  std::string shard_source;  // "--shard", or the environment variables that gave the share
  // Each input's output path, when --output-name is given (folders have none).
  std::map<std::string, std::string> output_of;
};

// nullopt with `error` set when a list cannot be read, the share cannot be found out, or an
// output name cannot be used (every problem of the whole list, one per line). The names of
// all inputs are checked, not only the share's, so that every worker refuses the same plan.
std::optional<WorkerInputs> GatherWorkerInputs(
    const BatchArguments& arguments, const std::string& output_folder, const std::string& extension,
    std::istream& standard_input, const std::function<const char*(const char*)>& variable,
    std::string& error);

}  // namespace korvex::tools
