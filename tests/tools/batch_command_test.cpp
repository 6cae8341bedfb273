// korvex-convert FILE... as a command: what it refuses, what it leaves out, what --dry-run
// prints, and that the user's settings stay as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "convert_command.h"
#include "engine/media_probe.h"
#include "fixtures/decoded_media.h"
#include "fixtures/sample_media.h"
#include "support/special_files.h"
#include "support/temp_environment.h"

namespace korvex::testing {
namespace {

namespace fs = std::filesystem;
using fixtures::Sample;
using fixtures::SamplePath;

constexpr const char* kSettingsName = "korvexavimovconverter.ini";
constexpr const char* kProfilesName = "korvexavimovformat.ini";

// The lines of `text` that start with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// ---- arguments that cannot be used ----

struct BadArguments {
  const char* name;
  std::vector<std::string> arguments;  // "#" at the start of one stands for the test's folder
  bool with_file;                      // a good source is given after the arguments
  std::vector<std::string> named;      // what the message must name
};

void PrintTo(const BadArguments& bad, std::ostream* out) { *out << bad.name; }

const BadArguments kBadArguments[] = {
    {"BrightnessAboveRange", {"--brightness", "600"}, true, {"--brightness", "600"}},
    {"ExposureBelowRange", {"--exposure", "-256"}, true, {"--exposure", "-256"}},
    {"TrimNotSeconds", {"--trim", "x"}, true, {"--trim", "\"x\""}},
    {"CropOfThreeMargins", {"--crop", "1,2,3"}, true, {"--crop", "1,2,3"}},
    {"TextEndingBeforeItStarts", {"--text", "a,5,2"}, true, {"--text", "a,5,2"}},
    {"UnknownOption", {"--frobnicate", "1"}, true, {"--frobnicate"}},
    {"NoFiles", {}, false, {"no files"}},
    {"OptionWithoutValue", {"--brightness"}, false, {"--brightness", "value"}},
    {"SizeAnswerMaybe", {"--size-answer", "maybe"}, true, {"--size-answer"}},
    {"NoJobsAtOnce", {"--jobs", "0"}, true, {"--jobs", "\"0\""}},
    {"JobsNotANumber", {"--jobs", "many"}, true, {"--jobs", "\"many\""}},
    {"JobsAboveRange", {"--jobs", "65"}, true, {"--jobs", "\"65\""}},
    {"MissingImage", {"--image", "#/missing.bmp,1,2,3,4"}, true, {"#/missing.bmp"}},
    {"UnknownFormatCode", {"--format", "999"}, true, {"999"}},
    {"OutputFolderUnderAFile", {"--output-dir", "#/plain-file/out"}, true, {"#/plain-file/out"}},
    {"ShardZero", {"--shard", "0/3"}, true, {"--shard", "\"0/3\""}},
    {"ShardPastItsCount", {"--shard", "4/3"}, true, {"--shard", "\"4/3\""}},
    {"ShardWithShardCount", {"--shard", "1/2", "--shard-count", "2"}, true, {"--shard-count"}},
    {"ShardCountWithoutIndex", {"--shard-count", "3"}, true, {"JOB_COMPLETION_INDEX"}},
    {"ProgressXml", {"--progress", "xml"}, true, {"--progress", "\"xml\""}},
    {"SkipDoneWithoutNames", {"--skip-done"}, true, {"--skip-done", "--output-name"}},
    {"UnknownPlaceholder", {"--output-name", "{stem}.{ext}"}, true, {"{stem}"}},
    {"FolderWithoutBase", {"--output-name", "{dir}/{name}.{ext}"}, true, {"{dir}", "--base"}},
    {"NameClimbingOut", {"--output-name", "../{name}.{ext}"}, true, {"climbs out"}},
    {"MissingList", {"--list", "#/missing.txt"}, false, {"#/missing.txt"}},
    {"ReportOnDryRun", {"--dry-run", "--report", "#/r.json"}, true, {"--dry-run", "--report"}},
    {"ReportUnderAFile", {"--report", "#/plain-file/r.json"}, true, {"#/plain-file/r.json"}},
};

class BatchBadArgumentsTest : public TempEnvironment,
                              public ::testing::WithParamInterface<BadArguments> {
 protected:
  std::string Placed(const std::string& text) const {
    return text.rfind('#', 0) == 0 ? Root() + text.substr(1) : text;
  }
};

// Exit status 2, a message naming the problem, and nothing converted.
TEST_P(BatchBadArgumentsTest, ExitsWithTwoNamingTheProblem) {
  const BadArguments& bad = GetParam();
  WriteFile(Root() + "/plain-file", "not a folder");
  const std::string folder = Root() + "/out";
  std::vector<std::string> arguments = {"--output-dir", folder};
  for (const std::string& argument : bad.arguments) arguments.push_back(Placed(argument));
  if (bad.with_file) arguments.push_back(SamplePath(Sample::kWavTone));

  const CommandResult result = RunConvert(arguments, Root());
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_EQ(result.err.rfind("korvex-convert: ", 0), 0u) << result.err;
  const std::string first_line = result.err.substr(0, result.err.find('\n'));
  for (const std::string& named : bad.named) {
    EXPECT_NE(first_line.find(Placed(named)), std::string::npos) << first_line;
  }
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(FolderEntries(folder).empty());
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchBadArgumentsTest, ::testing::ValuesIn(kBadArguments),
                         [](const auto& info) { return std::string(info.param.name); });

class BatchCommandTest : public TempEnvironment {
 protected:
  static std::string Stem(Sample sample) {
    return fs::path(fixtures::SampleFileName(sample)).stem().string();
  }
};

// ---- files left out ----

// Files that cannot become jobs are each named once with the reason; the others convert, and
// the status says that not everything was converted. A file given twice is one job. A named
// pipe, which would keep the batch waiting for a writer, is one of those left out.
TEST_F(BatchCommandTest, LeavesOutWhatIsNoMediaAndConvertsTheRest) {
  const std::string folder = Root() + "/a folder";
  fs::create_directories(folder);
  const std::string missing = Root() + "/missing.avi";
  const std::string pipe = Root() + "/pipe.avi";
  korvex::testing::MakeNamedPipe(pipe);
  const std::vector<std::pair<std::string, std::string>> left_out = {
      {folder, "is a folder"},
      {SamplePath(Sample::kNotMedia), "Invalid data found when processing input"},
      {missing, "No such file or directory"},
      {SamplePath(Sample::kTruncatedMp4), "Invalid data found when processing input"},
      {pipe, "Is a named pipe (FIFO), not a regular file or block device"},
  };
  const std::vector<std::string> good = {SamplePath(Sample::kAviMpeg4Mp3),
                                         SamplePath(Sample::kWavTone)};
  const std::string output = Root() + "/out";
  const CommandResult result = RunConvert(
      {"--format", "200", "--output-dir", output, good[0], left_out[0].first, left_out[1].first,
       good[1], left_out[2].first, left_out[3].first, left_out[4].first, good[0]},
      Root());

  EXPECT_EQ(result.status, 1) << result.err;
  for (const auto& [file, reason] : left_out) {
    EXPECT_EQ(LinesStartingWith(result.err, "korvex-convert: " + file + ": ").size(), 1u)
        << file << "\n"
        << result.err;
    EXPECT_NE(result.err.find("korvex-convert: " + file + ": " + reason + ", left out\n"),
              std::string::npos)
        << result.err;
  }
  for (const std::string& file : good) {
    EXPECT_TRUE(LinesStartingWith(result.err, "korvex-convert: " + file).empty()) << result.err;
  }
  EXPECT_EQ(LinesStartingWith(result.out, "[1/2]").size(), 1u) << result.out;
  EXPECT_EQ(LinesStartingWith(result.out, "[2/2]").size(), 1u) << result.out;

  const std::vector<std::string> expected = {Stem(Sample::kAviMpeg4Mp3) + "_(new).mp3",
                                             Stem(Sample::kWavTone) + "_(new).mp3"};
  ASSERT_EQ(FolderEntries(output), expected);
  engine::TMediaProbe probe;
  ASSERT_TRUE(probe.LoadAVLib(Root())) << probe.LastErrMsg();
  for (const std::string& name : expected) {
    ASSERT_TRUE(probe.LoadFile(output + "/" + name)) << probe.LastErrMsg();
    EXPECT_EQ(probe.FormatName(), "mp3");
    EXPECT_EQ(probe.AudioStreamCount(), 1);
  }
}

// A trim that starts past the end of its source leaves the file out with the reason (in the
// warning that lists the files left out) and writes nothing.
TEST_F(BatchCommandTest, TrimStartingPastTheEndFails) {
  const std::string source = SamplePath(Sample::kAviMpeg4Mp3);
  const std::string output = Root() + "/out";
  const CommandResult result =
      RunConvert({"--format", "104", "--output-dir", output, "--trim", "99999,1", source}, Root());
  EXPECT_EQ(result.status, 1) << result.err;
  const std::vector<std::string> lines = LinesStartingWith(result.err, source + ": ");
  ASSERT_EQ(lines.size(), 1u) << result.err;
  EXPECT_NE(lines[0].find("the start time 99999.0 s lies past the end of the file (2.0 s)"),
            std::string::npos)
      << lines[0];
  EXPECT_TRUE(FolderEntries(output).empty());
}

// ---- runs side by side ----

// Four batches started at once on the same source and output folder each take names of their
// own: every converted file survives, whole, and every run reports success.
TEST_F(BatchCommandTest, ConcurrentRunsKeepEveryFile) {
  const std::string output = Root() + "/out";
  const std::vector<std::string> arguments = {"--format", "104", "--output-dir", output,
                                              SamplePath(Sample::kAviMpeg4Mp3)};
  std::vector<std::unique_ptr<RunningConvert>> runs;
  for (int i = 0; i < 4; ++i) {
    const std::string scratch = Root() + "/run" + std::to_string(i);
    fs::create_directories(scratch);
    runs.push_back(std::make_unique<RunningConvert>(arguments, scratch));
  }
  for (const auto& run : runs) {
    const std::optional<CommandResult> result = run->Wait(std::chrono::seconds(300));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 0) << result->err;
  }
  const std::string stem = Stem(Sample::kAviMpeg4Mp3);
  const std::vector<std::string> expected = {stem + "_(new).avi", stem + "_(new_1).avi",
                                             stem + "_(new_2).avi", stem + "_(new_3).avi"};
  ASSERT_EQ(FolderEntries(output), expected);
  for (const std::string& name : expected) {
    EXPECT_NO_THROW(fixtures::DecodePictures(output + "/" + name, {49})) << name;
  }
}

// Files converted two at a time each end in a file of their own, made from their own source
// (its picture size), with one line each saying it is done.
TEST_F(BatchCommandTest, TwoAtATimeEachFileGetsItsOwnOutput) {
  const std::string output = Root() + "/out";
  const Sample samples[] = {Sample::kAviMpeg4Mp3, Sample::kMkvVideoOnly, Sample::kMp4H264Aac};
  std::vector<std::string> arguments = {"--format", "104", "--output-dir", output, "--jobs", "2"};
  for (Sample sample : samples) arguments.push_back(SamplePath(sample));
  const CommandResult result = RunConvert(arguments, Root());
  ASSERT_EQ(result.status, 0) << result.err;

  engine::TMediaProbe probe;
  ASSERT_TRUE(probe.LoadAVLib(Root())) << probe.LastErrMsg();
  for (size_t i = 0; i < std::size(samples); ++i) {
    const std::string place = "[" + std::to_string(i + 1) + "/3]";
    const std::vector<std::string> lines = LinesStartingWith(result.out, place);
    ASSERT_EQ(lines.size(), 1u) << result.out;
    EXPECT_NE(lines[0].find(" 100%"), std::string::npos) << lines[0];
    // The line names the file (shortened when long): the samples differ in their extensions.
    const std::string extension = fs::path(SamplePath(samples[i])).extension().string();
    EXPECT_TRUE(lines[0].ends_with(extension + "  done")) << lines[0];

    ASSERT_TRUE(probe.LoadFile(SamplePath(samples[i]))) << probe.LastErrMsg();
    engine::TVideoStreamInfo source;
    probe.GetVideoStreamInfo(probe.FirstVideoStream(), source);
    ASSERT_TRUE(probe.LoadFile(output + "/" + Stem(samples[i]) + "_(new).avi"))
        << probe.LastErrMsg();
    engine::TVideoStreamInfo converted;
    probe.GetVideoStreamInfo(probe.FirstVideoStream(), converted);
    EXPECT_EQ(converted.Width, source.Width) << place;
    EXPECT_EQ(converted.Height, source.Height) << place;
  }
  EXPECT_EQ(FolderEntries(output).size(), std::size(samples));
}

// ---- failures ----

// A conversion that cannot write all of its file (here a size limit stands in for a full
// disk) fails and leaves nothing under its name or a temporary one; the conversions before it
// keep their files.
TEST_F(BatchCommandTest, FileThatCannotBeWrittenWholeLeavesNothingBehind) {
  const std::string output = Root() + "/out";
  const std::string small = Root() + "/small.wav";
  fs::copy_file(SamplePath(Sample::kWavTone), small);
  RunningConvert run(
      {"--format", "204", "--output-dir", output, small, SamplePath(Sample::kAvi720p)}, Root(),
      300 * 1024);
  const std::optional<CommandResult> result = run.Wait(std::chrono::seconds(300));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 1) << result->err;
  EXPECT_EQ(FolderEntries(output), std::vector<std::string>{"small_(new).wav"});
}

// ---- --dry-run ----

// One job as --dry-run prints it.
struct PrintedJob {
  std::string header;  // the "# job N: SOURCE" line
  std::map<std::string, std::string> input, output;
};

std::vector<PrintedJob> ParseDryRun(const std::string& text) {
  std::vector<PrintedJob> jobs;
  std::map<std::string, std::string>* section = nullptr;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# job ", 0) == 0) {
      jobs.push_back({line, {}, {}});
      section = nullptr;
    } else if (!jobs.empty() && line == "[input]") {
      section = &jobs.back().input;
    } else if (!jobs.empty() && line == "[output]") {
      section = &jobs.back().output;
    } else if (section && line.find('=') != std::string::npos) {
      const size_t equals = line.find('=');
      section->emplace(line.substr(0, equals), line.substr(equals + 1));
    }
  }
  return jobs;
}

// Two sources of the same name: each gets its own record, with the edits of the command line,
// and the next free output names (one is taken already). Nothing is written.
TEST_F(BatchCommandTest, DryRunPrintsEachJobsRecordsAndWritesNothing) {
  const std::vector<std::string> sources = {Root() + "/first/clip.avi",
                                            Root() + "/second/clip.avi"};
  for (const std::string& source : sources) {
    fs::create_directories(fs::path(source).parent_path());
    fs::copy_file(SamplePath(Sample::kAviMpeg4Mp3), source);
  }
  const std::string folder = Root() + "/out";
  WriteFile(folder + "/clip_(new).avi", "taken");

  const CommandResult result =
      RunConvert({"--format", "104", "--output-dir", folder, "--trim", "0.5,1", "--crop", "3,5,7,9",
                  "--brightness", "300", "--dry-run", sources[0], sources[1]},
                 Root());
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<PrintedJob> jobs = ParseDryRun(result.out);
  ASSERT_EQ(jobs.size(), 2u) << result.out;
  for (size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(jobs[i].header);
    const PrintedJob& job = jobs[i];
    EXPECT_EQ(job.header, "# job " + std::to_string(i + 1) + ": " + sources[i]);
    EXPECT_EQ(job.input.at("FileName"), sources[i]);
    EXPECT_EQ(job.input.at("StartTime"), "500000");
    EXPECT_EQ(job.output.at("FileName"), folder + "/clip_(new_" + std::to_string(i + 1) + ").avi");
    EXPECT_EQ(job.output.at("Duration"), "1000000");
    EXPECT_EQ(job.output.at("ForceFormat"), "avi");
    EXPECT_EQ(job.output.at("VideoCodec"), "mpeg4");
    // The margins made even, toward zero.
    EXPECT_EQ(job.output.at("CropTop"), "2");
    EXPECT_EQ(job.output.at("CropLeft"), "4");
    EXPECT_EQ(job.output.at("CropBottom"), "6");
    EXPECT_EQ(job.output.at("CropRight"), "8");
    EXPECT_EQ(job.output.at("CustomHook"), "true");
  }
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"clip_(new).avi"});
  EXPECT_EQ(ReadFile(folder + "/clip_(new).avi"), "taken");
}

// The frame hook is asked for exactly when an edit draws on the frames.
TEST_F(BatchCommandTest, DryRunAsksForTheFrameHookOnlyForPictureEdits) {
  const struct {
    std::vector<std::string> edits;
    const char* hook;
  } kCases[] = {
      {{}, "false"},
      {{"--trim", "0,1", "--crop", "2,2,2,2"}, "false"},
      {{"--contrast", "10"}, "true"},
      {{"--text", "Hello,0,1"}, "true"},
  };
  for (const auto& edits : kCases) {
    std::vector<std::string> arguments = {"--format", "104", "--output-dir", Root() + "/out",
                                          "--dry-run"};
    arguments.insert(arguments.end(), edits.edits.begin(), edits.edits.end());
    arguments.push_back(SamplePath(Sample::kAviMpeg4Mp3));
    const CommandResult result = RunConvert(arguments, Root());
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<PrintedJob> jobs = ParseDryRun(result.out);
    ASSERT_EQ(jobs.size(), 1u) << result.out;
    EXPECT_EQ(jobs[0].output.at("CustomHook"), edits.hook) << ::testing::PrintToString(edits.edits);
  }
}

// ---- the user's settings ----

// --format and --output-dir apply to the run only: the settings file keeps every byte, and a
// later run without them converts into the settings' own format and folder. The folder given
// with --appdata wins over $KORVEX_APPDATA and receives the delivered profiles.
TEST_F(BatchCommandTest, KeepsTheSettingsFileAsItWas) {
  const std::string appdata = Root() + "/chosen settings";
  const std::string usual = Root() + "/usual";
  const std::string settings_path = appdata + "/" + kSettingsName;
  const std::string settings =
      "[settings]\n"
      "FormatName=MP3 MPEG Layer-3 Audio (*.mp3)\n"
      "FormatCode=200\n"
      "OutPutDir=" +
      usual +
      "\n"
      "priority=1\n"
      "\n"
      "[formatInfo200]\n"
      "Description=MP3 MPEG Layer-3 Audio (*.mp3)\n"
      "paraAudioEncoder=libmp3lame\n"
      "paraSampleRate=22050\n"
      "paraAudioBitRate=64\n"
      "paraChannel=1\n"
      "paraVolume=256\n";
  WriteFile(settings_path, settings);
  fs::create_directories(usual);

  const std::string source = SamplePath(Sample::kWavTone);
  const std::string chosen = Root() + "/chosen";
  const CommandResult run =
      RunConvert({"--appdata", appdata, "--format", "104", "--output-dir", chosen, source}, Root());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(settings_path), settings);
  EXPECT_EQ(FolderEntries(chosen), std::vector<std::string>{Stem(Sample::kWavTone) + "_(new).avi"});
  EXPECT_TRUE(FolderEntries(usual).empty());
  EXPECT_EQ(FolderEntries(appdata), (std::vector<std::string>{kSettingsName, kProfilesName}));
  EXPECT_EQ(ReadFile(appdata + "/" + kProfilesName), ReadFile(KORVEX_DELIVERED_FORMATS));
  EXPECT_TRUE(FolderEntries(AppData()).empty());

  const CommandResult again = RunConvert({"--appdata", appdata, source}, Root());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(ReadFile(settings_path), settings);
  const std::string mp3 = Stem(Sample::kWavTone) + "_(new).mp3";
  ASSERT_EQ(FolderEntries(usual), std::vector<std::string>{mp3});
  // The user's own choices for the format: 22050 Hz mono.
  const fixtures::DecodedAudio sound = fixtures::DecodeAudio(usual + "/" + mp3);
  EXPECT_EQ(sound.sample_rate, 22050);
  EXPECT_EQ(sound.channels.size(), 1u);
}

}  // namespace
}  // namespace korvex::testing
