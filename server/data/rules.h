// The game's balance and its monsters: the numbers of the rules file (tolvar-rules.txt) and its reader.
#pragma once
#include <string>
#include <vector>

namespace tolvar {

// How characters grow and fight. Percentages are whole percent; "per_X" values
// are hundredths of a point per point of the stat X.
struct PlayerRules {
  int hp_base = 70, hp_per_level = 10, hp_per_vitality = 6;
  int mp_base = 25, mp_per_level = 5, mp_per_intelligence = 5;
  int damage_min = 4, damage_max = 7;  // per strike, before the bonuses
  int damage_per_strength = 100;       // hundredths of a damage point per strength point
  int damage_per_level = 100;
  int defense_per_vitality = 20;       // hundredths of a point taken off each strike received
  int accuracy = 75;                   // percent to hit a target of evasion 0
  int accuracy_per_dexterity = 2;      // percent per dexterity point
  int evasion_per_agility = 2;         // percent per agility point
  int hit_min = 5, hit_max = 95;       // every chance to hit is kept within these
  int second_strike = 15;              // percent, plus second_strike_per_dexterity per point
  int second_strike_per_dexterity = 2;
  int third_strike = 25;               // percent of double strikes that become triple
  int power_damage = 150;              // percent damage of an attack with the a key...
  int power_stamina = 10;              // ...which costs this much stamina (the client's figure)
  int knockback = 5, power_knockback = 35;  // percent of attacks that push the target back a cell
  int attack_ms = 350;                 // the client's hard delay between attack requests
  int attack_slack_ms = 80;            // how early a request may come (network jitter)
  int strike_recovery_ms = 170;        // wait after an attack per strike (soft delay beyond attack_ms)
  int range = 40;                      // the client's reach in pixels...
  int range_slack = 24;                // ...and what the server adds for positions in flight
  int facing_slack = 8;                // pixels behind the front line still accepted
  int respawn_ms = 5000;               // lying dead before coming back at the respawn point
  int regen_ms = 2000;                 // interval of natural regeneration
  int rest_regen = 6;                  // percent of the maxima per interval while sitting
  int idle_regen = 1;                  // percent per interval while standing out of combat
  int combat_ms = 6000;                // after striking or being struck, no natural regeneration
  int energy_cost = 5;                 // per regeneration (the client's figure)
  int energy_regen_s = 60;             // seconds per energy point regained
  int regen_cooldown_ms = 10000;       // between regenerations
  int stamina_ticks = 30;              // ticks per stamina point regained (the client's figure)
  int stat_points = 3;                 // free stat points per level
  int xp_base = 40;                    // experience for level L to L + 1: xp_base * L * (L + 1) / 2
};

struct MonsterKind {
  std::string name;
  int sprite = 0;                // picture and colour on the client, 0 to 8
  int hp = 30;
  int damage_min = 2, damage_max = 4;
  int defense = 0;               // taken off each strike received
  int accuracy = 70;             // percent to hit a target of evasion 0
  int evasion = 0;               // percent taken off the attacker's chance to hit
  int strikes_min = 1, strikes_max = 1;  // 1 to 3
  int speed = 3;                 // tiles per second
  int experience = 5;
  int cooldown_ms = 1500;        // between attacks
  int reach = 20;                // pixels between positions to attack
  int notice = 4;                // tiles within which an aggressive monster notices a player
  int chase = 9;                 // tiles from its target at which it gives up
  int knockback = 0;             // percent of attacks that push the target back a cell
  int attack_kind = 0;           // 0 to 3, shown by the client as the height of the strike
  int wander = 3;                // percent chance, ten times a second, that an idle monster strolls off
  bool aggressive = true;        // attacks on sight; otherwise only when attacked
};

struct Spawn {
  int map = 0;
  int kind = 0;                  // index into Rules::kinds
  int count = 1;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // cells, inclusive
  int respawn_s = 20;
};

// Where characters that die on `map` come back.
struct RespawnPoint {
  int map = 0;
  int to_map = 0, tx = 0, ty = 0;
};

struct Rules {
  PlayerRules player;
  std::vector<MonsterKind> kinds;
  std::vector<Spawn> spawns;
  std::vector<RespawnPoint> respawns;

  int kind_index(const std::string &name) const;  // -1 when unknown
  const RespawnPoint *respawn_for(int map) const;
  // Experience needed from `level` to the next.
  int xp_to_next(int level) const;
};

// Sections "[player]", "[monster NAME]" and "[world]"; "key = value" lines with
// whole numbers separated by blanks; '#' starts a comment. In [world],
// "spawn = MAP KIND COUNT X0 Y0 X1 Y1 RESPAWN_SECONDS" and "respawn = MAP TO_MAP
// TX TY" repeat. What is not understood is skipped with a warning.
Rules rules_parse(const std::string &text, std::vector<std::string> &warnings);
// False (and the defaults, without monsters) when the file cannot be read.
bool rules_load(const std::string &path, Rules &out, std::vector<std::string> &warnings);

}  // namespace tolvar
