// The windowed programs started where there is no display: they say so and end with status 1
// instead of aborting.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <string>

#include "fixtures/sample_media.h"

namespace korvex::ui {
namespace {

struct Program {
  const char* name;
  const char* path;
};

struct Environment {
  const char* name;
  const char* display;  // nullptr: DISPLAY unset
  const char* message;  // the start of the last line on standard error, after "PROGRAM: "
};

TEST(DisplayCheckTest, WithoutADisplayTheProgramsSaySoAndEndWithStatus1) {
  const Program programs[] = {{"korvex-play", KORVEX_PLAY}, {"korvex-video-converter", KORVEX_APP}};
  const Environment environments[] = {
      {"NoneNamed", nullptr, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"NamedButAbsent", ":987", "no display: cannot connect to DISPLAY=:987 ("},
  };
  const std::string file = fixtures::SamplePath(fixtures::Sample::kAviMpeg4Mp3);
  for (const Program& program : programs) {
    for (const Environment& environment : environments) {
      SCOPED_TRACE(std::string(program.name) + " " + environment.name);
      QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
      for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        variables.remove(name);
      if (environment.display) variables.insert("DISPLAY", environment.display);
      QProcess process;
      process.setProcessEnvironment(variables);
      process.start(program.path, {QString::fromStdString(file)});
      ASSERT_TRUE(process.waitForFinished(60000));
      EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(process.exitCode(), 1);
      const QStringList lines =
          QString::fromLocal8Bit(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
      ASSERT_FALSE(lines.isEmpty());
      EXPECT_TRUE(lines.last().startsWith(QString(program.name) + ": " + environment.message))
          << lines.last().toStdString();
    }
  }
}

// Qt's option -platform chooses a platform that needs no display: the program goes on (and
// here fails only on the file it cannot play).
TEST(DisplayCheckTest, ThePlatformOptionNeedsNoDisplayVariable) {
  QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) variables.remove(name);
  QProcess process;
  process.setProcessEnvironment(variables);
  const std::string file = fixtures::SamplePath(fixtures::Sample::kNotMedia);
  process.start(KORVEX_PLAY, {"-platform", "offscreen", QString::fromStdString(file)});
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 1);
  const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
  EXPECT_FALSE(errors.contains("no display")) << errors.toStdString();
  EXPECT_TRUE(errors.contains("korvex-play: ")) << errors.toStdString();
}

}  // namespace
}  // namespace korvex::ui
