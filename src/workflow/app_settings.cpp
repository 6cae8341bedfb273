/*
 * Reads and writes the application's INI settings through the single IniFile the object holds.
 * Each getter passes its key's default to the file and, for some keys, replaces or raises the
 * stored value before returning it, while each setter writes its value straight back.
 */
#include "workflow/app_settings.h"

#include <algorithm>

#include "platform/app_paths.h"

namespace korvex::workflow {

namespace {

// SetChosenFormat writes the name and the code together, so both keys are changed by the same
// call.
constexpr const char* kFormatNameKey = "FormatName";
constexpr const char* kFormatCodeKey = "FormatCode";
constexpr const char* kPriorityKey = "priority";
constexpr const char* kSimultaneousKey = "simultaneous";
constexpr const char* kVolumeKey = "volume";
constexpr const char* kMuteKey = "mute";
constexpr const char* kAddFilterKey = "addfilter";
// A stored volume outside 0..kMaxVolume reads as this value: a stored 200 or -5 shows as 64, while
// 128 shows as 128.
constexpr int kVolumeShownWhenOutOfRange = 64;
constexpr int kMaxVolume = 128;

}  // namespace

AppSettings::AppSettings(std::string app_ini_path) : ini_(std::move(app_ini_path)) {}

// Any value other than kOutput, which is kSnapshot, maps to the snapshot key.
const char* AppSettings::FolderKey(FolderSetting which) {
  return which == FolderSetting::kOutput ? "OutPutDir" : "SnapOutPutDir";
}

// Both folder settings fall back to the same platform default folder when their key is missing.
std::string AppSettings::Folder(FolderSetting which) const {
  return ini_.ReadString(kSettingsSection, FolderKey(which), platform::DefaultOutputFolder());
}

void AppSettings::SetFolder(FolderSetting which, const std::string& folder) {
  ini_.WriteString(kSettingsSection, FolderKey(which), folder);
}

std::string AppSettings::FormatName(const std::string& default_name) const {
  return ini_.ReadString(kSettingsSection, kFormatNameKey, default_name);
}

int AppSettings::FormatCode() const {
  return ini_.ReadInteger(kSettingsSection, kFormatCodeKey, kDefaultFormatCode);
}

void AppSettings::SetChosenFormat(const std::string& name, int code) {
  ini_.WriteString(kSettingsSection, kFormatNameKey, name);
  ini_.WriteInteger(kSettingsSection, kFormatCodeKey, code);
}

// The default 1 is Normal in the numbering ApplyPriority maps to thread priorities.
int AppSettings::Priority() const { return ini_.ReadInteger(kSettingsSection, kPriorityKey, 1); }

void AppSettings::SetPriority(int priority) {
  ini_.WriteInteger(kSettingsSection, kPriorityKey, priority);
}

// A stored count is raised to at least 1: a stored 0 or -3 gives 1, and a stored 4 gives 4.
int AppSettings::Simultaneous() const {
  return std::max(1, ini_.ReadInteger(kSettingsSection, kSimultaneousKey, 1));
}

void AppSettings::SetSimultaneous(int count) {
  ini_.WriteInteger(kSettingsSection, kSimultaneousKey, count);
}

int AppSettings::PlayerVolume() const {
  // The default 0 lies inside the range, so a missing key shows as volume 0 rather than 64.
  int volume = ini_.ReadInteger(kSettingsSection, kVolumeKey, 0);
  return volume < 0 || volume > kMaxVolume ? kVolumeShownWhenOutOfRange : volume;
}

void AppSettings::SetPlayerVolume(int volume) {
  ini_.WriteInteger(kSettingsSection, kVolumeKey, volume);
}

// Only a stored integer equal to 1 counts as muted; any other number, and a missing key read as 0,
// counts as not muted.
bool AppSettings::Mute() const { return ini_.ReadInteger(kSettingsSection, kMuteKey, 0) == 1; }

void AppSettings::SetMute(bool mute) { ini_.WriteBool(kSettingsSection, kMuteKey, mute); }

bool AppSettings::KeepAwake() const { return ini_.ReadBool(kSettingsSection, "keepAwake", true); }

bool AppSettings::NotifyWhenDone() const {
  return ini_.ReadBool(kSettingsSection, "notifyDone", true);
}

std::string AppSettings::AddFilter() const {
  return ini_.ReadString(kSettingsSection, kAddFilterKey, "");
}

void AppSettings::SetAddFilter(const std::string& name) {
  ini_.WriteString(kSettingsSection, kAddFilterKey, name);
}

std::string AppSettings::WindowGeometry() const {
  return ini_.ReadString(kWindowSection, "MainWindow", "");
}

void AppSettings::SetWindowGeometry(const std::string& geometry) {
  ini_.WriteString(kWindowSection, "MainWindow", geometry);
}

bool AppSettings::SnapFullSize() const {
  return ini_.ReadBool(kSettingsSection, "snapFullSize", true);
}
bool AppSettings::SnapSmallSize() const {
  return ini_.ReadBool(kSettingsSection, "snapSmallSize", true);
}
bool AppSettings::SnapBmp() const { return ini_.ReadBool(kSettingsSection, "snapBmp", true); }
bool AppSettings::SnapJpg() const { return ini_.ReadBool(kSettingsSection, "snapJpg", true); }
int AppSettings::JpgQuality() const { return ini_.ReadInteger(kSettingsSection, "jpgCmp", 30); }

// The group number becomes the key text, so group 3 is read from key "3" of the "lstformat"
// section.
bool AppSettings::GroupCollapsed(int group) const {
  return ini_.ReadBool(kGroupStatesSection, std::to_string(group), true);
}

void AppSettings::SetGroupCollapsed(int group, bool collapsed) {
  ini_.WriteBool(kGroupStatesSection, std::to_string(group), collapsed);
}

}  // namespace korvex::workflow
