// The batch controller on real files: a converter with the libraries loaded, a job list of
// copies of a sample, fresh settings writing into the test's output folder, and a progress
// view that records what it was shown.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/sample_media.h"
#include "platform/app_paths.h"
#include "platform/main_thread.h"
#include "support/fake_dialogs.h"
#include "support/temp_environment.h"
#include "workflow/batch_controller.h"

namespace korvex::workflow {

namespace fs = std::filesystem;
using fixtures::Sample;

// Everything shown, in order, with the two end-of-batch choices ticked.
class RecordingView : public ProgressView {
 public:
  void ShowProgress(const ProgressLabels& labels) override {
    if (progress_texts.empty() || progress_texts.back() != labels.Progress) {
      progress_texts.push_back(labels.Progress);
    }
    if (on_progress) on_progress(labels);
  }
  void TaskEnded(const engine::TTerminateInfo& info) override {
    events.push_back("ended " + std::to_string(info.TaskIndex) +
                     (info.Finished ? " finished" : " not finished"));
  }
  bool OpenFolderWhenDone() const override { return true; }
  bool ShutDownWhenDone() const override { return true; }
  void Close() override { events.push_back("closed"); }

  std::vector<std::string> progress_texts;  // each new "[i/n]" once
  std::vector<std::string> events;
  std::function<void(const ProgressLabels&)> on_progress;
};

class CountingPowerOff : public platform::PowerOff {
 public:
  explicit CountingPowerOff(std::vector<std::string>& events) : events_(events) {}
  bool Request() override {
    events_.push_back("power off");
    return true;
  }

 private:
  std::vector<std::string>& events_;
};

class BatchControllerTest : public testing::TempEnvironment {
 protected:
  void SetUp() override {
    TempEnvironment::SetUp();
    ASSERT_TRUE(converter.LoadAVLib(Root())) << converter.LastErrMsg();
    settings.emplace(AppData() + "/" + platform::kAppIniName);
    controller.emplace(BatchContext{converter, list, *settings, format_ini, dialogs, power_off,
                                    [this](const std::string& folder) {
                                      opened_folders.push_back(folder);
                                      view.events.push_back("folder opened");
                                      return true;
                                    }});
    settings->Ini().WriteString("settings", "OutPutDir", OutputFolder());
    controller->SetProgressView(&view);
    controller->SetOnRunEnded([this] { view.events.push_back("commands back"); });
  }

  std::string OutputFolder() const { return Root() + "/out"; }

  // Rows for copies of a sample, named clip0, clip1, ...
  void AddRows(Sample sample, int count) {
    for (int i = 0; i < count; ++i) {
      const std::string path = Root() + "/clip" + std::to_string(list.Count()) + ".mkv";
      fs::copy_file(fixtures::SamplePath(sample), path);
      JobRow row;
      row.Caption = path;
      row.Record = std::make_unique<TlvFilesRecord>();
      row.Record->SourceFile = path;
      list.Append(std::move(row));
    }
  }

  // Starts the built tasks and waits for the run's end.
  void Run() {
    controller->StartRun();
    ASSERT_TRUE(platform::MainThread::WaitPumping([this] { return !controller->Running(); },
                                                  std::chrono::seconds(120)));
  }

  std::vector<std::string> OutputFiles() const {
    std::vector<std::string> names;
    if (!fs::exists(OutputFolder())) return names;
    for (const auto& entry : fs::directory_iterator(OutputFolder())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  engine::TMediaConverter converter;
  JobList list;
  std::optional<AppSettings> settings;  // made once the test's folders exist
  platform::IniFile format_ini{KORVEX_DELIVERED_FORMAT_INI};
  testing::FakeDialogs dialogs;
  RecordingView view;
  CountingPowerOff power_off{view.events};
  std::vector<std::string> opened_folders;
  std::optional<BatchController> controller;
};

}  // namespace korvex::workflow
