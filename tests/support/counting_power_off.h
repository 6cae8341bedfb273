// A power-off that only counts the requests: tests never turn the machine off.
#pragma once

#include "platform/shell.h"

namespace korvex::testing {

class CountingPowerOff : public platform::PowerOff {
 public:
  bool Request() override {
    ++requests;
    return true;
  }
  int requests = 0;
};

}  // namespace korvex::testing
