// korvex-convert as a worker of a job system: GNU parallel, a Slurm array and a Kubernetes
// indexed Job each run workers on shares of one list, every file is converted once, a run
// after a killed one converts exactly the rest, and the JSON lines and report read back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "convert_command.h"
#include "engine/media_probe.h"
#include "fixtures/sample_media.h"
#include "support/temp_environment.h"

namespace korvex::testing {
namespace {

namespace fs = std::filesystem;
using fixtures::Sample;
using nlohmann::json;

constexpr const char* kFormat = "104";  // AVI: every tiny sample converts in a blink
constexpr const char* kParallel = "/usr/bin/parallel";

// Environment variables set for the test's commands, restored afterwards.
class ScopedVariables {
 public:
  using Values = std::map<std::string, std::string>;
  explicit ScopedVariables(const Values& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      saved_.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~ScopedVariables() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

std::string Base64Decoded(const std::string& text) {
  static const std::string kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    group = (group << 6) | static_cast<uint32_t>(kDigits.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return bytes;
}

// The exact bytes of a path member: from "<key>_base64" when the name is not UTF-8.
std::string PathOf(const json& object, const std::string& key) {
  if (object.contains(key + "_base64")) return Base64Decoded(object[key + "_base64"]);
  return object.at(key).get<std::string>();
}

// Every line of `text` parsed as JSON; with `tagged`, the text up to the first tab (GNU
// parallel's tag) is dropped first.
std::vector<json> JsonLines(const std::string& text, bool tagged = false) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (tagged) line = line.substr(line.find('\t') + 1);
    lines.push_back(json::parse(line));  // throws, failing the test, on anything but JSON
  }
  return lines;
}

std::vector<json> Events(const std::vector<json>& lines, const std::string& event) {
  std::vector<json> found;
  for (const json& line : lines) {
    if (line.at("event") == event) found.push_back(line);
  }
  return found;
}

// Each file of a folder tree (relative path) with its inode and modification time: a file
// converted again would change both. Hidden files (temporary ones) are listed too.
std::map<std::string, std::pair<ino_t, int64_t>> FilesBelow(const std::string& folder) {
  std::map<std::string, std::pair<ino_t, int64_t>> files;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    if (!entry.is_regular_file()) continue;
    struct stat info {};
    ::stat(entry.path().c_str(), &info);
    files[entry.path().lexically_relative(folder).string()] = {
        info.st_ino, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec};
  }
  return files;
}

class BatchWorkerTest : public TempEnvironment {
 protected:
  std::string Archive() const { return Root() + "/archive"; }
  std::string Sources() const { return Archive() + "/sources"; }
  std::string Converted() const { return Archive() + "/converted"; }
  std::string List() const { return Archive() + "/list.txt"; }

  // Twelve tiny files in two folders, listed in list.txt; the outputs expected for them with
  // "{dir}/{name}.{ext}" by source.
  std::map<std::string, std::string> MakeArchive() {
    const Sample kSamples[] = {Sample::kAviMpeg4Mp3, Sample::kMp4H264Aac,   Sample::kMkvVideoOnly,
                               Sample::kWavTone,     Sample::kM4aAudioOnly, Sample::kTaggedMp3};
    std::map<std::string, std::string> outputs;
    std::string list;
    for (const char* year : {"2019", "2020 summer"}) {
      for (size_t i = 0; i < std::size(kSamples); ++i) {
        const std::string name = "tape" + std::to_string(i);
        const std::string extension = fs::path(fixtures::SampleFileName(kSamples[i])).extension();
        const std::string source = Sources() + "/" + year + "/" + name + extension;
        fs::create_directories(fs::path(source).parent_path());
        fixtures::WriteSample(kSamples[i], source, true);
        outputs[source] = std::string(year) + "/" + name + ".avi";
        list += source + "\n";
      }
    }
    WriteFile(List(), list);
    return outputs;
  }

  // The outputs of every source decode as media, and nothing else is in the output folder.
  void ExpectOutputsComplete(const std::map<std::string, std::string>& outputs) {
    std::set<std::string> expected;
    for (const auto& entry : outputs) expected.insert(entry.second);
    std::set<std::string> found;
    for (const auto& entry : FilesBelow(Converted())) found.insert(entry.first);
    EXPECT_EQ(found, expected);
    engine::TMediaProbe probe;
    ASSERT_TRUE(probe.LoadAVLib(Root())) << probe.LastErrMsg();
    for (const std::string& name : expected) {
      EXPECT_TRUE(probe.LoadFile(Converted() + "/" + name)) << name << probe.LastErrMsg();
    }
  }

  // The outcome of every input over the reports in `folder`, each input counted as often as
  // a report names it.
  std::map<std::string, std::vector<std::string>> ReportedOutcomes(const std::string& folder,
                                                                   size_t reports) {
    std::map<std::string, std::vector<std::string>> outcomes;
    size_t read = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const json report = json::parse(ReadFile(entry.path()));
      EXPECT_EQ(report.at("state"), "ended") << entry.path();
      for (const json& result : report.at("results")) {
        outcomes[PathOf(result, "file")].push_back(result.at("outcome"));
      }
      ++read;
    }
    EXPECT_EQ(read, reports);
    return outcomes;
  }
};

// Each input is named once over all the reports, with the same outcome.
void ExpectEachOnce(const std::map<std::string, std::vector<std::string>>& reported,
                    const std::map<std::string, std::string>& outputs, const std::string& outcome) {
  EXPECT_EQ(reported.size(), outputs.size());
  for (const auto& [source, output] : outputs) {
    EXPECT_EQ(reported.count(source) ? reported.at(source) : std::vector<std::string>{},
              std::vector<std::string>{outcome})
        << source;
  }
}

// The SSH recipe, run on this machine: its hosts file gives this machine (":") three workers,
// which GNU parallel starts side by side. Each of the twelve files is converted by exactly one
// of them; the same run again converts nothing and leaves every output as it was.
TEST_F(BatchWorkerTest, GnuParallelWorkersConvertEachFileOnce) {
  ASSERT_TRUE(fs::exists(kParallel)) << "GNU parallel is missing: run scripts/setup";
  const std::map<std::string, std::string> outputs = MakeArchive();
  WriteFile(Root() + "/hosts", "# three workers on this machine\n3/:\n");
  const ScopedVariables program(ScopedVariables::Values{{"KORVEX_CONVERT", KORVEX_CONVERT}});
  const std::vector<std::string> arguments = {KORVEX_EXAMPLES "/parallel-ssh.sh",
                                              Root() + "/hosts",
                                              List(),
                                              Sources(),
                                              Converted(),
                                              Root() + "/reports",
                                              "--format",
                                              kFormat};

  const CommandResult first = RunProgram("/bin/bash", arguments, Root());
  ASSERT_EQ(first.status, 0) << first.err << first.out;
  const std::vector<json> lines = JsonLines(first.out, true);
  std::multiset<std::string> converted;
  for (const json& line : Events(lines, "file")) {
    EXPECT_EQ(line.at("outcome"), "converted") << line;
    converted.insert(PathOf(line, "file"));
  }
  EXPECT_EQ(converted.size(), outputs.size());
  for (const auto& entry : outputs) EXPECT_EQ(converted.count(entry.first), 1u) << entry.first;
  const std::vector<json> starts = Events(lines, "start");
  ASSERT_EQ(starts.size(), 3u);
  int share_inputs = 0;
  for (const json& start : starts) {
    EXPECT_EQ(start.at("inputs"), 12);
    share_inputs += start.at("share_inputs").get<int>();
  }
  EXPECT_EQ(share_inputs, 12);
  ExpectEachOnce(ReportedOutcomes(Root() + "/reports", 3), outputs, "converted");
  ExpectOutputsComplete(outputs);
  const auto files = FilesBelow(Converted());

  const CommandResult again = RunProgram("/bin/bash", arguments, Root());
  ASSERT_EQ(again.status, 0) << again.err;
  for (const json& end : Events(JsonLines(again.out, true), "end")) {
    EXPECT_EQ(end.at("counts").at("converted"), 0) << end;
  }
  ExpectEachOnce(ReportedOutcomes(Root() + "/reports", 3), outputs, "skipped");
  EXPECT_EQ(FilesBelow(Converted()), files);
}

// The sources that a worker's dry run would convert, from its "# job N: SOURCE" lines.
std::set<std::string> DryRunSources(const std::string& text) {
  std::set<std::string> sources;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("# job ")) sources.insert(line.substr(line.find(": ") + 2));
  }
  return sources;
}

// The shares of a list, and of the same list reordered with inputs added before, among and
// after the others: every input lies in one share, and each first input keeps its share.
TEST_F(BatchWorkerTest, InputsAddedToTheListKeepTheirShare) {
  const std::map<std::string, std::string> outputs = MakeArchive();
  std::vector<std::string> first;
  for (const auto& entry : outputs) first.push_back(entry.first);
  std::vector<std::string> added;
  for (int i = 0; i < 3; ++i) {
    added.push_back(Sources() + "/added" + std::to_string(i) + ".wav");
    fixtures::WriteSample(Sample::kWavTone, added.back(), true);
  }
  std::vector<std::string> second = {added[0]};
  second.insert(second.end(), first.rbegin(), first.rend());
  second.insert(second.begin() + 5, added[1]);
  second.push_back(added[2]);

  const auto shares = [&](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& source : list) text += source + "\n";
    WriteFile(Root() + "/list.txt", text);
    std::map<std::string, int> share_of;
    for (int share = 1; share <= 3; ++share) {
      const CommandResult run =
          RunConvert({"--format", kFormat, "--output-dir", Converted(), "--list",
                      Root() + "/list.txt", "--shard", std::to_string(share) + "/3", "--dry-run"},
                     Root());
      EXPECT_EQ(run.status, 0) << run.err;
      for (const std::string& source : DryRunSources(run.out)) {
        EXPECT_TRUE(share_of.emplace(source, share).second) << source << " in two shares";
      }
    }
    EXPECT_EQ(share_of.size(), list.size());
    return share_of;
  };
  const std::map<std::string, int> before = shares(first);
  std::map<std::string, int> after = shares(second);
  for (const std::string& source : added) after.erase(source);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(FilesBelow(Converted()).empty());
}

// The Slurm script as three array tasks numbered from 1 would run it: the shares come from
// the array's variables, and together the tasks convert every file once.
TEST_F(BatchWorkerTest, SlurmArrayScriptSharesTheListByTaskId) {
  const std::map<std::string, std::string> outputs = MakeArchive();
  for (int task = 1; task <= 3; ++task) {
    const ScopedVariables slurm({{"SLURM_ARRAY_TASK_ID", std::to_string(task)},
                                 {"SLURM_ARRAY_TASK_MIN", "1"},
                                 {"SLURM_ARRAY_TASK_MAX", "3"},
                                 {"SLURM_ARRAY_TASK_COUNT", "3"},
                                 {"SLURM_CPUS_PER_TASK", "2"},
                                 {"ARCHIVE", Archive()},
                                 {"FORMAT", kFormat},
                                 {"KORVEX_CONVERT", KORVEX_CONVERT}});
    const CommandResult run = RunProgram("/bin/bash", {KORVEX_EXAMPLES "/slurm-array.sh"}, Root());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> starts = Events(JsonLines(run.out), "start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].at("shard"), std::to_string(task) + "/3");
    EXPECT_EQ(starts[0].at("shard_from"), "SLURM_ARRAY_TASK_ID=" + std::to_string(task) +
                                              " of SLURM_ARRAY_TASK_COUNT=3 from "
                                              "SLURM_ARRAY_TASK_MIN=1");
  }
  ExpectEachOnce(ReportedOutcomes(Archive() + "/reports", 3), outputs, "converted");
  ExpectOutputsComplete(outputs);
}

// The Kubernetes manifest's arguments, with its volume's path and each pod's completion index
// in place: the pods split the list as --shard-count says, which equals the completions.
TEST_F(BatchWorkerTest, KubernetesManifestSharesTheListByCompletionIndex) {
  const std::string manifest = ReadFile(KORVEX_EXAMPLES "/kubernetes-indexed-job.yaml");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(manifest, match, std::regex("\\n  completions: (\\d+)\\n")));
  const int completions = std::stoi(match[1]);
  std::vector<std::string> arguments;
  const size_t args = manifest.find("\n          args:\n");
  ASSERT_NE(args, std::string::npos);
  std::istringstream in(manifest.substr(args + 1));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.starts_with("            - \"")) {
    arguments.push_back(line.substr(15, line.size() - 16));
  }
  ASSERT_GE(arguments.size(), 2u);
  EXPECT_EQ(arguments[0], "--shard-count");
  EXPECT_EQ(arguments[1], std::to_string(completions));

  const std::map<std::string, std::string> outputs = MakeArchive();
  // The manifest's default format (code 1) writes another extension than the AVI of the
  // other tests: the test reads each output's name from the reports.
  for (int index = 0; index < completions; ++index) {
    std::vector<std::string> pod;
    for (std::string argument : arguments) {
      argument = std::regex_replace(argument, std::regex("^/archive"), Archive());
      argument = std::regex_replace(argument, std::regex("\\$\\(JOB_COMPLETION_INDEX\\)"),
                                    std::to_string(index));
      pod.push_back(argument);
    }
    const ScopedVariables kubernetes(
        ScopedVariables::Values{{"JOB_COMPLETION_INDEX", std::to_string(index)}});
    const CommandResult run = RunConvert(pod, Root());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> starts = Events(JsonLines(run.out), "start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].at("shard"), std::to_string(index + 1) + "/" + std::to_string(completions));
  }
  ExpectEachOnce(ReportedOutcomes(Archive() + "/reports", completions), outputs, "converted");
}

// A worker killed in the middle of a file leaves that file's temporary output and the empty
// files that held the names of the files still to come; the next run with --skip-done skips
// exactly the outputs finished before the kill, converts the rest, and leaves nothing of the
// killed run behind.
TEST_F(BatchWorkerTest, RunAfterAKilledOneConvertsExactlyTheRest) {
  const std::string sources = Root() + "/sources", out = Root() + "/out";
  std::vector<std::string> list;
  const auto add = [&](const std::string& name, Sample sample, bool tiny) {
    list.push_back(sources + "/" + name);
    fs::create_directories(sources);
    fixtures::WriteSample(sample, list.back(), tiny);
  };
  add("first.avi", Sample::kAviMpeg4Mp3, true);
  add("second.wav", Sample::kWavTone, true);
  fs::copy_file(fixtures::SamplePath(Sample::kMkvMinute), sources + "/long.mkv");
  list.push_back(sources + "/long.mkv");
  add("third.mp4", Sample::kMp4H264Aac, true);
  add("fourth.mkv", Sample::kMkvVideoOnly, true);
  std::string text;
  for (const std::string& source : list) text += source + "\n";
  WriteFile(Root() + "/list.txt", text);
  const std::vector<std::string> arguments = {"--format",
                                              kFormat,
                                              "--list",
                                              Root() + "/list.txt",
                                              "--base",
                                              sources,
                                              "--output-dir",
                                              out,
                                              "--output-name",
                                              "{dir}/{name}.{ext}",
                                              "--skip-done",
                                              "--report",
                                              Root() + "/report.json"};

  {
    // Killed while the long file converts: its temporary output has grown past its header.
    RunningConvert killed(arguments, Root());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::uintmax_t first_size = 0, size = 0;
    while (killed.Running() && std::chrono::steady_clock::now() < deadline &&
           (first_size == 0 || size <= first_size)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      for (const auto& [name, identity] : FilesBelow(out)) {
        if (!name.starts_with(".long.avi.") || !name.ends_with(".part")) continue;
        size = fs::file_size(out + "/" + name);
        if (first_size == 0) first_size = size;
      }
    }
    ASSERT_TRUE(killed.Running()) << "the run ended before the long file was under way";
    killed.Signal(SIGKILL);
    ASSERT_TRUE(killed.Wait(std::chrono::seconds(30)));
  }
  // The files before the long one are finished; the others' names are held by empty files,
  // listed in the run's list of names, and the long one's temporary output is there.
  std::set<std::string> finished, held, temporary;
  int name_lists = 0;
  for (const auto& [name, identity] : FilesBelow(out)) {
    if (name.starts_with(".") && name.ends_with(".names")) {
      ++name_lists;
    } else if (name.starts_with(".")) {
      temporary.insert(name.substr(0, name.find(".avi.") + 4));
    } else {
      (fs::file_size(out + "/" + name) > 0 ? finished : held).insert(name);
    }
  }
  EXPECT_EQ(finished, (std::set<std::string>{"first.avi", "second.avi"}));
  EXPECT_EQ(held, (std::set<std::string>{"long.avi", "third.avi", "fourth.avi"}));
  EXPECT_TRUE(temporary.contains(".long.avi"));
  EXPECT_EQ(name_lists, 1);
  for (const std::string& name : temporary) EXPECT_TRUE(held.contains(name.substr(1))) << name;
  EXPECT_EQ(json::parse(ReadFile(Root() + "/report.json")).at("state"), "running");

  const CommandResult rest = RunConvert(arguments, Root());
  ASSERT_EQ(rest.status, 0) << rest.err;
  const json report = json::parse(ReadFile(Root() + "/report.json"));
  EXPECT_EQ(report.at("state"), "ended");
  EXPECT_EQ(report.at("status"), 0);
  ASSERT_EQ(report.at("results").size(), list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const json& result = report.at("results")[i];
    EXPECT_EQ(PathOf(result, "file"), list[i]);
    const std::string output = fs::path(list[i]).stem().string() + ".avi";
    EXPECT_EQ(result.at("outcome"), finished.contains(output) ? "skipped" : "converted") << result;
  }
  for (const auto& [name, identity] : FilesBelow(out)) {
    EXPECT_FALSE(name.starts_with(".")) << name;
    EXPECT_GT(fs::file_size(out + "/" + name), 0u) << name;
  }
  EXPECT_EQ(FilesBelow(out).size(), list.size());
}

// A job system stops a worker with SIGTERM (a time limit, a pod evicted). With names from a
// template the stopped file leaves nothing under its name, which would otherwise pass for a
// finished output and be skipped for ever; the next run converts it.
TEST_F(BatchWorkerTest, StoppedWorkerLeavesNoPartialOutput) {
  const std::string source = Root() + "/long.mkv", out = Root() + "/out";
  fs::copy_file(fixtures::SamplePath(Sample::kMkvMinute), source);
  const std::vector<std::string> arguments = {
      "--format",      kFormat,        "--output-dir",          out,
      "--output-name", "{name}.{ext}", "--skip-done",           "--progress",
      "json",          "--report",     Root() + "/report.json", source};
  {
    RunningConvert stopped(arguments, Root());
    ASSERT_TRUE(WaitUntilConverting(stopped, out)) << stopped.Err();
    stopped.Signal(SIGTERM);
    const std::optional<CommandResult> result = stopped.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 1) << result->err;
    const std::vector<json> files = Events(JsonLines(result->out), "file");
    ASSERT_EQ(files.size(), 1u) << result->out;
    EXPECT_EQ(files[0].at("outcome"), "stopped");
  }
  EXPECT_TRUE(FilesBelow(out).empty());
  const json report = json::parse(ReadFile(Root() + "/report.json"));
  EXPECT_EQ(report.at("status"), 1);
  EXPECT_EQ(report.at("results")[0].at("outcome"), "stopped");

  const CommandResult again = RunConvert(arguments, Root());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Events(JsonLines(again.out), "file")[0].at("outcome"), "converted");
  EXPECT_EQ(FolderEntries(out), std::vector<std::string>{"long.avi"});
}

// Names with line breaks, quotes, control characters and bytes that are not UTF-8: every line
// and the report are JSON, and each name reads back exactly. A file that is no media is left
// out with its reason.
TEST_F(BatchWorkerTest, JsonLinesAndReportReadBackForAnyName) {
  const std::string sources = Root() + "/sources", out = Root() + "/out";
  fs::create_directories(sources);
  const std::vector<std::string> names = {"line\nbreak", "quote\"back\\slash", "ctl\x01\x1f\x7f",
                                          "latin1 caf\xe9", "utf8 caf\xc3\xa9"};
  std::vector<std::string> arguments = {
      "--format",     kFormat,      "--output-dir", out,        "--output-name",
      "{name}.{ext}", "--progress", "json",         "--report", Root() + "/report.json"};
  std::map<std::string, std::string> expected;  // source -> outcome
  for (const std::string& name : names) {
    arguments.push_back(sources + "/" + name + ".wav");
    fixtures::WriteSample(Sample::kWavTone, arguments.back(), true);
    expected[arguments.back()] = "converted";
  }
  arguments.push_back(sources + "/broken.avi");
  fs::copy_file(fixtures::SamplePath(Sample::kNotMedia), arguments.back());
  expected[arguments.back()] = "left-out";

  const CommandResult run = RunConvert(arguments, Root());
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<json> lines = JsonLines(run.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front().at("event"), "start");
  EXPECT_EQ(lines.front().at("shard"), nullptr);
  EXPECT_EQ(lines.front().at("to_convert"), 6);
  EXPECT_EQ(lines.back().at("event"), "end");
  EXPECT_EQ(lines.back().at("status"), 1);
  EXPECT_EQ(lines.back().at("counts"),
            json::parse(R"({"converted":5,"skipped":0,"left_out":1,"failed":0,"stopped":0})"));
  std::map<std::string, std::string> outcomes;
  for (const json& line : Events(lines, "file")) {
    outcomes[PathOf(line, "file")] = line.at("outcome");
    if (line.at("outcome") == "converted") {
      const std::string output = PathOf(line, "output");
      EXPECT_EQ(output, out + "/" + fs::path(PathOf(line, "file")).stem().string() + ".avi");
      EXPECT_GT(fs::file_size(output), 0u);
    } else {
      EXPECT_EQ(line.at("reason"), "Invalid data found when processing input");
    }
  }
  EXPECT_EQ(outcomes, expected);
  for (const json& line : Events(lines, "progress")) {
    EXPECT_TRUE(expected.contains(PathOf(line, "file"))) << line;
    EXPECT_TRUE(line.at("share_done").is_null() || line.at("share_done").is_number());
  }
  const json report = json::parse(ReadFile(Root() + "/report.json"));
  EXPECT_EQ(report.at("counts"), lines.back().at("counts"));
  ASSERT_EQ(report.at("results").size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(PathOf(report.at("results")[i], "file"), arguments[10 + i]);
  }
}

// Output names that two inputs share are refused for the whole list before anything converts,
// whichever share the worker has; so are shares that the environment cannot give. An explicit
// --shard wins over the environment.
TEST_F(BatchWorkerTest, RefusesBeforeConverting) {
  const std::string sources = Root() + "/sources", out = Root() + "/out";
  fs::create_directories(sources);
  fixtures::WriteSample(Sample::kWavTone, sources + "/clip.wav", true);
  fixtures::WriteSample(Sample::kAviMpeg4Mp3, sources + "/clip.avi", true);
  WriteFile(Root() + "/list.txt", sources + "/clip.wav\n" + sources + "/clip.avi\n");
  const std::vector<std::string> base = {"--format", kFormat,  "--output-dir",
                                         out,        "--list", Root() + "/list.txt"};
  const auto run = [&](std::vector<std::string> extra) {
    extra.insert(extra.begin(), base.begin(), base.end());
    return RunConvert(extra, Root());
  };

  for (const char* shard : {"1/2", "2/2"}) {
    const CommandResult clash = run({"--output-name", "{name}.{ext}", "--shard", shard});
    EXPECT_EQ(clash.status, 2) << clash.err;
    EXPECT_NE(clash.err.find(sources + "/clip.avi: its output " + out +
                             "/clip.avi is also the output of " + sources + "/clip.wav"),
              std::string::npos)
        << clash.err;
  }
  EXPECT_TRUE(FolderEntries(out).empty());

  {
    const ScopedVariables slurm({{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_COUNT", "x"}});
    const CommandResult bad = run({});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("SLURM_ARRAY_TASK_COUNT must be a whole number"), std::string::npos)
        << bad.err;
    const CommandResult chosen = run({"--shard", "1/1", "--output-name", "{name}.{srcext}.{ext}"});
    EXPECT_EQ(chosen.status, 0) << chosen.err;
  }
  EXPECT_EQ(FolderEntries(out), (std::vector<std::string>{"clip.avi.avi", "clip.wav.avi"}));
  const ScopedVariables kubernetes(ScopedVariables::Values{{"JOB_COMPLETION_INDEX", "0"}});
  const CommandResult no_count = run({});
  EXPECT_EQ(no_count.status, 2);
  EXPECT_NE(no_count.err.find("--shard-count"), std::string::npos) << no_count.err;
}

}  // namespace
}  // namespace korvex::testing
