// Output names that depend on the input alone, from a template such as "{name}.{ext}" or
// "{dir}/{name}_small.{ext}", relative to the output folder:
//   {name}    the source's file name without its last extension ("clip" for "a/clip.avi")
//   {srcext}  the source's extension without the dot ("avi"; empty when it has none)
//   {ext}     the output format's extension ("mp4")
//   {dir}     the source's folder relative to the base folder ("2019/june"; "." directly in it)
// A name that would leave the output folder (an absolute result, or ".." climbing out of it)
// is refused, as is a source outside the base folder when the template has {dir}.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::workflow {

class OutputTemplate {
 public:
  // nullopt with `error` set for an empty template, an unknown {placeholder} or a lone brace.
  static std::optional<OutputTemplate> Parse(std::string_view text, std::string& error);

  bool UsesFolder() const { return uses_folder_; }
  const std::string& Text() const { return text_; }

  // The output's path relative to the output folder, made lexically normal ("./a.mp4" is
  // "a.mp4"). Paths are taken lexically: made absolute against the current folder, without
  // following links. nullopt with `error` set when the name cannot be used.
  std::optional<std::string> Render(const std::string& source, const std::string& base_folder,
                                    const std::string& extension, std::string& error) const;

 private:
  struct Piece {
    enum Kind { kLiteral, kName, kSourceExtension, kExtension, kFolder } kind = kLiteral;
    std::string literal;
  };
  std::string text_;
  std::vector<Piece> pieces_;
  bool uses_folder_ = false;
};

// An input with its output path.
struct PlannedOutput {
  std::string source;
  std::string output;  // the output folder joined with the rendered name
};

// Renders the output of every source into `output_folder`. Returns nullopt with one line per
// problem in `problems` when any name cannot be used, when two sources would write the same
// output, or when an output is one of the sources (by name or, for an existing file, by its
// identity on disk): such a plan would lose or overwrite files, so nothing may be converted.
std::optional<std::vector<PlannedOutput>> PlanOutputs(const std::vector<std::string>& sources,
                                                      const OutputTemplate& name_template,
                                                      const std::string& base_folder,
                                                      const std::string& output_folder,
                                                      const std::string& extension,
                                                      std::vector<std::string>& problems);

}  // namespace korvex::workflow
