// korvex-play run as a user runs it: a file it cannot play and wrong arguments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "engine/player/media_player.h"
#include "fixtures/sample_media.h"
#include "platform/app_paths.h"
#include "support/temp_environment.h"

namespace korvex::ui {
namespace {

// The outcome of one run of the program. If the run timed out or did not exit normally, status
// stays -1 and error stays empty, so every status check then fails.
struct Finished {
  int status = -1;
  std::string error;  // standard error
};

Finished RunPlay(const QStringList& arguments) {
  QProcess play;
  play.start(QStringLiteral(KORVEX_PLAY), arguments);
  Finished finished;
  // Waits at most 60 s for the program to finish.
  if (!play.waitForFinished(60000) || play.exitStatus() != QProcess::NormalExit) return finished;
  finished.status = play.exitCode();
  finished.error = play.readAllStandardError().toStdString();
  return finished;
}

// Only the tail is compared, because standard error may hold earlier lines. For example,
// "warning\nusage: korvex-play FILE\n" ends with the usage line.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

using KorvexPlayTest = korvex::testing::TempEnvironment;

TEST_F(KorvexPlayTest, AFileThatCannotBeOpenedGivesThePlayersMessageAndStatus1) {
  const std::string path = fixtures::SamplePath(fixtures::Sample::kNotMedia);
  engine::TMediaPlayer player;
  // The same file is first opened in-process, so that the player's own error message becomes the
  // text the program is expected to print.
  ASSERT_TRUE(player.LoadAVLib(platform::ExecutableFolder() + "/LibAV"));
  ASSERT_FALSE(player.Open(path, nullptr));
  ASSERT_FALSE(player.LastErrMsg().empty());

  const Finished run = RunPlay({QString::fromStdString(path)});
  EXPECT_EQ(run.status, 1);
  // Qt may warn about the environment before it.
  EXPECT_TRUE(EndsWith(run.error, "korvex-play: " + player.LastErrMsg() + "\n")) << run.error;
}

TEST_F(KorvexPlayTest, WrongArgumentsGiveTheUsageAndStatus2) {
  // Both no arguments and two arguments must give status 2 and the usage line.
  const QStringList cases[] = {{}, {"one.avi", "two.avi"}};
  for (const QStringList& arguments : cases) {
    const Finished run = RunPlay(arguments);
    EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
    EXPECT_TRUE(EndsWith(run.error, "usage: korvex-play FILE\n")) << run.error;
  }
}

// A file whose name is not UTF-8, named on the command line as its bytes, opens and plays: the
// program is still running after the file's length, with nothing on standard error from it.
TEST_F(KorvexPlayTest, AFileNamedWithBytesThatAreNotUtf8Plays) {
  // The name's last bytes are not UTF-8. The program is therefore started with posix_spawn, which
  // passes the raw bytes, rather than QProcess, whose arguments are QStrings.
  const std::string clip = Root() + "/clip_\xff\xe9.avi";
  std::filesystem::copy_file(fixtures::SamplePath(fixtures::Sample::kAviMpeg4Mp3), clip);
  const std::string errors = Root() + "/errors.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard error, descriptor 2, goes to errors.txt so that it can be searched afterwards.
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string program = KORVEX_PLAY;
  char* arguments[] = {program.data(), const_cast<char*>(clip.c_str()), nullptr};
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  pid_t ended = 0;
  // Polls 30 times at 100 ms, about 3 s, which is longer than the 2 s clip. While the child still
  // runs, waitpid with WNOHANG returns 0.
  for (int i = 0; i < 30 && ended == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ended = waitpid(child, &status, WNOHANG);
  }
  EXPECT_EQ(ended, 0) << "ended with status " << WEXITSTATUS(status);
  if (ended == 0) {
    // A child still running is the pass; it is then ended and reaped so that it does not outlive
    // the test.
    kill(child, SIGTERM);
    waitpid(child, &status, 0);
  }
  std::ifstream stream(errors);
  const std::string text((std::istreambuf_iterator<char>(stream)), {});
  // Any line with the program's own prefix means it reported an error.
  EXPECT_EQ(text.find("korvex-play:"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvex::ui
