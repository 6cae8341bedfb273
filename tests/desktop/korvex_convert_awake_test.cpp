// korvex-convert keeps the computer awake while its files convert, through the same helper as
// the application: the stand-in logind sees the lock asked for and closed again when the
// program ends; without any way, standard error says so once.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "fixtures/sample_media.h"
#include "support/desktop_stand_ins.h"

namespace korvex::desktop {
namespace {

using fixtures::Sample;
using testing::DesktopStandIns;

struct Finished {
  int status = -1;
  QString errors;
};

// Converts two small files into a folder of the temporary one.
Finished Convert(const QTemporaryDir& folder) {
  QProcess program;
  program.start(KORVEX_CONVERT,
                {"--appdata", folder.filePath("appdata"), "--output-dir", folder.filePath("out"),
                 QString::fromStdString(fixtures::SamplePath(Sample::kMkvVideoOnly)),
                 QString::fromStdString(fixtures::SamplePath(Sample::kWavTone))});
  EXPECT_TRUE(program.waitForFinished(120'000));
  return {program.exitCode(), QString::fromUtf8(program.readAllStandardError())};
}

TEST(KorvexConvertAwakeTest, TheLockIsTakenForTheBatchAndClosedWhenItEnds) {
  const DesktopStandIns stand_ins({.logind = true});
  const QTemporaryDir folder;
  const Finished finished = Convert(folder);
  EXPECT_EQ(finished.status, 0) << finished.errors.toStdString();
  EXPECT_FALSE(finished.errors.contains("may go to sleep"));
  {
    std::lock_guard lock(stand_ins.Record().mutex);
    ASSERT_EQ(stand_ins.Record().logind_inhibits.size(), 1u);
    EXPECT_EQ(stand_ins.Record().logind_inhibits[0].value(0), "sleep:idle");
    EXPECT_EQ(stand_ins.Record().logind_inhibits[0].value(3), "block");
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return stand_ins.OpenLocks() == 0; }, 5000));
}

TEST(KorvexConvertAwakeTest, WithoutAnyWayStandardErrorSaysSoOnce) {
  const DesktopStandIns stand_ins({});
  const QTemporaryDir folder;
  const Finished finished = Convert(folder);
  EXPECT_EQ(finished.status, 0) << finished.errors.toStdString();
  EXPECT_EQ(finished.errors.count("korvex-convert: The computer may go to sleep while converting"),
            1)
      << finished.errors.toStdString();
}

}  // namespace
}  // namespace korvex::desktop
