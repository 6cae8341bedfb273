// How many threads each decoder and encoder of a conversion gets when the task's own options
// do not say, and the option text that carries the number to a task.
#pragma once

#include <string>

namespace korvex::workflow {

// The processors this process may use; at least 1.
int ProcessorCount();

// One conversion at a time: 0, the libraries use every processor. Several at once: the
// processors shared out among them, at least one each, so that they do not fight over the
// machine.
int CodecThreadsFor(int simultaneous_tasks);

// The option text value of a thread count: "auto" for 0, else the number.
std::string CodecThreadsOption(int threads);

// True when option text (key=value lines, "<CRLF>" or line breaks between them) sets "threads".
bool OptionTextSetsThreads(const std::string& option_text);

// Appends "threads=VALUE" as a line of its own to option text.
void AddThreadsLine(std::string& option_text, const std::string& value);

// Gives a task's decoders (its input's option text) and encoders (its output's) `threads`
// (CodecThreadsFor's count), unless either text sets "threads" itself: the task's own value
// wins.
void DefaultCodecThreads(std::string& input_options, std::string& output_options, int threads);

}  // namespace korvex::workflow
