#include "workflow/job_options_user_values.h"

#include <optional>

#include "workflow/format_catalogue.h"
#include "workflow/format_defaults.h"

namespace korvex::workflow {

namespace {

platform::IniDocument FactoryDefaultSection(const FormatProfile& profile) {
  platform::IniDocument document;
  const std::string description = FormatCatalogue().NameOfCode(profile.Code()).value_or("");
  for (const auto& [key, value] :
       ConfirmedSectionWrites(profile, description, FactoryDefaultChoices(profile))) {
    document.Set(profile.Section(), key, value);
  }
  return document;
}

}  // namespace

UserFormatValues::UserFormatValues(const platform::IniFile& app_ini, const FormatProfile& profile)
    : section_(profile.Section()), values_(app_ini.Load()) {
  const platform::IniDocument factory = FactoryDefaultSection(profile);
  if (!values_.HasSection(section_)) {
    values_ = factory;
    return;
  }
  // A section written by hand or by an older version may lack keys: without "paraAudioEncoder"
  // a video format would convert without sound, without "paraVideoEncoder" into sound only.
  // Each missing key takes the format's factory default; a key stored, even empty, stays the
  // user's choice. A default the profile leaves empty (no list to choose from) fills nothing,
  // so the key keeps its default of the build.
  for (const std::string& key : factory.Keys(section_)) {
    if (values_.Get(section_, key)) continue;
    const std::optional<std::string> value = factory.Get(section_, key);
    if (value && !value->empty()) values_.Set(section_, key, *value);
  }
}

std::string UserFormatValues::Value(std::string_view key, std::string_view default_value) const {
  return values_.Get(section_, key).value_or(std::string(default_value));
}

}  // namespace korvex::workflow
