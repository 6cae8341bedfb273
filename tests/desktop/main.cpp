// The desktop tests run on private session and system buses, started before anything connects
// to a bus, with an application object for the buses' signals. Listing the tests (as test
// discovery does at build time) needs neither.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/private_buses.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const korvex::testing::PrivateBuses buses;
  if (!buses.Running()) {
    std::fprintf(stderr, "the private buses could not be started (is dbus-daemon installed?)\n");
    return 1;
  }
  QCoreApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
