// Entry of tolvar-server: settings, signals, then the world loop until SIGINT or SIGTERM.
#include "data/config.h"
#include "log.h"
#include "net/server.h"
#include <allegro.h>
#include <csignal>
#include <cstdio>

namespace {
// Set only while run executes, so a signal before start or after run does nothing.
tolvar::Server *g_server = nullptr;

void _on_signal(int) {
  if (g_server) g_server->request_stop();
}
}  // namespace

int main(int argc, char **argv) {
  tolvar::ServerConfig cfg;
  std::string error;
  bool help = false;
  std::vector<std::string> args(argv + 1, argv + argc);
  // Exits with 2 on bad arguments, 1 when startup fails, and 0 after a normal stop.
  if (!tolvar::config_from_args(cfg, args, error, help)) {
    fprintf(stderr, "tolvar-server: %s\n%s", error.c_str(), tolvar::CONFIG_USAGE);
    return 2;
  }
  if (help) {
    fputs(tolvar::CONFIG_USAGE, stdout);
    return 0;
  }
  // Datafiles need the library, but no display, keyboard or timer.
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    fprintf(stderr, "tolvar-server: cannot start the graphics library\n");
    return 1;
  }
  // Bitmaps keep their raw pixel values, which the world reads as tile types.
  set_color_conversion(COLORCONV_NONE);

  tolvar::Server server(cfg);
  if (!server.start(error)) {
    LOG_ERROR("cannot start: %s", error.c_str());
    return 1;
  }
  // Handlers are installed only once the server has started.
  g_server = &server;
  struct sigaction sa {};
  sa.sa_handler = _on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Writing to a closed socket then returns an error instead of killing the process.
  signal(SIGPIPE, SIG_IGN);
  server.run();
  g_server = nullptr;
  LOG_INFO("stopped");
  return 0;
}
END_OF_MAIN()
