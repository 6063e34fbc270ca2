// Levelled log lines on standard error, one write per line so threads do not interleave.
#include "log.h"
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/time.h>
#include <unistd.h>

namespace tolvar {

namespace {
// Atomic, so one thread can change the level while others log.
std::atomic<int> g_level{(int)LogLevel::Info};
const char *const NAMES[] = {"DEBUG", "INFO", "WARN", "ERROR"};
}  // namespace

void log_set_level(LogLevel level) { g_level = (int)level; }

bool log_parse_level(const char *name, LogLevel &level) {
  // The position in NAMES is the enum value, so "warn" in any case gives Warn (2).
  for (int i = 0; i < 4; i++) {
    if (strcasecmp(name, NAMES[i]) == 0) {
      level = (LogLevel)i;
      return true;
    }
  }
  return false;
}

std::string log_escape(const void *data, size_t len) {
  const unsigned char *b = (const unsigned char *)data;
  std::string out;
  // For example, the byte 0x0A becomes the four characters \x0a, and one backslash becomes two.
  for (size_t i = 0; i < len; i++) {
    if (b[i] == '\\') {
      out += "\\\\";
    } else if (b[i] >= 32 && b[i] < 127) {
      out += (char)b[i];
    } else {
      char hex[5];
      snprintf(hex, sizeof hex, "\\x%02x", b[i]);
      out += hex;
    }
  }
  return out;
}

void log_msg(LogLevel level, const char *fmt, ...) {
  if ((int)level < g_level) return;
  char line[1024];
  timeval tv;
  gettimeofday(&tv, nullptr);
  tm t;
  localtime_r(&tv.tv_sec, &t);
  // The prefix is the local time with milliseconds, then the level name padded to 5 characters.
  int n = snprintf(line, sizeof line, "%02d:%02d:%02d.%03d %-5s ", t.tm_hour, t.tm_min, t.tm_sec,
                   (int)(tv.tv_usec / 1000), NAMES[(int)level]);
  va_list ap;
  va_start(ap, fmt);
  int m = vsnprintf(line + n, sizeof line - n - 1, fmt, ap);
  va_end(ap);
  size_t len = (size_t)n + (m < 0 ? 0 : (size_t)m);
  // vsnprintf returns the length it wanted, which can exceed the buffer. Clamping to 1022 leaves
  // room for the newline, so a line is at most 1023 bytes, sent in a single write.
  if (len > sizeof line - 2) len = sizeof line - 2;
  line[len++] = '\n';
  ssize_t w = write(STDERR_FILENO, line, len);
  (void)w;
}

}  // namespace tolvar
