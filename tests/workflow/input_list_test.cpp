#include "workflow/input_list.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/temp_environment.h"

namespace korvex::workflow {
namespace {

using Lines = std::vector<std::string>;

// One path a line, whether the list was written on Linux or Windows; blanks belong to names.
TEST(InputListTest, OnePathALine) {
  EXPECT_EQ(InputListLines(""), Lines{});
  EXPECT_EQ(InputListLines("a.avi"), Lines{"a.avi"});
  EXPECT_EQ(InputListLines("a.avi\n\nb c.avi \r\n\r\n/x/\xff.mp4\n"),
            (Lines{"a.avi", "b c.avi ", "/x/\xff.mp4"}));
  EXPECT_EQ(InputListLines(" \n\t\n"), (Lines{" ", "\t"}));
}

// Arguments come first, then the list; a path given twice is kept where it first appears.
TEST(InputListTest, DistinctInputsKeepTheirFirstPlace) {
  EXPECT_EQ(DistinctInputs({"b", "a", "b"}, {"c", "a", "d", "c"}), (Lines{"b", "a", "c", "d"}));
}

class InputListFileTest : public testing::TempEnvironment {};

TEST_F(InputListFileTest, ReadsAFileOrStandardInput) {
  WriteFile(Root() + "/list.txt", "one.avi\ntwo.avi\n");
  std::istringstream standard_input("three.avi\r\n");
  std::string error;
  EXPECT_EQ(ReadInputList(Root() + "/list.txt", standard_input, error),
            (Lines{"one.avi", "two.avi"}));
  EXPECT_EQ(ReadInputList("-", standard_input, error), Lines{"three.avi"});

  EXPECT_FALSE(ReadInputList(Root() + "/missing.txt", standard_input, error));
  EXPECT_EQ(error,
            "cannot read the list of inputs " + Root() + "/missing.txt: No such file or directory");
  EXPECT_FALSE(ReadInputList(Root(), standard_input, error)) << "a folder is no list";
}

}  // namespace
}  // namespace korvex::workflow
