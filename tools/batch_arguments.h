// The arguments of a batch conversion from the command line: the files, the output format and
// folder, and the edits applied to every file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workflow/format_run_values.h"
#include "workflow/input_shards.h"
#include "workflow/output_template.h"

namespace korvex::tools {

// A watermark as given: text (kind 0) or a BMP picture (kind 1), with its whole seconds.
struct WatermarkArgument {
  int kind = 0;
  std::string text_or_file;
  int x = 0, y = 0;  // pictures only
  int from = 0, to = 0;
};

struct BatchArguments {
  std::string appdata;  // empty: the usual settings folder
  std::optional<int> format_code;
  // Values of the output format's settings for this run only (--size, --video-bitrate, ...).
  workflow::FormatRunValues format_values;
  std::string output_dir;
  std::optional<int64_t> trim_start_us;
  std::optional<int64_t> trim_length_us;
  std::optional<std::array<int, 4>> crop;  // top, left, bottom, right
  std::optional<int> brightness, contrast, saturation, exposure;
  std::vector<WatermarkArgument> watermarks;  // in the order given
  std::optional<bool> size_answer;
  int jobs = 1;  // files converted at once
  bool dry_run = false;
  std::vector<std::string> files;
  std::vector<std::string> lists;  // files of inputs, one path a line; "-" standard input
  // This worker's share of the inputs; without it, the job system's environment may give one.
  std::optional<workflow::Shard> shard;
  std::optional<int> shard_count;  // the count of shares for JOB_COMPLETION_INDEX
  std::optional<workflow::OutputTemplate> output_name;
  std::string base;  // the folder that {dir} of the output name counts from
  bool skip_done = false;
  bool json_progress = false;
  std::string report;  // the JSON summary's file; empty for none
};

// Parses the arguments after the program name. Returns nullopt with `error` set when they do
// not have the documented form or a value is out of its range.
std::optional<BatchArguments> ParseBatchArguments(const std::vector<std::string>& arguments,
                                                  std::string& error);

// The lines that describe the batch form of the command, for the usage text.
extern const char* const kBatchUsage;

}  // namespace korvex::tools
