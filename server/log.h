// Levelled log lines on standard error.
#pragma once
#include <cstddef>
#include <string>

namespace tolvar {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3 };

void log_set_level(LogLevel level);
bool log_parse_level(const char *name, LogLevel &level);
void log_msg(LogLevel level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Outside bytes made fit for a log line: printable ASCII stays, a backslash
// doubles, every other byte becomes \xNN.
std::string log_escape(const void *data, size_t len);

#define LOG_DEBUG(...) ::tolvar::log_msg(::tolvar::LogLevel::Debug, __VA_ARGS__)
#define LOG_INFO(...) ::tolvar::log_msg(::tolvar::LogLevel::Info, __VA_ARGS__)
#define LOG_WARN(...) ::tolvar::log_msg(::tolvar::LogLevel::Warn, __VA_ARGS__)
#define LOG_ERROR(...) ::tolvar::log_msg(::tolvar::LogLevel::Error, __VA_ARGS__)

}  // namespace tolvar
