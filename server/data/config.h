// Server settings: defaults, the configuration file and command-line overrides.
#pragma once
#include <string>
#include <vector>

namespace tolvar {

struct ServerConfig {
  std::string address = "127.0.0.1";
  int tcp_port = 7777;                   // 0: any free port (tests)
  int udp_port = 7778;
  std::string game_dir = ".";            // holds the game's data/ and gfx/
  std::string data_dir = "server-data";  // the server's own files (the database)
  std::string database;                  // empty: DATA_DIR/tolvar.db
  int day_length = 1440;                 // seconds of one full day/night cycle
  int start_time = 128;                  // time of day at the first start, 0 to 255 (128 is noon)
  std::string rules_file = "tolvar-rules.txt";  // balance and monsters
  bool auto_register = false;
  int start_statpoints = 0;              // free stat points of a new character
  int max_clients = 64;
  int login_max_failures = 5;            // per account and per address, within login_lockout
  int login_lockout = 60;                // seconds
  int login_timeout = 30;                // seconds to log in after connecting
  int idle_timeout = 60;                 // seconds without a byte from a playing client
  int autosave = 60;                     // seconds between saves of every character
  int max_speed_slack = 150;             // percent of a character's speed that moves may use
  // Each connection's share of a tick: bytes read and requests handled; the
  // rest waits for the next tick.
  int read_budget = 4096;
  int request_budget = 64;
  int flood_seconds = 5;                 // a share kept full this long drops the connection
  int chat_max_per_second = 10;          // more chat lines than this in a second drop the connection
  int chat_burst = 5;                    // chat lines a player may send to others at once...
  int chat_per_second = 1;               // ...and then per second
  int max_pending_per_address = 4;       // connections not logged in yet, per address
  int max_hash_jobs = 16;                // passwords waiting to be checked...
  int max_hash_jobs_per_address = 2;     // ...in all, and per address
  std::string log_level = "info";

  std::string database_path() const;
};

// Sets one key (names as in the configuration file). False with `error` set for
// an unknown key or a bad value.
bool config_set(ServerConfig &cfg, const std::string &key, const std::string &value, std::string &error);

// Reads "key = value" lines; '#' starts a comment.
bool config_load_file(ServerConfig &cfg, const std::string &path, std::string &error);

// Applies the command line: --config FILE first, then --KEY VALUE or --KEY=VALUE
// (dashes and underscores alike). False with `error` set on a bad argument;
// `help` set for --help.
bool config_from_args(ServerConfig &cfg, const std::vector<std::string> &args, std::string &error, bool &help);

extern const char *const CONFIG_USAGE;

}  // namespace tolvar
