// Accounts and characters in SQLite; every statement uses bound parameters.
#pragma once
#include <cstdint>
#include <string>

struct sqlite3;

namespace tolvar {

struct Character {
  int map = 0;
  int x = 16, y = 16;  // pixels, top-left of the 16 by 16 body
  int level = 1;
  int hp = 100, mhp = 100, mp = 50, mmp = 50;
  int st = 100, energy = 100;
  int free_statpoints = 0;
  int stats[6] = {5, 5, 5, 5, 5, 5};
  int body = 0, head = 0, headgear = 0;
  int body_pal = 0, head_pal = 0, headgear_pal = 0;
  int speed = 10;  // tiles per second
};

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

 private:
  bool _exec(const char *sql);
  sqlite3 *db_ = nullptr;
};

}  // namespace tolvar
