#include "workflow/output_template.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_environment.h"

namespace korvex::workflow {
namespace {

namespace fs = std::filesystem;

TEST(OutputTemplateTest, RefusesTemplatesThatCannotName) {
  const struct {
    const char* text;
    const char* error;
  } kCases[] = {
      {"", "empty"},
      {"{nam}.{ext}", "unknown placeholder at \"{nam}.{ext}\""},
      {"{name}.{EXT}", "unknown placeholder"},
      {"{name", "unknown placeholder"},
      {"name}.{ext}", "\"}\" closes no placeholder"},
  };
  for (const auto& c : kCases) {
    std::string error;
    EXPECT_FALSE(OutputTemplate::Parse(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_NE(error.find(std::string("--output-name \"") + c.text + "\""), std::string::npos);
  }
}

// Each placeholder, folders below the base, sources directly in it, and the names that would
// land outside the output folder.
TEST(OutputTemplateTest, RendersFromTheSourceAlone) {
  const struct {
    const char* text;
    const char* source;
    const char* rendered;  // nullptr: refused
    const char* error;
  } kCases[] = {
      {"{name}.{ext}", "/arch/in/2019/june/clip.avi", "clip.mp4", nullptr},
      {"{dir}/{name}_small.{ext}", "/arch/in/2019/june/clip.avi", "2019/june/clip_small.mp4",
       nullptr},
      {"{dir}/{name}.{ext}", "/arch/in/clip.avi", "clip.mp4", nullptr},
      {"{dir}/{name}.{srcext}.{ext}", "/arch/in/a/b.c.mov", "a/b.c.mov.mp4", nullptr},
      {"{name}{srcext}.{ext}", "/arch/in/noext", "noext.mp4", nullptr},
      {"by-type/{srcext}/{name}.{ext}", "/arch/in/x/y.wav", "by-type/wav/y.mp4", nullptr},
      {"{dir}/{name}.{ext}", "/arch/in/../in/a/clip.avi", "a/clip.mp4", nullptr},
      {"{dir}/{name}.{ext}", "/arch/elsewhere/clip.avi", nullptr, "not inside the base folder"},
      {"{dir}/{name}.{ext}", "/arch/input/clip.avi", nullptr, "not inside the base folder"},
      {"../{name}.{ext}", "/arch/in/clip.avi", nullptr, "climbs out of the output folder"},
      {"a/../../{name}.{ext}", "/arch/in/clip.avi", nullptr, "climbs out"},
      {"/tmp/{name}.{ext}", "/arch/in/clip.avi", nullptr, "is an absolute path"},
      {"{name}/", "/arch/in/clip.avi", nullptr, "names no file"},
      {"{dir}", "/arch/in/clip.avi", nullptr, "names no file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.source);
    std::string error;
    const std::optional<OutputTemplate> parsed = OutputTemplate::Parse(c.text, error);
    ASSERT_TRUE(parsed) << error;
    const std::optional<std::string> rendered = parsed->Render(c.source, "/arch/in/", "mp4", error);
    if (c.rendered) {
      EXPECT_EQ(rendered, std::optional<std::string>(c.rendered)) << error;
    } else {
      EXPECT_FALSE(rendered) << *rendered;
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

class OutputPlanTest : public testing::TempEnvironment {
 protected:
  std::optional<std::vector<PlannedOutput>> Plan(const std::vector<std::string>& sources,
                                                 const char* text, const std::string& out,
                                                 const std::string& extension = "mp4") {
    std::string error;
    const std::optional<OutputTemplate> parsed = OutputTemplate::Parse(text, error);
    EXPECT_TRUE(parsed) << error;
    problems_.clear();
    return PlanOutputs(sources, *parsed, Root() + "/in", out, extension, problems_);
  }
  std::vector<std::string> problems_;
};

// Outputs land in the output folder, relative sources count from the current folder, and a
// folder among the inputs (left out when the files are added) gets no output.
TEST_F(OutputPlanTest, PlansEveryOutputInTheOutputFolder) {
  fs::create_directories(Root() + "/in/folder");
  const std::string relative =
      fs::path(Root() + "/in/b/clip.avi").lexically_relative(fs::current_path()).string();
  const auto plan = Plan({Root() + "/in/a/clip.avi", relative, Root() + "/in/folder"},
                         "{dir}/{name}.{ext}", Root() + "/out/");
  ASSERT_TRUE(plan) << ::testing::PrintToString(problems_);
  ASSERT_EQ(plan->size(), 2u);
  EXPECT_EQ((*plan)[0].output, Root() + "/out/a/clip.mp4");
  EXPECT_EQ((*plan)[1].source, relative);
  EXPECT_EQ((*plan)[1].output, Root() + "/out/b/clip.mp4");
}

// Two inputs that would write one output, an output that is an input (by its name, or by a
// link to it), and a name that cannot be used: all are reported at once, and nothing is planned.
TEST_F(OutputPlanTest, RefusesPlansThatWouldLoseFiles) {
  const std::string in = Root() + "/in";
  WriteFile(in + "/same.mp4", "source");
  fs::create_directories(Root() + "/linked");
  fs::create_hard_link(in + "/same.mp4", Root() + "/linked/same.mp4");
  const auto plan =
      Plan({in + "/a/clip.avi", in + "/a/clip.mov", in + "/same.mp4", Root() + "/elsewhere/x.avi"},
           "{dir}/{name}.{ext}", in);
  EXPECT_FALSE(plan);
  const std::vector<std::string> expected = {
      in + "/a/clip.mov: its output " + in + "/a/clip.mp4 is also the output of " + in +
          "/a/clip.avi",
      in + "/same.mp4: its output " + in + "/same.mp4 is one of the inputs",
      Root() + "/elsewhere/x.avi: is not inside the base folder " + in +
          " that {dir} is taken from",
  };
  EXPECT_EQ(problems_, expected);

  // The same file under another name: a hard link in the output folder.
  EXPECT_FALSE(Plan({in + "/same.mp4"}, "{name}.{ext}", Root() + "/linked"));
  ASSERT_EQ(problems_.size(), 1u);
  EXPECT_NE(problems_[0].find("is one of the inputs"), std::string::npos) << problems_[0];

  // {srcext} tells the two clips apart.
  EXPECT_TRUE(Plan({in + "/a/clip.avi", in + "/a/clip.mov"}, "{dir}/{name}.{srcext}.{ext}",
                   Root() + "/out"));
}

}  // namespace
}  // namespace korvex::workflow
