// A game in memory for the rules' tests: a small world, a recording outbox, a store that remembers saves, a fake clock.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sim/game.h"

namespace simtest {

using Bytes = std::vector<uint8_t>;
using tolvar::PlayerId;

Bytes bytes(std::initializer_list<int> v);
Bytes with_text(Bytes b, const std::string &s);
// A server text (message 2).
Bytes text(const std::string &s);

// Every message and datagram the game sent, per player, in order.
class RecordingOutbox : public tolvar::Outbox {
 public:
  tolvar::Game *game = nullptr;  // to know who is on a map when a message is sent
  std::map<PlayerId, std::vector<Bytes>> messages, datagrams;
  std::map<PlayerId, std::string> closed;

  void send(PlayerId to, const uint8_t *msg, size_t len) override;
  void send_map(int map, PlayerId except, const uint8_t *msg, size_t len) override;
  void datagram(PlayerId to, const uint8_t *d, size_t len) override;
  void close(PlayerId who, const char *why) override;

  // The messages for `id` since the last call, without time-of-day messages.
  std::vector<Bytes> take(PlayerId id);
  std::vector<Bytes> take_datagrams(PlayerId id);
};

class RecordingStore : public tolvar::CharacterStore {
 public:
  std::vector<std::pair<int64_t, tolvar::Character>> saves;
  void save(int64_t account_id, const tolvar::Character &ch) override { saves.push_back({account_id, ch}); }
};

// A map from rows of text: '#' is a wall (tile 2), anything else floor (tile 1).
tolvar::MapData make_map(int num, const std::vector<std::string> &rows);

// Map 0 is 16 by 6 with a wall at column 3, rows 3 to 5, and a portal at (5, 2)
// to map 1 (6 by 6, flags 1) at (3, 3). New characters start on map 0 at (2, 2).
// Map 2 is an open field of 24 by 12 with a wall at (12, 5), for fights; who dies
// there comes back on it at (1, 1). Tile 2 is a wall. The dice have a fixed seed.
class GameTest : public ::testing::Test {
 protected:
  GameTest();

  // Rules whose fights need no dice: every strike hits for 10 (monsters 4), one
  // strike per attack, no push-back; kind 0 "dummy" (30 hp, 7 experience, never
  // moves nor strikes back) and kind 1 "biter" (aggressive, notices at 3 cells,
  // 2 cells a second, bites a second after it came and then every second).
  static tolvar::Rules sure_rules();
  void use_rules(const tolvar::Rules &r);
  // A monster of `kind` placed at cell (tx, ty) of map 2 and announced; its object number.
  int place_monster(int kind, int tx, int ty, int respawn_s = 20);
  void attack(PlayerId id, int target, bool a_key = false);
  void request(PlayerId id, int type);
  // The messages of one type among `msgs`.
  static std::vector<Bytes> of_type(const std::vector<Bytes> &msgs, int type);

  // Joins a character standing at pixel (x, y) of `map`; returns its id.
  PlayerId join(const std::string &name, int x = 32, int y = 32, int map = 0);
  PlayerId join(const std::string &name, const tolvar::Character &ch);
  void move(PlayerId id, int x, int y);
  // Ticks of 1/60 s on the fake clock.
  void ticks(int n);
  // Where the latest position datagram sent to `viewer` puts object `obj`;
  // (-1000, -1000) when none mentions it.
  std::pair<int, int> seen_at(PlayerId viewer, int obj);

  tolvar::GameConfig cfg;
  tolvar::World world{""};
  RecordingOutbox out;
  RecordingStore store;
  std::unique_ptr<tolvar::Game> game;
  tolvar::Rules rules;
  int64_t now_ms = 1000000;
  double clock_frac = 0;
  PlayerId next_id = 1;
};

}  // namespace simtest
