// The game's balance and its monsters: the numbers of the rules file (tolvar-rules.txt) and its reader.
#include "data/rules.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "common/files.h"

namespace tolvar {

namespace {

// Ties a key name to the field it sets and that field's inclusive bounds; the pointer refers into
// the struct the table was built from.
struct IntKey {
  const char *name;
  int *value;
  int lo, hi;
};

// Built again for each line from the PlayerRules being filled; "damage" is absent here because it
// takes two numbers and is handled by _pair.
std::vector<IntKey> _player_keys(PlayerRules &p) {
  return {
      {"hp_base", &p.hp_base, 1, 10000},
      {"hp_per_level", &p.hp_per_level, 0, 1000},
      {"hp_per_vitality", &p.hp_per_vitality, 0, 1000},
      {"mp_base", &p.mp_base, 0, 10000},
      {"mp_per_level", &p.mp_per_level, 0, 1000},
      {"mp_per_intelligence", &p.mp_per_intelligence, 0, 1000},
      {"damage_per_strength", &p.damage_per_strength, 0, 10000},
      {"damage_per_level", &p.damage_per_level, 0, 10000},
      {"defense_per_vitality", &p.defense_per_vitality, 0, 10000},
      {"accuracy", &p.accuracy, 0, 100},
      {"accuracy_per_dexterity", &p.accuracy_per_dexterity, 0, 100},
      {"evasion_per_agility", &p.evasion_per_agility, 0, 100},
      {"hit_min", &p.hit_min, 0, 100},
      {"hit_max", &p.hit_max, 0, 100},
      {"second_strike", &p.second_strike, 0, 100},
      {"second_strike_per_dexterity", &p.second_strike_per_dexterity, 0, 100},
      {"third_strike", &p.third_strike, 0, 100},
      {"power_damage", &p.power_damage, 0, 1000},
      {"power_stamina", &p.power_stamina, 0, 100},
      {"knockback", &p.knockback, 0, 100},
      {"power_knockback", &p.power_knockback, 0, 100},
      {"attack_ms", &p.attack_ms, 0, 10000},
      {"attack_slack_ms", &p.attack_slack_ms, 0, 10000},
      {"strike_recovery_ms", &p.strike_recovery_ms, 0, 10000},
      {"range", &p.range, 1, 1000},
      {"range_slack", &p.range_slack, 0, 1000},
      {"facing_slack", &p.facing_slack, 0, 1000},
      {"respawn_ms", &p.respawn_ms, 0, 600000},
      {"regen_ms", &p.regen_ms, 100, 600000},
      {"rest_regen", &p.rest_regen, 0, 100},
      {"idle_regen", &p.idle_regen, 0, 100},
      {"combat_ms", &p.combat_ms, 0, 600000},
      {"energy_cost", &p.energy_cost, 0, 100},
      {"energy_regen_s", &p.energy_regen_s, 1, 86400},
      {"regen_cooldown_ms", &p.regen_cooldown_ms, 0, 600000},
      {"stamina_ticks", &p.stamina_ticks, 1, 6000},
      {"stat_points", &p.stat_points, 0, 100},
      {"xp_base", &p.xp_base, 1, 1000000},
  };
}

// The monster keys of one kind; "damage", "strikes" and "aggressive" are read separately.
std::vector<IntKey> _monster_keys(MonsterKind &k) {
  return {
      {"sprite", &k.sprite, 0, 8},
      {"hp", &k.hp, 1, 65535},
      {"defense", &k.defense, 0, 10000},
      {"accuracy", &k.accuracy, 0, 100},
      {"evasion", &k.evasion, 0, 100},
      {"speed", &k.speed, 1, 30},
      {"experience", &k.experience, 0, 1000000},
      {"cooldown_ms", &k.cooldown_ms, 100, 600000},
      {"reach", &k.reach, 8, 200},
      {"notice", &k.notice, 0, 50},
      {"chase", &k.chase, 1, 100},
      {"knockback", &k.knockback, 0, 100},
      {"attack_kind", &k.attack_kind, 0, 3},
      {"wander", &k.wander, 0, 100},
  };
}

std::string _trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Whole numbers separated by blanks; false on anything else.
bool _ints(const std::string &v, std::vector<long> &out) {
  // "3 x" or a number too big for a long (errno) fails; a value with no tokens fails too, because
  // out stays empty.
  std::istringstream in(v);
  std::string tok;
  out.clear();
  while (in >> tok) {
    char *end = nullptr;
    errno = 0;
    long n = strtol(tok.c_str(), &end, 10);
    if (*end || errno) return false;
    out.push_back(n);
  }
  return !out.empty();
}

// `known` tells an unknown key from a bad value: a listed key with more than one number, or one
// outside lo..hi, returns false with known true and leaves the field unchanged.
bool _set(std::vector<IntKey> &keys, const std::string &key, const std::vector<long> &v, bool &known) {
  for (IntKey &k : keys) {
    if (key != k.name) continue;
    known = true;
    if (v.size() != 1 || v[0] < k.lo || v[0] > k.hi) return false;
    *k.value = (int)v[0];
    return true;
  }
  known = false;
  return false;
}

// "a b" with lo <= a <= b <= hi.
bool _pair(const std::vector<long> &v, int lo, int hi, int &a, int &b) {
  // Checking lo on the first and hi on the second is enough given a <= b; "damage = 5 3" and
  // "damage = 7" both fail.
  if (v.size() != 2 || v[0] < lo || v[1] > hi || v[0] > v[1]) return false;
  a = (int)v[0];
  b = (int)v[1];
  return true;
}

}  // namespace

// Names are compared exactly, so "Bat" and "bat" are different kinds; -1 when none matches.
int Rules::kind_index(const std::string &name) const {
  for (size_t i = 0; i < kinds.size(); i++)
    if (kinds[i].name == name) return (int)i;
  return -1;
}

// The first respawn point listed for the map; nullptr when the map has none.
const RespawnPoint *Rules::respawn_for(int map) const {
  for (const RespawnPoint &r : respawns)
    if (r.map == map) return &r;
  return nullptr;
}

// xp_base times l(l+1)/2 in 64 bits, with any level below 1 counted as 1 and the result capped at
// 10^9: xp_base 100 at level 3 gives 100 * 3 * 4 / 2 = 600, at level 1 just 100.
int Rules::xp_to_next(int level) const {
  long long l = level < 1 ? 1 : level;
  long long n = (long long)player.xp_base * l * (l + 1) / 2;
  return n > 1000000000 ? 1000000000 : (int)n;
}

// Every line is read against the current section; a line that fails only adds a warning, and the
// Rules defaults hold for anything the file does not set.
Rules rules_parse(const std::string &text, std::vector<std::string> &warnings) {
  Rules r;
  std::istringstream in(text);
  std::string raw;
  int line_no = 0;
  enum { NONE, PLAYER, MONSTER, WORLD } section = NONE;
  // Spawns name their kind; kinds may come later in the file.
  struct PendingSpawn {
    Spawn s;
    std::string kind;
    int line;
  };
  std::vector<PendingSpawn> pending;
  auto warn = [&](const std::string &what) { warnings.push_back("rules line " + std::to_string(line_no) + ": " + what); };
  while (std::getline(in, raw)) {
    line_no++;
    // Without a '#' find gives npos and substr keeps the whole line.
    std::string line = _trim(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    if (line[0] == '[') {
      // The text between '[' and the first ']', trimmed: "[monster  Bat ]" gives "monster  Bat"
      // and so the kind name "Bat".
      std::string head = _trim(line.substr(1, line.find(']') - 1));
      if (line.back() != ']') {
        warn("a section header ends with ']'");
        // After a bad header the section is NONE, so the keys that follow warn instead of changing
        // the section before it.
        section = NONE;
      } else if (head == "player") {
        section = PLAYER;
      } else if (head == "world") {
        section = WORLD;
      } else if (head.compare(0, 8, "monster ") == 0 && !_trim(head.substr(8)).empty()) {
        std::string name = _trim(head.substr(8));
        // The first definition of a name is kept whole; the second section's keys then warn as
        // lying outside any section.
        if (r.kind_index(name) >= 0) {
          warn("monster " + name + " is defined twice; the second one is skipped");
          section = NONE;
        } else {
          // A new kind starts at the MonsterKind defaults; while the section is MONSTER,
          // kinds.back() is this kind.
          r.kinds.push_back(MonsterKind{});
          r.kinds.back().name = name;
          section = MONSTER;
        }
      } else {
        warn("unknown section [" + head + "]");
        section = NONE;
      }
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      warn("expected key = value");
      continue;
    }
    std::string key = _trim(line.substr(0, eq)), value = _trim(line.substr(eq + 1));
    // Handled before the number check because its value holds a kind name.
    if (section == WORLD && key == "spawn") {
      std::istringstream vs(value);
      PendingSpawn p;
      p.line = line_no;
      long map, count, x0, y0, x1, y1, respawn;
      std::string rest;
      // Needs exactly eight fields: map 0 to 65535, count 1 to 250, a cell rectangle inside 0..255
      // with x0 <= x1 and y0 <= y1, respawn 0 to 86400 seconds; a trailing word also rejects the
      // line.
      if (!(vs >> map >> p.kind >> count >> x0 >> y0 >> x1 >> y1 >> respawn) || (vs >> rest) || map < 0 ||
          map > 65535 || count < 1 || count > 250 || x0 < 0 || y0 < 0 || x1 < x0 || y1 < y0 || x1 > 255 ||
          y1 > 255 || respawn < 0 || respawn > 86400) {
        warn("spawn = MAP KIND COUNT X0 Y0 X1 Y1 RESPAWN_SECONDS");
        continue;
      }
      // The kind stays 0 until the whole file is read.
      p.s = Spawn{(int)map, 0, (int)count, (int)x0, (int)y0, (int)x1, (int)y1, (int)respawn};
      pending.push_back(p);
      continue;
    }
    std::vector<long> v;
    // Also checked for keys outside any section, so there a non-numeric value draws this warning
    // instead of the one about sections.
    if (!_ints(value, v)) {
      warn("the value of " + key + " is not a list of whole numbers");
      continue;
    }
    bool known = false, ok = false;
    if (section == PLAYER) {
      PlayerRules &p = r.player;
      if (key == "damage") {
        known = true;
        ok = _pair(v, 0, 10000, p.damage_min, p.damage_max);
      } else {
        std::vector<IntKey> keys = _player_keys(p);
        ok = _set(keys, key, v, known);
      }
    } else if (section == MONSTER) {
      MonsterKind &k = r.kinds.back();
      if (key == "damage") {
        known = true;
        ok = _pair(v, 0, 10000, k.damage_min, k.damage_max);
      } else if (key == "strikes") {
        known = true;
        ok = _pair(v, 1, 3, k.strikes_min, k.strikes_max);
      } else if (key == "aggressive") {
        known = true;
        // Only 0 or 1; "aggressive = 2" is a bad value.
        ok = v.size() == 1 && (v[0] == 0 || v[0] == 1);
        if (ok) k.aggressive = v[0] == 1;
      } else {
        std::vector<IntKey> keys = _monster_keys(k);
        ok = _set(keys, key, v, known);
      }
    } else if (section == WORLD && key == "respawn") {
      known = true;
      // Four numbers: the map that respawn_for matches, a second number from 0 to 65535 and two
      // from 0 to 255.
      ok = v.size() == 4 && v[0] >= 0 && v[0] <= 65535 && v[1] >= 0 && v[1] <= 65535 && v[2] >= 0 && v[2] <= 255 &&
           v[3] >= 0 && v[3] <= 255;
      if (ok) r.respawns.push_back(RespawnPoint{(int)v[0], (int)v[1], (int)v[2], (int)v[3]});
    } else if (section == NONE) {
      warn("a key outside any section");
      continue;
    }
    // Any other key in [world] ends here as unknown.
    if (!known) {
      warn("unknown key " + key);
    } else if (!ok) {
      warn("bad value for " + key);
    }
  }
  // Kinds are resolved only now, so a spawn may come before its [monster] section; one naming no
  // kind is dropped with a warning carrying the spawn's own line, and the rest keep file order.
  for (PendingSpawn &p : pending) {
    p.s.kind = r.kind_index(p.kind);
    if (p.s.kind < 0) {
      warnings.push_back("rules line " + std::to_string(p.line) + ": no monster called " + p.kind);
      continue;
    }
    r.spawns.push_back(p.s);
  }
  return r;
}

bool rules_load(const std::string &path, Rules &out, std::vector<std::string> &warnings) {
  std::vector<uint8_t> bytes;
  if (!file_read_all(path, bytes)) {
    // An unreadable file gives the Rules defaults and false, with no warning added.
    out = Rules{};
    return false;
  }
  out = rules_parse(std::string(bytes.begin(), bytes.end()), warnings);
  return true;
}

}  // namespace tolvar
