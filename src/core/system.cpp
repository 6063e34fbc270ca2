// The client's few calls into the operating system: message boxes, the wall clock,
// pausing the main thread and putting a video page on display.
#include "core/system.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "core/main.h"

namespace {

std::string message_log;  // empty: real boxes

const int MESSAGE_POLL_MS = 20;  // how often a shown box checks whether the client is ending

void _close_inherited_files() {
  // Our own files and sockets are close-on-exec already; this also covers what the
  // libraries opened (the X connection) so the box's program holds none of them.
  if (syscall(SYS_close_range, 3u, ~0u, 0u) == 0) return;
  long last = sysconf(_SC_OPEN_MAX);
  if (last < 0 || last > 65536) last = 65536;
  for (int fd = 3; fd < last; fd++) close(fd);
}

// The same window the graphics library shows on X11 (xmessage with one OK button),
// but waited for in steps, so that the client can still end while it is open.
// False when no box could be shown.
bool _show_x_message(const char *text) {
  if (!getenv("DISPLAY")) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    _close_inherited_files();
    execlp("xmessage", "xmessage", "-buttons", "OK:101", "-default", "OK", "-center", "-title",
           "Tolvar Client", text, (char *)nullptr);
    _exit(127);
  }
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return true;
    if (shutdown_flag.load()) {
      kill(pid, SIGTERM);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(MESSAGE_POLL_MS));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 101;
}

}  // namespace

void system_set_message_log(const char *path) { message_log = path ? path : ""; }

void message_box(const char *text) {
  if (!message_log.empty()) {
    FILE *f = fopen(message_log.c_str(), "ae");
    if (f) {
      fprintf(f, "%s\n", text);
      fclose(f);
    }
    return;
  }
  if (shutdown_flag.load() || !_show_x_message(text)) fprintf(stderr, "%s\n", text);
}

long system_seconds() { return (long)time(nullptr); }

void system_pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void system_show_page(BITMAP *page) { show_video_bitmap(page); }
