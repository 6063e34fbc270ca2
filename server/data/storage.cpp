// Accounts and characters in SQLite; every statement uses bound parameters.
#include "data/storage.h"

#include "log.h"
#include <sqlite3.h>

namespace tolvar {

namespace {
// Every statement here runs through one sqlite3_exec call, and "IF NOT EXISTS" makes reopening an
// existing database harmless. The NOCASE unique name makes lookups ignore case and rejects a new
// name that differs from a stored one only by case. A character is keyed by its account id, so an
// account has at most one character, and it is deleted with its account once open has turned
// foreign keys on.
const char *const SCHEMA =
    "CREATE TABLE IF NOT EXISTS accounts ("
    " id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    " pwhash TEXT NOT NULL,"
    " created INTEGER NOT NULL DEFAULT (strftime('%s','now')));"
    "CREATE TABLE IF NOT EXISTS characters ("
    " account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,"
    " map INTEGER NOT NULL, x INTEGER NOT NULL, y INTEGER NOT NULL,"
    " level INTEGER NOT NULL, hp INTEGER NOT NULL, mhp INTEGER NOT NULL,"
    " mp INTEGER NOT NULL, mmp INTEGER NOT NULL, st INTEGER NOT NULL,"
    " energy INTEGER NOT NULL, free_statpoints INTEGER NOT NULL,"
    " str INTEGER NOT NULL, vit INTEGER NOT NULL, dex INTEGER NOT NULL,"
    " agi INTEGER NOT NULL, intelligence INTEGER NOT NULL, wil INTEGER NOT NULL,"
    " body INTEGER NOT NULL, head INTEGER NOT NULL, headgear INTEGER NOT NULL,"
    " body_pal INTEGER NOT NULL, head_pal INTEGER NOT NULL, headgear_pal INTEGER NOT NULL,"
    " speed INTEGER NOT NULL, experience INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS world_state ("
    " key TEXT PRIMARY KEY,"
    " value REAL NOT NULL);";

// The character columns in the order of the statements below.
constexpr int CHAR_COLS = 25;

// Flattens a character in the order of CHAR_COLUMNS: 4 position and level values, 5 pools, energy,
// free points, 6 stats, 6 looks, speed and experience, 25 in all. This function, _from_fields,
// CHAR_COLUMNS and CHAR_COLS must change together, or values land in the wrong columns.
void _fields(const Character &c, int v[CHAR_COLS]) {
  int i = 0;
  v[i++] = c.map; v[i++] = c.x; v[i++] = c.y; v[i++] = c.level;
  v[i++] = c.hp; v[i++] = c.mhp; v[i++] = c.mp; v[i++] = c.mmp; v[i++] = c.st;
  v[i++] = c.energy; v[i++] = c.free_statpoints;
  for (int s = 0; s < 6; s++) v[i++] = c.stats[s];
  v[i++] = c.body; v[i++] = c.head; v[i++] = c.headgear;
  v[i++] = c.body_pal; v[i++] = c.head_pal; v[i++] = c.headgear_pal; v[i++] = c.speed;
  v[i++] = c.experience;
}

// The exact mirror of _fields. The i-th value read back fills the field that _fields wrote i-th.
void _from_fields(Character &c, const int v[CHAR_COLS]) {
  int i = 0;
  c.map = v[i++]; c.x = v[i++]; c.y = v[i++]; c.level = v[i++];
  c.hp = v[i++]; c.mhp = v[i++]; c.mp = v[i++]; c.mmp = v[i++]; c.st = v[i++];
  c.energy = v[i++]; c.free_statpoints = v[i++];
  for (int s = 0; s < 6; s++) c.stats[s] = v[i++];
  c.body = v[i++]; c.head = v[i++]; c.headgear = v[i++];
  c.body_pal = v[i++]; c.head_pal = v[i++]; c.headgear_pal = v[i++]; c.speed = v[i++];
  c.experience = v[i++];
}

// Names must stay separated by exactly ", ", because save_character splits on that. str to wil
// line up with stats[0] to stats[5].
const char *const CHAR_COLUMNS =
    "map, x, y, level, hp, mhp, mp, mmp, st, energy, free_statpoints, str, vit, dex, agi, intelligence, wil, "
    "body, head, headgear, body_pal, head_pal, headgear_pal, speed, experience";

// A prepared statement that finalizes itself.
struct Stmt {
  // Null when preparation failed. The destructor can still finalize it, since sqlite3_finalize
  // accepts a null pointer.
  sqlite3_stmt *s = nullptr;
  Stmt(sqlite3 *db, const std::string &sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      LOG_ERROR("database: %s", sqlite3_errmsg(db));
      s = nullptr;
    }
  }
  // Finalizing on scope exit releases the statement on every early return. In _upgrade, the inner
  // block closes the statement before ALTER TABLE runs.
  ~Stmt() { sqlite3_finalize(s); }
  explicit operator bool() const { return s != nullptr; }
};
}  // namespace

Storage::~Storage() { close(); }

// Resets db_, so a second close or the destructor after close does nothing.
void Storage::close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

// SQLite allocates the message; sqlite3_free releases it, and it may be null.
bool Storage::_exec(const char *sql) {
  char *err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    LOG_ERROR("database: %s", err ? err : "error");
    sqlite3_free(err);
    return false;
  }
  return true;
}

bool Storage::open(const std::string &path, std::string &error) {
  // Closes any earlier connection first, so open can be called again to switch databases.
  close();
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 can leave a handle even on failure, which holds the message and must be
    // closed. A null handle means it could not allocate one.
    error = path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    close();
    return false;
  }
  // Waits up to 2000 ms for a lock held by another connection instead of failing at once with
  // SQLITE_BUSY.
  sqlite3_busy_timeout(db_, 2000);
  // Foreign keys are a per-connection setting, so they are set on every open before the schema.
  // The chain stops at the first failing step.
  if (!_exec("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;") ||
      !_exec(SCHEMA) || !_upgrade()) {
    error = "cannot set up the tables of " + path;
    close();
    return false;
  }
  return true;
}

// Databases made before a column existed get it with its default.
bool Storage::_upgrade() {
  bool has_experience = false;
  {
    // table_info yields one row per column, with the column name in result column 1.
    Stmt st(db_, "PRAGMA table_info(characters)");
    if (!st) return false;
    while (sqlite3_step(st.s) == SQLITE_ROW) {
      const unsigned char *name = sqlite3_column_text(st.s, 1);
      if (name && std::string((const char *)name) == "experience") has_experience = true;
    }
  }
  // Without the column, every statement naming CHAR_COLUMNS would fail to prepare. Adding it with
  // default 0 gives old characters zero experience.
  if (has_experience) return true;
  LOG_INFO("database: adding the experience of characters");
  return _exec("ALTER TABLE characters ADD COLUMN experience INTEGER NOT NULL DEFAULT 0");
}

bool Storage::load_value(const std::string &key, double &out) {
  Stmt st(db_, "SELECT value FROM world_state WHERE key = ?1");
  if (!st) return false;
  sqlite3_bind_text(st.s, 1, key.c_str(), (int)key.size(), SQLITE_TRANSIENT);
  // No row leaves out untouched and returns false.
  if (sqlite3_step(st.s) != SQLITE_ROW) return false;
  out = sqlite3_column_double(st.s, 0);
  return true;
}

bool Storage::save_value(const std::string &key, double value) {
  // One upsert statement either inserts the key or overwrites its value.
  Stmt st(db_, "INSERT INTO world_state (key, value) VALUES (?1, ?2) "
               "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  if (!st) return false;
  sqlite3_bind_text(st.s, 1, key.c_str(), (int)key.size(), SQLITE_TRANSIENT);
  sqlite3_bind_double(st.s, 2, value);
  bool ok = sqlite3_step(st.s) == SQLITE_DONE;
  if (!ok) LOG_ERROR("couldn't save %s", key.c_str());
  return ok;
}

bool Storage::find_account(const std::string &name, Account &out) {
  // The column's NOCASE collation makes = ignore case. For example, "ALICE" finds "Alice", and
  // out.name receives the stored spelling "Alice".
  Stmt st(db_, "SELECT id, name, pwhash FROM accounts WHERE name = ?1");
  if (!st) return false;
  sqlite3_bind_text(st.s, 1, name.c_str(), (int)name.size(), SQLITE_TRANSIENT);
  if (sqlite3_step(st.s) != SQLITE_ROW) return false;
  out.id = sqlite3_column_int64(st.s, 0);
  out.name = (const char *)sqlite3_column_text(st.s, 1);
  out.pwhash = (const char *)sqlite3_column_text(st.s, 2);
  return true;
}

bool Storage::create_account(const std::string &name, const std::string &pwhash, const Character &ch, int64_t &id) {
  // The transaction keeps an account from ever existing without its character. A taken name fails
  // the UNIQUE constraint, and a failed character insert rolls the account back too.
  if (!_exec("BEGIN")) return false;
  bool ok = false;
  {
    Stmt st(db_, "INSERT INTO accounts (name, pwhash) VALUES (?1, ?2)");
    if (st) {
      sqlite3_bind_text(st.s, 1, name.c_str(), (int)name.size(), SQLITE_TRANSIENT);
      sqlite3_bind_text(st.s, 2, pwhash.c_str(), (int)pwhash.size(), SQLITE_TRANSIENT);
      ok = sqlite3_step(st.s) == SQLITE_DONE;
    }
  }
  if (ok) {
    // The row id SQLite just gave the account, which also becomes the character's key.
    id = sqlite3_last_insert_rowid(db_);
    std::string sql = std::string("INSERT INTO characters (account_id, ") + CHAR_COLUMNS + ") VALUES (?1";
    // ?1 is the account id and the columns take ?2 to ?26, since CHAR_COLS is 25.
    for (int i = 0; i < CHAR_COLS; i++) sql += ", ?" + std::to_string(i + 2);
    sql += ")";
    Stmt st(db_, sql);
    ok = (bool)st;
    if (ok) {
      int v[CHAR_COLS];
      _fields(ch, v);
      sqlite3_bind_int64(st.s, 1, id);
      for (int i = 0; i < CHAR_COLS; i++) sqlite3_bind_int(st.s, i + 2, v[i]);
      ok = sqlite3_step(st.s) == SQLITE_DONE;
    }
  }
  // Ends the transaction either way.
  _exec(ok ? "COMMIT" : "ROLLBACK");
  return ok;
}

bool Storage::load_character(int64_t account_id, Character &out) {
  Stmt st(db_, std::string("SELECT ") + CHAR_COLUMNS + " FROM characters WHERE account_id = ?1");
  if (!st) return false;
  sqlite3_bind_int64(st.s, 1, account_id);
  if (sqlite3_step(st.s) != SQLITE_ROW) return false;
  int v[CHAR_COLS];
  // Every column is read as an int, in the same order _from_fields expects.
  for (int i = 0; i < CHAR_COLS; i++) v[i] = sqlite3_column_int(st.s, i);
  _from_fields(out, v);
  return true;
}

bool Storage::save_character(int64_t account_id, const Character &ch) {
  std::string sql = "UPDATE characters SET ";
  std::string cols = CHAR_COLUMNS;
  int n = 0;
  size_t pos = 0;
  // Turns "map, x, ..., experience" into "map = ?2, x = ?3, ..., experience = ?26", matching the
  // bindings below.
  while (pos != std::string::npos) {
    size_t comma = cols.find(", ", pos);
    std::string col = cols.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    if (n) sql += ", ";
    sql += col + " = ?" + std::to_string(n + 2);
    n++;
    // The last name has no following ", ", so pos becomes npos and the loop ends after it.
    pos = comma == std::string::npos ? comma : comma + 2;
  }
  sql += " WHERE account_id = ?1";
  Stmt st(db_, sql);
  if (!st) return false;
  int v[CHAR_COLS];
  _fields(ch, v);
  sqlite3_bind_int64(st.s, 1, account_id);
  for (int i = 0; i < CHAR_COLS; i++) sqlite3_bind_int(st.s, i + 2, v[i]);
  // An UPDATE that matches no row still finishes with SQLITE_DONE. Requiring exactly one change
  // makes a missing character count as a failure.
  bool ok = sqlite3_step(st.s) == SQLITE_DONE && sqlite3_changes(db_) == 1;
  if (!ok) LOG_ERROR("couldn't save the character of account %lld", (long long)account_id);
  return ok;
}

}  // namespace tolvar
