// Test entry: starts the graphics library without a display and captures message boxes.
#include <gtest/gtest.h>
#include "core/main.h"
#include "test_support.h"

namespace {
class CaptureReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override { captured_messages.clear(); }
};
void _capture(const char *text) { captured_messages.push_back(text); }
}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    fprintf(stderr, "cannot start the graphics library headless\n");
    return 1;
  }
  set_color_depth(8);
  message_hook = _capture;
  ::testing::UnitTest::GetInstance()->listeners().Append(new CaptureReset);
  return RUN_ALL_TESTS();
}
