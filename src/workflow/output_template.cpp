/*
 * Parses a name template once into pieces of literal text and placeholders, renders each source's
 * relative output name from those pieces, and plans a batch by joining each name to the output
 * folder. Render and PlanOutputs share AbsoluteNormal, so sources, the base folder and the output
 * folder are compared in one lexical form. PlanOutputs gathers every problem before deciding, so
 * one run reports all unusable sources.
 */
#include "workflow/output_template.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "engine/media_file_io.h"

namespace korvex::workflow {

namespace {

namespace fs = std::filesystem;

fs::path AbsoluteNormal(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error).lexically_normal();
  // "/a/b/" names the folder "/a/b".
  if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
  return absolute;
}

// The source's folder relative to the base folder; nullopt when it lies outside.
std::optional<std::string> FolderBelow(const fs::path& source, const std::string& base_folder) {
  const fs::path relative = source.parent_path().lexically_relative(AbsoluteNormal(base_folder));
  // An empty result means no relative path exists, as with a different root; a leading ".." means
  // the source lies above the base folder.
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  return relative.string();
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

}  // namespace

std::optional<OutputTemplate> OutputTemplate::Parse(std::string_view text, std::string& error) {
  static const std::pair<std::string_view, Piece::Kind> kPlaceholders[] = {
      {"{name}", Piece::kName},
      {"{srcext}", Piece::kSourceExtension},
      {"{ext}", Piece::kExtension},
      {"{dir}", Piece::kFolder},
  };
  OutputTemplate result;
  result.text_ = std::string(text);
  const auto fail = [&](const std::string& why) {
    error = "--output-name \"" + std::string(text) + "\": " + why;
    return std::nullopt;
  };
  if (text.empty()) return fail("the template is empty");
  std::string literal;
  // Literal characters gather until a placeholder starts; for "{name}_small.{ext}" the pieces
  // become name, literal "_small." and ext.
  for (size_t at = 0; at < text.size();) {
    if (text[at] == '}') return fail("a \"}\" closes no placeholder");
    if (text[at] != '{') {
      literal += text[at++];
      continue;
    }
    // Placeholders are matched as whole tokens, so "{nam}" or "{name" is reported as an unknown
    // placeholder.
    const auto known =
        std::find_if(std::begin(kPlaceholders), std::end(kPlaceholders),
                     [&](const auto& entry) { return text.substr(at).starts_with(entry.first); });
    if (known == std::end(kPlaceholders)) {
      return fail("unknown placeholder at \"" + std::string(text.substr(at)) +
                  "\" (known: {name}, {srcext}, {ext}, {dir})");
    }
    if (!literal.empty()) result.pieces_.push_back({Piece::kLiteral, std::move(literal)});
    // The moved-from string is in a valid but unspecified state, and clear() makes it empty again
    // for the next literal.
    literal.clear();
    result.pieces_.push_back({known->second, {}});
    result.uses_folder_ = result.uses_folder_ || known->second == Piece::kFolder;
    at += known->first.size();
  }
  if (!literal.empty()) result.pieces_.push_back({Piece::kLiteral, std::move(literal)});
  return result;
}

std::optional<std::string> OutputTemplate::Render(const std::string& source,
                                                  const std::string& base_folder,
                                                  const std::string& extension,
                                                  std::string& error) const {
  const fs::path path = AbsoluteNormal(source);
  std::string rendered;
  for (const Piece& piece : pieces_) {
    switch (piece.kind) {
      case Piece::kLiteral:
        rendered += piece.literal;
        break;
      case Piece::kName:
        rendered += path.stem().string();
        break;
      case Piece::kSourceExtension: {
        const std::string dotted = path.extension().string();
        // The leading dot is dropped; a source without an extension adds nothing.
        rendered += dotted.empty() ? dotted : dotted.substr(1);
        break;
      }
      case Piece::kExtension:
        rendered += extension;
        break;
      case Piece::kFolder: {
        const std::optional<std::string> folder = FolderBelow(path, base_folder);
        if (!folder) {
          error = "is not inside the base folder " + base_folder + " that {dir} is taken from";
          return std::nullopt;
        }
        rendered += *folder;
        break;
      }
    }
  }
  // Normalising first means "{dir}/{name}.{ext}", for a source directly in the base folder, gives
  // "clip.mp4" rather than "./clip.mp4".
  const fs::path name = fs::path(rendered).lexically_normal();
  if (name.has_root_path()) {
    error = "its output name \"" + rendered + "\" is an absolute path, outside the output folder";
    return std::nullopt;
  }
  if (!name.empty() && *name.begin() == "..") {
    error = "its output name \"" + rendered + "\" climbs out of the output folder";
    return std::nullopt;
  }
  // A rendered name ending in a separator, such as "out/", has no file name and is refused here.
  if (!name.has_filename() || name.filename() == "." || name.filename() == "..") {
    error = "its output name \"" + rendered + "\" names no file";
    return std::nullopt;
  }
  return name.string();
}

std::optional<std::vector<PlannedOutput>> PlanOutputs(const std::vector<std::string>& sources,
                                                      const OutputTemplate& name_template,
                                                      const std::string& base_folder,
                                                      const std::string& output_folder,
                                                      const std::string& extension,
                                                      std::vector<std::string>& problems) {
  const fs::path folder = AbsoluteNormal(output_folder);
  std::vector<PlannedOutput> plan;
  std::map<std::string, std::string> writer_of;  // output -> the first source writing it
  std::set<std::string> source_paths;
  // Normalised source names catch a clash by spelling without touching the disk.
  for (const std::string& source : sources) source_paths.insert(AbsoluteNormal(source).string());
  // Source identities are read at most once, and only when some output already exists, so links
  // and other spellings of a source are caught too.
  std::optional<std::set<engine::FileIdentity>> source_files;  // read when first needed

  for (const std::string& source : sources) {
    // A folder is left out when the files are added; it has no output.
    if (IsFolder(source)) continue;
    std::string error;
    const std::optional<std::string> name =
        name_template.Render(source, base_folder, extension, error);
    if (!name) {
      problems.push_back(source + ": " + error);
      continue;
    }
    const std::string output = (folder / *name).lexically_normal().string();
    // emplace keeps the first writer, so the report can name the earlier source that already
    // claimed this output.
    const auto [earlier, added] = writer_of.emplace(output, source);
    if (!added) {
      problems.push_back(source + ": its output " + output + " is also the output of " +
                         earlier->second);
      continue;
    }
    bool is_source = source_paths.contains(output);
    if (!is_source) {
      if (const auto identity = engine::IdentityOfFile(output)) {
        if (!source_files) {
          source_files.emplace();
          for (const std::string& other : sources) {
            if (const auto file = engine::IdentityOfFile(other)) source_files->insert(*file);
          }
        }
        is_source = source_files->contains(*identity);
      }
    }
    if (is_source) {
      problems.push_back(source + ": its output " + output + " is one of the inputs");
      continue;
    }
    plan.push_back({source, output});
  }
  // Any line in `problems`, including one already there before the call, makes the whole plan
  // nullopt.
  if (!problems.empty()) return std::nullopt;
  return plan;
}

}  // namespace korvex::workflow
