// Accounts and characters in SQLite; every statement uses bound parameters.
#pragma once
#include <cstdint>
#include <string>

#include "data/character.h"

struct sqlite3;

namespace tolvar {

struct Account {
  int64_t id = 0;
  std::string name;
  std::string pwhash;  // libsodium's Argon2id string
};

class Storage {
 public:
  Storage() = default;
  ~Storage();
  Storage(const Storage &) = delete;
  Storage &operator=(const Storage &) = delete;

  // Opens (creating if needed) the database and its tables.
  bool open(const std::string &path, std::string &error);
  void close();

  // Looks an account up by name, ignoring case. False when there is none.
  bool find_account(const std::string &name, Account &out);
  // Creates an account with its character; false when the name is taken or on error.
  bool create_account(const std::string &name, const std::string &pwhash, const Character &ch, int64_t &id);
  bool load_character(int64_t account_id, Character &out);
  bool save_character(int64_t account_id, const Character &ch);
  // Values the world keeps across restarts (such as the time of day), by name.
  bool load_value(const std::string &key, double &out);
  bool save_value(const std::string &key, double value);

 private:
  bool _exec(const char *sql);
  bool _upgrade();
  sqlite3 *db_ = nullptr;
};

}  // namespace tolvar
