#include "platform/format_ini_upgrade.h"

#include <optional>
#include <vector>

#include "platform/ini_document.h"
#include "platform/text.h"

namespace korvex::platform {

namespace {

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The name of a "[name]" header line, read as the INI document reads it; nullopt for any
// other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
  const size_t close = trimmed.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(trimmed.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// One section of the delivered text: the comment lines right above its header, the header and
// its lines up to the next section's comments, blank lines at its end left out.
struct SectionBlock {
  std::string_view name;
  std::vector<std::string_view> lines;
};

std::vector<SectionBlock> SectionBlocks(std::string_view text) {
  const std::vector<std::string_view> lines = Lines(text);
  std::vector<SectionBlock> blocks;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::optional<std::string_view> name = SectionName(lines[i]);
    if (!name) continue;
    size_t first = i;
    while (first > 0 && IsComment(lines[first - 1])) --first;
    size_t end = i + 1;
    while (end < lines.size() && !SectionName(lines[end])) ++end;
    // The next section's comments belong to it.
    size_t last = end;
    while (last > i + 1 && (IsComment(lines[last - 1]) || Trim(lines[last - 1]).empty())) --last;
    blocks.push_back({*name,
                      {lines.begin() + static_cast<std::ptrdiff_t>(first),
                       lines.begin() + static_cast<std::ptrdiff_t>(last)}});
    i = end - 1;
  }
  return blocks;
}

}  // namespace

std::string WithMissingSections(std::string_view copy, std::string_view delivered) {
  const IniDocument present = IniDocument::Parse(copy);
  const std::string eol = copy.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::string merged(copy);
  for (const SectionBlock& block : SectionBlocks(delivered)) {
    if (present.HasSection(block.name)) continue;
    if (!merged.empty() && !merged.ends_with('\n')) merged += eol;
    merged += eol;
    for (std::string_view line : block.lines) {
      merged += line;
      merged += eol;
    }
  }
  return merged;
}

}  // namespace korvex::platform
