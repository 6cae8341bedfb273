// The UI tests need the application object (with its error handler) and private session and
// system buses, so that no window reaches the desktop's real services; CTest runs them on the
// offscreen platform. Listing the tests (as test discovery does at build time) needs neither.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/private_buses.h"
#include "ui/app/korvex_application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const korvex::testing::PrivateBuses buses;
  if (!buses.Running()) {
    std::fprintf(stderr, "the private buses could not be started (is dbus-daemon installed?)\n");
    return 1;
  }
  korvex::ui::KorvexApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
