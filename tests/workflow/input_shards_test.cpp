#include "workflow/input_shards.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace korvex::workflow {
namespace {

// Lists as job systems get them: plain names, nested folders, names that differ only in one
// character, text that is not UTF-8, and a long generated list.
std::vector<std::vector<std::string>> InputLists() {
  std::vector<std::vector<std::string>> lists = {
      {"a.avi"},
      {"clip1.avi", "clip2.avi", "clip3.avi", "clip10.avi", "clip11.avi"},
      {"/archive/2019/june/clip.avi", "/archive/2019/july/clip.avi", "./relative/x.mp4",
       "relative/x.mp4", "caf\xc3\xa9 au lait.mov", "bad\xff\xfe.avi", " leading blank.mkv"},
  };
  std::vector<std::string> many;
  for (int i = 0; i < 700; ++i)
    many.push_back("/tapes/tape" + std::to_string(i / 50) + "/part" + std::to_string(i) + ".dv");
  lists.push_back(many);
  return lists;
}

// Every input lies in exactly one share, for every count from 1 to 7: together the shares
// are the whole list and no two of them share an input.
TEST(InputShardsTest, SharesAreDisjointAndCoverEveryInput) {
  for (const std::vector<std::string>& list : InputLists()) {
    for (int count = 1; count <= 7; ++count) {
      for (const std::string& input : list) {
        int owners = 0;
        for (int number = 1; number <= count; ++number) owners += InShard(input, {number, count});
        EXPECT_EQ(owners, 1) << input << " among " << count;
      }
    }
  }
}

// The share is the documented hash: a worker built from another version, or a script that
// predicts where a file goes, gets the same answer. (Values worked out independently.)
TEST(InputShardsTest, ShareIsTheDocumentedHashOfThePathAsGiven) {
  EXPECT_EQ(InputPathHash(""), 0xf52a15e9a9b5e89bULL);
  EXPECT_EQ(InputPathHash("/archive/2019/june/clip.avi"), 0xede053f4c2aac6deULL);
  EXPECT_EQ(InputPathHash("bad\xff.avi"), 0xb4f723c81dd7636aULL);
  const std::vector<int> shares = {1, 1, 2, 3, 2, 5, 6};  // of "bad\xff.avi" for N = 1..7
  for (int count = 1; count <= 7; ++count) {
    EXPECT_EQ(ShareOfInput("bad\xff.avi", count), shares[count - 1]) << count;
  }
  // The path as given: another spelling of the same file may fall into another share.
  EXPECT_NE(InputPathHash("relative/x.mp4"), InputPathHash("./relative/x.mp4"));
}

// A long list spreads over the shares: none is empty or holds twice its due.
TEST(InputShardsTest, LongListSpreadsEvenly) {
  const std::vector<std::string> list = InputLists().back();
  for (int count = 2; count <= 7; ++count) {
    std::map<int, int> sizes;
    for (const std::string& input : list) ++sizes[ShareOfInput(input, count)];
    const int due = static_cast<int>(list.size()) / count;
    for (int number = 1; number <= count; ++number) {
      EXPECT_GT(sizes[number], due / 2) << number << " of " << count;
      EXPECT_LT(sizes[number], due * 2) << number << " of " << count;
    }
  }
}

TEST(InputShardsTest, ParsesShareOfCount) {
  const struct {
    const char* text;
    std::optional<Shard> shard;
  } kCases[] = {
      {"1/1", Shard{1, 1}},        {"3/7", Shard{3, 7}},   {"7/7", Shard{7, 7}},
      {"0/3", std::nullopt},       {"4/3", std::nullopt},  {"1/0", std::nullopt},
      {"-1/3", std::nullopt},      {"+1/3", std::nullopt}, {"1/+3", std::nullopt},
      {"1", std::nullopt},         {"1/", std::nullopt},   {"/3", std::nullopt},
      {"1/3/5", std::nullopt},     {" 1/3", std::nullopt}, {"a/b", std::nullopt},
      {"1/1000001", std::nullopt},
  };
  for (const auto& c : kCases) {
    std::string error;
    EXPECT_EQ(ParseShard(c.text, error), c.shard) << c.text;
    if (!c.shard) {
      EXPECT_NE(error.find(std::string("\"") + c.text + "\""), std::string::npos) << error;
    }
  }
}

// ---- the job system's environment ----

struct EnvironmentCase {
  const char* name;
  std::map<std::string, std::string> variables;
  std::optional<int> shard_count;
  std::optional<Shard> shard;  // nullopt: none, or an error when `error` is set
  const char* error;           // a part of the message; nullptr when there is none
};

const EnvironmentCase kEnvironmentCases[] = {
    {"Nothing", {}, std::nullopt, std::nullopt, nullptr},
    {"SlurmFromZero",
     {{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "4"}},
     std::nullopt,
     Shard{1, 4},
     nullptr},
    {"SlurmFromOne",
     {{"SLURM_ARRAY_TASK_ID", "4"},
      {"SLURM_ARRAY_TASK_COUNT", "4"},
      {"SLURM_ARRAY_TASK_MIN", "1"},
      {"SLURM_ARRAY_TASK_MAX", "4"}},
     std::nullopt,
     Shard{4, 4},
     nullptr},
    {"SlurmWithSteps",
     {{"SLURM_ARRAY_TASK_ID", "14"},
      {"SLURM_ARRAY_TASK_COUNT", "3"},
      {"SLURM_ARRAY_TASK_MIN", "10"},
      {"SLURM_ARRAY_TASK_MAX", "18"},
      {"SLURM_ARRAY_TASK_STEP", "4"}},
     std::nullopt,
     Shard{2, 3},
     nullptr},
    {"SlurmIdsWithGaps",
     {{"SLURM_ARRAY_TASK_ID", "3"},
      {"SLURM_ARRAY_TASK_COUNT", "3"},
      {"SLURM_ARRAY_TASK_MIN", "1"},
      {"SLURM_ARRAY_TASK_MAX", "7"}},
     std::nullopt,
     std::nullopt,
     "not evenly spaced"},
    {"SlurmIdPastTheCount",
     {{"SLURM_ARRAY_TASK_ID", "5"}, {"SLURM_ARRAY_TASK_COUNT", "4"}},
     std::nullopt,
     std::nullopt,
     "SLURM_ARRAY_TASK_ID=5 of SLURM_ARRAY_TASK_COUNT=4"},
    {"SlurmIdBelowTheMinimum",
     {{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "4"}, {"SLURM_ARRAY_TASK_MIN", "1"}},
     std::nullopt,
     std::nullopt,
     "not one of the array's 4 task ids from 1"},
    {"SlurmWithoutCount",
     {{"SLURM_ARRAY_TASK_ID", "2"}},
     std::nullopt,
     std::nullopt,
     "SLURM_ARRAY_TASK_COUNT is not set"},
    {"SlurmCountNotANumber",
     {{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_COUNT", "four"}},
     std::nullopt,
     std::nullopt,
     "SLURM_ARRAY_TASK_COUNT must be a whole number"},
    {"KubernetesIndex", {{"JOB_COMPLETION_INDEX", "2"}}, 5, Shard{3, 5}, nullptr},
    {"KubernetesWithoutCount",
     {{"JOB_COMPLETION_INDEX", "2"}},
     std::nullopt,
     std::nullopt,
     "--shard-count"},
    {"KubernetesIndexPastTheCount",
     {{"JOB_COMPLETION_INDEX", "5"}},
     5,
     std::nullopt,
     "JOB_COMPLETION_INDEX must be a whole number from 0 to 4, not \"5\""},
    {"KubernetesNegativeIndex",
     {{"JOB_COMPLETION_INDEX", "-1"}},
     5,
     std::nullopt,
     "JOB_COMPLETION_INDEX must be"},
    {"CountWithoutIndex", {}, 3, std::nullopt, "--shard-count goes with JOB_COMPLETION_INDEX"},
    {"BothSystems",
     {{"JOB_COMPLETION_INDEX", "0"}, {"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "2"}},
     2,
     std::nullopt,
     "both JOB_COMPLETION_INDEX and SLURM_ARRAY_TASK_ID"},
};

class ShardEnvironmentTest : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(ShardEnvironmentTest, GivesTheShareOrSaysWhyNot) {
  const EnvironmentCase& c = GetParam();
  const EnvironmentShard found = ShardFromEnvironment(
      [&c](const char* name) -> const char* {
        const auto value = c.variables.find(name);
        return value == c.variables.end() ? nullptr : value->second.c_str();
      },
      c.shard_count);
  EXPECT_EQ(found.shard, c.shard);
  if (c.error) {
    EXPECT_NE(found.error.find(c.error), std::string::npos) << found.error;
  } else {
    EXPECT_EQ(found.error, "");
  }
  EXPECT_EQ(found.source.empty(), !found.shard.has_value()) << found.source;
}

INSTANTIATE_TEST_SUITE_P(Environments, ShardEnvironmentTest, ::testing::ValuesIn(kEnvironmentCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvex::workflow
