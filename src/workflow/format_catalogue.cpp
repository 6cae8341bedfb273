/*
 * Holds the output format names by group and slot. Refill resets every group and then fills the
 * names from the fixed tables. NameOfCode reads a code as group code / 100 and slot code % 100.
 * Requests out of range give an empty name instead of failing.
 */
#include "workflow/format_catalogue.h"

namespace korvex::workflow {

namespace {

struct Entry {
  int group;
  int slot;
  const char* name;
};

constexpr const char* kGroupNames[] = {
    "Quick Time Video - MOV",
    "General Video formates",
    "General Audio formates",
    "Web and Device Video formats",
};

constexpr Entry kFormats[] = {
    {0, 0, "MOV - Quick Time Video (*.mov)"},
    {1, 0, "MPEG-1 Video (*.mpg)"},
    {1, 1, "MPEG-2 Video (*.mpg)"},
    {1, 2, "MPEG-4 Video (*.mp4)"},
    {1, 3, "H.264/MPEG-4 AVC Video (*.mp4)"},
    {1, 4, "AVI Video (*.avi)"},
    {1, 5, "WMV Video (*.wmv)"},
    {1, 6, "Divx Video (*.avi)"},
    {1, 7, "Xvid Video (*.avi)"},
    {1, 8, "DV - NTSC -Digital Video Format (*.dv)"},
    {1, 9, "DV - PAL -Digital Video Format (*.dv)"},
    {2, 0, "MP3 MPEG Layer-3 Audio (*.mp3)"},
    {2, 1, "AAC Advenced Audio Codec (*.aac)"},
    {2, 2, "M4A MPEG-4 Audio (*.m4a)"},
    {2, 3, "WMA - Windows Meida Audio (*.wma)"},
    {2, 4, "WAV - Waveform Audio (*.wav)"},
    {2, 5, "OGG Vorbis Audio Codec (*.ogg)"},
    {2, 6, "AC-3 Audio Codec (*.ac3)"},
    {2, 7, "Opus Audio (*.opus)"},
    {2, 8, "FLAC Lossless Audio (*.flac)"},
    {3, 0, "H.265/HEVC Video (*.mp4)"},
    {3, 1, "WebM VP9 Video (*.webm)"},
    {3, 2, "AV1 Video (*.webm)"},
    {3, 3, "Animated GIF (*.gif)"},
};

// The empty name returned by reference for requests out of range; it lives for the whole program,
// so that reference stays valid.
const std::string kNone;

}  // namespace

FormatCatalogue::FormatCatalogue() { Refill(); }

void FormatCatalogue::Refill() {
  // Cleared first, so a refill leaves no names from before.
  groups_ = {};
  for (size_t g = 0; g < std::size(kGroupNames); ++g) groups_[g].name = kGroupNames[g];
  for (const Entry& entry : kFormats) groups_[entry.group].formats[entry.slot] = entry.name;
}

int FormatCatalogue::GroupCount() const {
  int count = 0;
  while (count < kGroupSlots && !groups_[count].name.empty()) ++count;
  return count;
}

const std::string& FormatCatalogue::GroupName(int group) const {
  if (group < 0 || group >= kGroupSlots) return kNone;
  return groups_[group].name;
}

const std::string& FormatCatalogue::FormatName(int group, int slot) const {
  if (group < 0 || group >= kGroupSlots || slot < 0 || slot >= kFormatSlots) return kNone;
  return groups_[group].formats[slot];
}

std::vector<int32_t> FormatCatalogue::FormatCodes(int group) const {
  std::vector<int32_t> codes;
  if (group < 0 || group >= kGroupSlots) return codes;
  for (int slot = 0; slot < kFormatSlots; ++slot) {
    // Only filled slots give codes, so gaps between slots are skipped.
    if (!groups_[group].formats[slot].empty()) codes.push_back(Code(group, slot));
  }
  return codes;
}

std::optional<std::string> FormatCatalogue::NameOfCode(int32_t code) const {
  if (code < 0) return std::nullopt;
  // Example: 203 gives group 2, slot 3, "WMA - Windows Meida Audio (*.wma)"; a code whose slot is
  // empty or out of range gives nullopt.
  const std::string& name = FormatName(code / 100, code % 100);
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace korvex::workflow
