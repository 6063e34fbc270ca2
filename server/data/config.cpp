// Server settings: defaults, the configuration file and command-line overrides.
#include "data/config.h"

#include "common/files.h"
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>

namespace tolvar {

const char *const CONFIG_USAGE =
    "usage: tolvar-server [--config FILE] [--KEY VALUE | --KEY=VALUE]...\n"
    "Every key of the configuration file can be given on the command line, e.g.\n"
    "  --address 127.0.0.1 --data-dir DIR --game-dir DIR --auto-register true\n"
    "Without --config, ./tolvar-server.cfg is read if it exists.\n";

// With data_dir "server-data" and no database set this gives "server-data/tolvar.db".
std::string ServerConfig::database_path() const {
  return database.empty() ? data_dir + "/tolvar.db" : database;
}

namespace {
std::string _trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// strtol skips leading blanks, so " 12" passes, while "12abc" (end not at the terminator), an
// empty string, an overflow (errno) or a number outside lo..hi fail and leave `out` untouched, so
// the setting keeps its earlier value.
bool _int(const std::string &v, int lo, int hi, int &out) {
  char *end = nullptr;
  errno = 0;
  long n = strtol(v.c_str(), &end, 10);
  if (v.empty() || *end || errno || n < lo || n > hi) return false;
  out = (int)n;
  return true;
}

// The words are matched exactly: "True" or "ON" is a bad value.
bool _bool(const std::string &v, bool &out) {
  if (v == "1" || v == "true" || v == "yes" || v == "on") return out = true, true;
  if (v == "0" || v == "false" || v == "no" || v == "off") return out = false, true;
  return false;
}
}  // namespace

bool config_set(ServerConfig &c, const std::string &rawkey, const std::string &value, std::string &error) {
  std::string key = rawkey;
  // Dashes become underscores so "data-dir" from the command line and "data_dir" from the file
  // name the same setting; messages still quote the key as it was given.
  for (char &ch : key) if (ch == '-') ch = '_';
  bool ok = true;
  // Text settings are stored as given, without checks; numeric ones go through _int with their
  // allowed range.
  if (key == "address") c.address = value;
  else if (key == "tcp_port") ok = _int(value, 0, 65535, c.tcp_port);
  else if (key == "udp_port") ok = _int(value, 0, 65535, c.udp_port);
  else if (key == "game_dir") c.game_dir = value;
  else if (key == "data_dir") c.data_dir = value;
  else if (key == "database") c.database = value;
  else if (key == "day_length") ok = _int(value, 1, 1000000, c.day_length);
  else if (key == "start_time") ok = _int(value, 0, 255, c.start_time);
  else if (key == "rules_file") c.rules_file = value;
  else if (key == "auto_register") ok = _bool(value, c.auto_register);
  else if (key == "start_statpoints") ok = _int(value, 0, 10000, c.start_statpoints);
  else if (key == "max_clients") ok = _int(value, 1, 250, c.max_clients);
  else if (key == "login_max_failures") ok = _int(value, 1, 1000, c.login_max_failures);
  else if (key == "login_lockout") ok = _int(value, 0, 86400, c.login_lockout);
  else if (key == "login_timeout") ok = _int(value, 1, 3600, c.login_timeout);
  else if (key == "idle_timeout") ok = _int(value, 1, 86400, c.idle_timeout);
  else if (key == "autosave") ok = _int(value, 1, 86400, c.autosave);
  else if (key == "max_speed_slack") ok = _int(value, 100, 1000, c.max_speed_slack);
  else if (key == "read_budget") ok = _int(value, 64, 1 << 20, c.read_budget);
  else if (key == "request_budget") ok = _int(value, 1, 100000, c.request_budget);
  else if (key == "flood_seconds") ok = _int(value, 1, 3600, c.flood_seconds);
  else if (key == "chat_max_per_second") ok = _int(value, 1, 100000, c.chat_max_per_second);
  else if (key == "chat_burst") ok = _int(value, 1, 1000, c.chat_burst);
  else if (key == "chat_per_second") ok = _int(value, 1, 1000, c.chat_per_second);
  else if (key == "max_pending_per_address") ok = _int(value, 1, 1000, c.max_pending_per_address);
  else if (key == "max_hash_jobs") ok = _int(value, 1, 10000, c.max_hash_jobs);
  else if (key == "max_hash_jobs_per_address") ok = _int(value, 1, 10000, c.max_hash_jobs_per_address);
  else if (key == "log_level") {
    ok = value == "debug" || value == "info" || value == "warn" || value == "error";
    if (ok) c.log_level = value;
  } else {
    error = "unknown setting '" + rawkey + "'";
    return false;
  }
  // Reached for a known key whose value failed its check; for an unknown key the function has
  // already returned with its own message.
  if (!ok) error = "bad value '" + value + "' for " + rawkey;
  return ok;
}

// Stops at the first bad line and reports it as path:line; settings from the lines before it stay
// applied to cfg.
bool config_load_file(ServerConfig &cfg, const std::string &path, std::string &error) {
  std::vector<uint8_t> bytes;
  if (!file_read_all(path, bytes)) {
    error = "cannot read " + path;
    return false;
  }
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    n++;
    // A '#' anywhere starts a comment, so no value can contain one.
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    line = _trim(line);
    if (line.empty()) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      error = path + ":" + std::to_string(n) + ": expected KEY = VALUE";
      return false;
    }
    std::string e;
    // Only the first '=' splits, so "address = a=b" gives the value "a=b".
    if (!config_set(cfg, _trim(line.substr(0, eq)), _trim(line.substr(eq + 1)), e)) {
      error = path + ":" + std::to_string(n) + ": " + e;
      return false;
    }
  }
  return true;
}

// Works in two passes: the first only looks for --help and the configuration file, the second
// applies every --KEY after that file is read, so the command line wins whatever the order, e.g.
// "--tcp-port 9000 --config x.cfg" reads x.cfg and then sets tcp_port to 9000.
bool config_from_args(ServerConfig &cfg, const std::vector<std::string> &args, std::string &error, bool &help) {
  help = false;
  std::string config_path;
  bool explicit_config = false;
  for (size_t i = 0; i < args.size(); i++) {
    if (args[i] == "--help" || args[i] == "-h") {
      help = true;
      // --help returns before any file is read or any setting applied.
      return true;
    }
    if (args[i] == "--config") {
      // The comma expression sets the message and returns false.
      if (i + 1 >= args.size()) return error = "--config needs a file", false;
      config_path = args[++i];
      explicit_config = true;
    } else if (args[i].rfind("--config=", 0) == 0) {
      // "--config=" is 9 characters; "--config=" with nothing after it gives an empty path, which
      // reads no file at all, not even the default one.
      config_path = args[i].substr(9);
      explicit_config = true;
    }
  }
  if (!explicit_config) {
    struct stat st;
    // The default file is looked for in the working directory, and only when no --config was
    // given.
    if (stat("tolvar-server.cfg", &st) == 0) config_path = "tolvar-server.cfg";
  }
  if (!config_path.empty() && !config_load_file(cfg, config_path, error)) return false;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string &a = args[i];
    // Skips the file name as well; a --config with no name after it already failed in the first
    // pass.
    if (a == "--config") { i++; continue; }
    if (a.rfind("--config=", 0) == 0) continue;
    if (a.rfind("--", 0) != 0) return error = "unexpected argument '" + a + "'", false;
    std::string key = a.substr(2), value;
    size_t eq = key.find('=');
    if (eq != std::string::npos) {
      value = key.substr(eq + 1);
      key.erase(eq);
    } else {
      // The next argument is taken as the value even if it begins with "--": "--address
      // --data-dir" sets address to "--data-dir".
      if (i + 1 >= args.size()) return error = a + " needs a value", false;
      value = args[++i];
    }
    if (!config_set(cfg, key, value, error)) return false;
  }
  return true;
}

}  // namespace tolvar
