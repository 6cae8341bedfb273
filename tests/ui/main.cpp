// The UI tests need the application object (with its error handler); CTest runs them on the
// offscreen platform. Listing the tests (as test discovery does at build time) needs no
// application.
#include <gtest/gtest.h>

#include "ui/app/korvex_application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  korvex::ui::KorvexApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
