// A settings folder's copy of the format profiles is edited by users and other programs, and
// every start brings it up to date with the delivered profiles. For any copy and any delivered
// text: the copy's bytes stay at the front, every delivered section can be read afterwards, and
// a second update adds nothing (no start makes the file grow again).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/format_ini_upgrade.h"
#include "platform/ini_document.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string delivered = provider.ConsumeRandomLengthString(size);
  const std::string copy = provider.ConsumeRemainingBytesAsString();
  using korvex::platform::WithMissingSections;
  const std::string merged = WithMissingSections(copy, delivered);

  KORVEX_FUZZ_CHECK(std::string_view(merged).starts_with(copy));
  KORVEX_FUZZ_CHECK(WithMissingSections(merged, delivered) == merged);
  const korvex::platform::IniDocument document = korvex::platform::IniDocument::Parse(merged);
  std::string_view rest = delivered;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = korvex::platform::Trim(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const size_t close = line.find(']');
    if (line.starts_with('[') && close != std::string_view::npos) {
      KORVEX_FUZZ_CHECK(document.HasSection(korvex::platform::Trim(line.substr(1, close - 1))));
    }
  }
  return 0;
}
