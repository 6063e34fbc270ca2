// Plays arbitrary requests, chat lines, positions and ticks from two players into the game's rules among monsters, and checks that every message the game sends is framed as its receiver's client frames it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "log.h"
#include "sim/game.h"

namespace {

class CheckingOutbox : public tolvar::Outbox {
 public:
  tolvar::Game *game = nullptr;
  void send(tolvar::PlayerId to, const uint8_t *msg, size_t len) override {
    const tolvar::Player *p = game->player(to);
    int obj = p ? p->obj : -1;
    // The client takes exactly this many bytes for the message, or the stream
    // falls out of step.
    if (len == 0 || wire_message_size(msg, len, obj) != (int)len) abort();
  }
  void send_map(int map, tolvar::PlayerId except, const uint8_t *msg, size_t len) override {
    for (tolvar::PlayerId id : game->players_on(map))
      if (id != except) send(id, msg, len);
  }
  void datagram(tolvar::PlayerId, const uint8_t *d, size_t len) override {
    unsigned map;
    PositionEntry e[POSITIONS_MAX_ENTRIES];
    if (positions_datagram_decode(d, len, map, e) < 0) abort();
  }
  void close(tolvar::PlayerId, const char *) override {}
};

tolvar::MapData field() {
  tolvar::MapData m;
  m.num = 0;
  m.w = 20;
  m.h = 12;
  m.tileset = "fuzz";
  for (int y = 0; y < m.h; y++)
    for (int x = 0; x < m.w; x++) m.lower.push_back((x == 7 && y > 2) || (x + y) % 11 == 0 ? 2 : 1);
  m.types[2] = TILE_BLOCKED;
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  tolvar::log_set_level(tolvar::LogLevel::Error);
  tolvar::World world("");
  world.add_map(field());
  CheckingOutbox out;
  tolvar::GameConfig cfg;
  cfg.seed = 1;
  tolvar::Game game(cfg, world, out, nullptr);
  out.game = &game;
  tolvar::Rules rules;
  rules.player.respawn_ms = 500;
  tolvar::MonsterKind k;
  k.name = "biter";
  k.hp = 25;
  k.strikes_max = 3;
  k.knockback = 50;
  k.cooldown_ms = 200;
  rules.kinds.push_back(k);
  rules.spawns.push_back({0, 0, 3, 1, 1, 18, 10, 1});
  rules.respawns.push_back({0, 0, 2, 2});
  game.set_rules(rules);
  for (tolvar::PlayerId id = 1; id <= 2; id++) {
    tolvar::JoinInfo who;
    who.id = id;
    who.name = id == 1 ? "ann" : "bob";
    who.ch.map = 0;
    who.ch.x = 32 + 16 * (int)id;
    who.ch.y = 32;
    who.ch.hp = 30;
    game.on_join(who);
    game.on_verified(id);
  }
  int64_t now = 1000;
  size_t pos = 0;
  while (pos < size) {
    uint8_t op = data[pos++];
    tolvar::PlayerId who = 1 + (op >> 7);
    switch (op & 7) {
      case 0:
      case 1: {  // time passes
        int n = pos < size ? data[pos++] : 1;
        for (int i = 0; i < n; i++) game.tick(now += 17);
        break;
      }
      case 2: {  // a request, as the framing cuts it
        if (pos >= size) break;
        int len = wire_request_size(data[pos]);
        if (len <= 0 || pos + (size_t)len > size) {
          pos++;
          break;
        }
        if (game.playing(who)) game.on_request(who, data + pos, (size_t)len);
        pos += (size_t)len;
        break;
      }
      case 3: {  // a chat line or a command
        size_t len = pos < size ? data[pos++] % 99 : 0;
        if (len == 0 || pos + len > size) break;
        std::string text((const char *)data + pos, len);
        pos += len;
        if (game.playing(who)) game.on_chat(who, (const uint8_t *)text.data(), text.size());
        break;
      }
      case 4: {  // a position datagram
        if (pos + 4 > size) {
          pos = size;
          break;
        }
        PositionDatagram d{(data[pos] | data[pos + 1] << 8) % 400 - 20, (data[pos + 2] | data[pos + 3] << 8) % 250 - 20,
                           {33, 33, 34}};
        pos += 4;
        game.on_position(who, d);
        break;
      }
      case 5: {  // an attack on an object number
        if (pos >= size) break;
        uint8_t m[3];
        game.on_request(who, m, (size_t)attack_request_encode(m, op & 8, data[pos++]));
        break;
      }
      case 6: {  // leaving and coming back
        tolvar::Character ch;
        if (const tolvar::Player *p = game.player(who)) ch = p->ch;
        game.on_leave(who);
        tolvar::JoinInfo j;
        j.id = who;
        j.name = who == 1 ? "ann" : "bob";
        j.ch = ch;
        game.on_join(j);
        game.on_verified(who);
        break;
      }
      default:
        break;
    }
  }
  return 0;
}
