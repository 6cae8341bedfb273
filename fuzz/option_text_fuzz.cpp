// Option text comes from free-text fields that users type. Whatever it holds, applying it to an
// input or an output must either succeed or end with an engine error: never crash, hang or
// corrupt memory. What it sets is then usable: no negative recording or start time, a sample
// rate and channel count above none, no negative bit rate. A text of odd length goes to an
// input record, one of even length to an output record. Hook modules are left out: loading
// arbitrary libraries is what that option is for, so texts that name one are passed over.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine_exception.h"
#include "engine/frame_hooks/frame_hook_modules.h"
#include "engine/options/option_dispatcher.h"
#include "engine/options/option_text.h"
#include "engine/options/record_options.h"
#include "engine/options/transcoder_settings.h"
#include "engine/options/user_options.h"
#include "fuzz_check.h"

using namespace korvex::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool input_record = size % 2 != 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const OptionLine& line : ParseOptionText(text)) {
    if (line.key == "vhook") return 0;
  }

  TranscoderSettings settings;
  UserOptions options;
  FrameHookModules hooks;
  OptionDispatcher dispatcher(settings, options, hooks);
  try {
    if (input_record) {
      TInputOptions input;
      input.ExtOptions = text;
      ApplyInputOptions(input, dispatcher);
    } else {
      TOutputOptions output;
      output.ExtOptions = text;
      ApplyOutputOptions(output, dispatcher);
    }
  } catch (const EngineException& e) {
    KORVEX_FUZZ_CHECK(e.what()[0] != '\0');
  }
  KORVEX_FUZZ_CHECK(settings.recording_time >= 0);
  KORVEX_FUZZ_CHECK(settings.start_time >= 0);
  KORVEX_FUZZ_CHECK(settings.audio_sample_rate > 0);
  KORVEX_FUZZ_CHECK(settings.audio_channels > 0);
  KORVEX_FUZZ_CHECK(options.CodingDefaults(AVMEDIA_TYPE_VIDEO).bit_rate >= 0);
  KORVEX_FUZZ_CHECK(options.CodingDefaults(AVMEDIA_TYPE_AUDIO).bit_rate >= 0);
  KORVEX_FUZZ_CHECK(settings.stream_maps.size() <= static_cast<size_t>(kMaxStreamMaps));
  KORVEX_FUZZ_CHECK(!hooks.Active());
  return 0;
}
