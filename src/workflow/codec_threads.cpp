/*
 * Chooses a thread count per codec from the processors this process may use and how many
 * conversions run at once. It writes that count as a "threads" line into a task's input and output
 * option text, unless either text already sets one.
 */
#include "workflow/codec_threads.h"

#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "engine/options/option_text.h"

namespace korvex::workflow {

int ProcessorCount() {
  // The processors this process may run on, which a container or taskset may limit below
  // what the machine has.
  cpu_set_t set;
  CPU_ZERO(&set);
  // Falls back to the machine's count when the affinity query fails.
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int CodecThreadsFor(int simultaneous_tasks) {
  if (simultaneous_tasks <= 1) return 0;
  // For example, 8 processors and 3 tasks give 2 threads each, while 16 tasks still get 1 each.
  return std::max(1, ProcessorCount() / simultaneous_tasks);
}

std::string CodecThreadsOption(int threads) {
  return threads == 0 ? "auto" : std::to_string(threads);
}

bool OptionTextSetsThreads(const std::string& option_text) {
  const std::vector<engine::OptionLine> lines = engine::ParseOptionText(option_text);
  return std::any_of(lines.begin(), lines.end(),
                     [](const engine::OptionLine& line) { return line.key == "threads"; });
}

void AddThreadsLine(std::string& option_text, const std::string& value) {
  if (!option_text.empty()) option_text += "\n";
  option_text += "threads=" + value;
}

void DefaultCodecThreads(std::string& input_options, std::string& output_options, int threads) {
  // One text setting threads keeps both untouched, so the task's own choice is not contradicted on
  // the other side.
  if (OptionTextSetsThreads(input_options) || OptionTextSetsThreads(output_options)) return;
  const std::string value = CodecThreadsOption(threads);
  AddThreadsLine(input_options, value);
  AddThreadsLine(output_options, value);
}

}  // namespace korvex::workflow
