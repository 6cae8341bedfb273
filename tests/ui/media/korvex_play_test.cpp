// korvex-play run as a user runs it: a file it cannot play and wrong arguments.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <string>

#include "engine/player/media_player.h"
#include "fixtures/sample_media.h"
#include "platform/app_paths.h"
#include "support/temp_environment.h"

namespace korvex::ui {
namespace {

struct Finished {
  int status = -1;
  std::string error;  // standard error
};

Finished RunPlay(const QStringList& arguments) {
  QProcess play;
  play.start(QStringLiteral(KORVEX_PLAY), arguments);
  Finished finished;
  if (!play.waitForFinished(60000) || play.exitStatus() != QProcess::NormalExit) return finished;
  finished.status = play.exitCode();
  finished.error = play.readAllStandardError().toStdString();
  return finished;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

using KorvexPlayTest = korvex::testing::TempEnvironment;

TEST_F(KorvexPlayTest, AFileThatCannotBeOpenedGivesThePlayersMessageAndStatus1) {
  const std::string path = fixtures::SamplePath(fixtures::Sample::kNotMedia);
  engine::TMediaPlayer player;
  ASSERT_TRUE(player.LoadAVLib(platform::ExecutableFolder() + "/LibAV"));
  ASSERT_FALSE(player.Open(path, nullptr));
  ASSERT_FALSE(player.LastErrMsg().empty());

  const Finished run = RunPlay({QString::fromStdString(path)});
  EXPECT_EQ(run.status, 1);
  // Qt may warn about the environment before it.
  EXPECT_TRUE(EndsWith(run.error, "korvex-play: " + player.LastErrMsg() + "\n")) << run.error;
}

TEST_F(KorvexPlayTest, WrongArgumentsGiveTheUsageAndStatus2) {
  const QStringList cases[] = {{}, {"one.avi", "two.avi"}};
  for (const QStringList& arguments : cases) {
    const Finished run = RunPlay(arguments);
    EXPECT_EQ(run.status, 2) << arguments.join(' ').toStdString();
    EXPECT_TRUE(EndsWith(run.error, "usage: korvex-play FILE\n")) << run.error;
  }
}

}  // namespace
}  // namespace korvex::ui
