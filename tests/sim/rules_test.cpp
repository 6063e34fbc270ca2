// The rules file: its reader, and the shipped balance played out: field monsters fall to a new character, dungeon monsters do not, and rest heals.
#include <algorithm>
#include <cstdio>
#include <numeric>

#include "data/rules.h"
#include "game_fixture.h"

using namespace simtest;

TEST(Rules, ReadsSectionsKindsSpawnsAndRespawnsAndWarnsAboutTheRest) {
  std::vector<std::string> warnings;
  tolvar::Rules r = tolvar::rules_parse(
      "# comment\n"
      "[player]\n"
      "hp_base = 80   # trailing comment\n"
      "damage = 2 9\n"
      "accuracy = 101\n"
      "nonsense = 3\n"
      "[world]\n"
      "spawn = 3 slime 2 1 2 5 6 15\n"
      "spawn = 3 dragon 1 1 1 1 1 1\n"
      "spawn = 3 slime 2 5 5 1 1 15\n"
      "respawn = 3 2 23 18\n"
      "[monster slime]\n"
      "hp = 45\n"
      "strikes = 1 3\n"
      "strikes = 3 1\n"
      "aggressive = 0\n"
      "[monster slime]\n"
      "hp = 1\n"
      "[shop]\n"
      "price = 4\n"
      "loose line\n",
      warnings);
  EXPECT_EQ(r.player.hp_base, 80);
  EXPECT_EQ(r.player.damage_min, 2);
  EXPECT_EQ(r.player.damage_max, 9);
  EXPECT_EQ(r.player.accuracy, 75);  // out of its range: the default stays
  ASSERT_EQ(r.kinds.size(), 1u);
  EXPECT_EQ(r.kinds[0].hp, 45);
  EXPECT_EQ(r.kinds[0].strikes_max, 3);
  EXPECT_FALSE(r.kinds[0].aggressive);
  // The spawn names a kind defined further down.
  ASSERT_EQ(r.spawns.size(), 1u);
  EXPECT_EQ(r.spawns[0].kind, 0);
  EXPECT_EQ(r.spawns[0].x1, 5);
  EXPECT_EQ(r.spawns[0].respawn_s, 15);
  ASSERT_NE(r.respawn_for(3), nullptr);
  EXPECT_EQ(r.respawn_for(3)->tx, 23);
  EXPECT_EQ(r.respawn_for(4), nullptr);
  // accuracy, nonsense, the dragon, the inverted area, the inverted strikes, the
  // second slime and its key, the unknown section and its key, the loose line.
  EXPECT_EQ(warnings.size(), 10u);
  for (const std::string &w : warnings) EXPECT_EQ(w.compare(0, 11, "rules line "), 0) << w;
  EXPECT_EQ(r.xp_to_next(1), 40);
  EXPECT_EQ(r.xp_to_next(3), 240);
}

namespace {

struct Fight {
  bool won;
  double seconds;
  int hp_left;
};

// The shipped balance on the test field.
class BalanceTest : public GameTest {
 protected:
  void SetUp() override {
    std::vector<std::string> warnings;
    ASSERT_TRUE(tolvar::rules_load(std::string(TOLVAR_SOURCE_DIR) + "/server/tolvar-rules.txt", shipped, warnings));
    EXPECT_TRUE(warnings.empty()) << warnings[0];
  }

  // A new character holds the x key against a monster of that kind, 32 pixels in
  // front of it, as fast as the client may: at its hard delay and soft delays.
  Fight fight(const std::string &kind, uint32_t seed) {
    cfg.seed = seed;
    game = std::make_unique<tolvar::Game>(cfg, world, out, &store);
    out.game = game.get();
    tolvar::Rules alone = shipped;
    alone.spawns.clear();  // the shipped world's maps are not the test's
    use_rules(alone);
    tolvar::Character ch = game->new_character();
    ch.map = 2;
    ch.x = ch.y = 64;
    ann = join("ann", ch);
    int k = shipped.kind_index(kind);
    EXPECT_GE(k, 0) << kind;
    int obj = place_monster(k, 4, 6);
    int64_t start = now_ms;
    for (int t = 0; t < 60 * 60; t++) {
      const tolvar::Player *p = game->player(ann);
      if (p->dead) return {false, (now_ms - start) / 1000.0, 0};
      if (!game->monster_at(2, obj)) return {true, (now_ms - start) / 1000.0, p->ch.hp};
      if (now_ms >= p->attack_ready_ms) attack(ann, obj);
      ticks(1);
    }
    ADD_FAILURE() << kind << ": no end after a minute";
    return {false, 60, 0};
  }

  tolvar::Rules shipped;
  PlayerId ann = 0;
};

}  // namespace

TEST_F(BalanceTest, NewCharacterBeatsFieldMonstersInSecondsButNotDungeonOnesAndRestHeals) {
  const int SEEDS = 20;
  const char *field[] = {"slime", "sprout", "puffball", "crab"};
  const char *dungeon[] = {"bat", "beetle", "ghost", "flame"};
  for (const char *kind : field) {
    int wins = 0;
    std::vector<double> secs;
    std::vector<int> left;
    for (uint32_t s = 1; s <= SEEDS; s++) {
      Fight f = fight(kind, s);
      wins += f.won;
      secs.push_back(f.seconds);
      left.push_back(f.hp_left);
    }
    std::sort(secs.begin(), secs.end());
    double median = secs[SEEDS / 2];
    double mean_left = std::accumulate(left.begin(), left.end(), 0.0) / SEEDS;
    printf("%-12s won %2d of %d, median %.1f s, hit points left %.0f of 100 on average\n", kind, wins, SEEDS, median,
           mean_left);
    EXPECT_GE(wins, SEEDS - 1) << kind;
    EXPECT_GE(median, 2.0) << kind;
    EXPECT_LE(median, 8.0) << kind;
    EXPECT_GE(mean_left, 50) << kind << ": a fight costs too much";
  }
  for (const char *kind : dungeon) {
    int wins = 0;
    for (uint32_t s = 1; s <= SEEDS; s++) wins += fight(kind, s).won;
    printf("%-12s won %2d of %d\n", kind, wins, SEEDS);
    EXPECT_LE(wins, SEEDS / 10) << kind;
  }

  // After a fight with a ghost goes badly... a sand crab fight, then a rest.
  Fight f = fight("crab", 7);
  ASSERT_TRUE(f.won);
  request(ann, 21);
  int64_t start = now_ms;
  while (game->player(ann)->ch.hp < game->player(ann)->ch.mhp && now_ms - start < 120000) ticks(1);
  printf("rest from %d to full: %.0f s\n", f.hp_left, (now_ms - start) / 1000.0);
  EXPECT_LE(now_ms - start, 60000);
}

// The shipped spawns put the field kinds in the town and the meadow and the
// dungeon kinds underground, each in an area of its map.
TEST_F(BalanceTest, FieldKindsLiveAboveGroundAndDungeonKindsBelow) {
  auto is = [&](const tolvar::Spawn &s, std::initializer_list<const char *> names) {
    for (const char *n : names)
      if (shipped.kinds[(size_t)s.kind].name == n) return true;
    return false;
  };
  for (const tolvar::Spawn &s : shipped.spawns) {
    SCOPED_TRACE(shipped.kinds[(size_t)s.kind].name + " on map " + std::to_string(s.map));
    if (s.map == 2 || s.map == 3) {
      EXPECT_TRUE(is(s, {"slime", "sprout", "puffball", "crab"}));
    } else if (s.map == 4 || s.map == 1) {
      EXPECT_TRUE(is(s, {"bat", "beetle", "ghost", "flame"}));
    }
  }
  for (int map : {0, 1, 2, 3, 4}) EXPECT_NE(shipped.respawn_for(map), nullptr) << map;
}
