/*
 * Finds the identity of the output's file and compares it with the identity of each input's file,
 * throwing on the first match and naming that input.
 */
#include "engine/transcoder/output_file_checks.h"

#include <optional>
#include <string>

#include "engine/engine_exception.h"
#include "engine/file_names.h"
#include "engine/media_file_io.h"

namespace korvex::engine {

void RefuseInputAsOutput(const std::vector<InputFile>& inputs, std::string_view file_name) {
  const std::optional<FileIdentity> output = IdentityOfFile(file_name);
  // When no identity is found for the output name, nothing is compared and the output is accepted.
  if (!output) return;
  for (const InputFile& input : inputs) {
    if (IdentityOfInput(*input.context) != output) continue;
    throw EngineException(std::string(file_name) + ": the output would overwrite the input " +
                          FileNameFromLibrary(input.context->url) + "; choose another output file");
  }
}

}  // namespace korvex::engine
