// Test entry: starts the graphics library without a display and hands core the
// client's states, as the program entry does.
#include <gtest/gtest.h>
#include "core/main.h"
#include "states/states.h"
#include "test_support.h"

namespace {
class CaptureReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override { captured_messages.clear(); }
};
}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    fprintf(stderr, "cannot start the graphics library headless\n");
    return 1;
  }
  set_color_depth(8);
  main_set_program(states_program());
  ::testing::UnitTest::GetInstance()->listeners().Append(new CaptureReset);
  return RUN_ALL_TESTS();
}
