// Fights driven directly: attack reports and their checks, monsters' deaths and returns, players' deaths, levels, PvP.
#include "game_fixture.h"

using namespace simtest;

namespace {
int popcount(unsigned v) {
  int n = 0;
  for (; v; v >>= 1) n += v & 1;
  return n;
}
}  // namespace

// Ann stands at cell (4, 4) of the field facing down (as every client starts);
// bob further off on the same map; carol elsewhere.
TEST_F(GameTest, AttackInReachIsReportedOnceToEveryoneOnTheMap) {
  use_rules(sure_rules());
  PlayerId ann = join("ann", 64, 64, 2), bob = join("bob", 320, 160, 2), carol = join("carol");
  int dummy = place_monster(0, 4, 6);  // 32 pixels below ann
  EXPECT_EQ(dummy, 255);               // monsters take numbers from the top
  out.take(ann), out.take(bob), out.take(carol);

  attack(ann, dummy);
  // One strike that connects for 10: 5 bytes and one damage value.
  std::vector<Bytes> want = {bytes({11, 0, 255, 0x20, 0x01, 10, 0})};
  EXPECT_EQ(out.take(ann), want);
  EXPECT_EQ(out.take(bob), want);
  EXPECT_TRUE(out.take(carol).empty());

  // The a key: its bit is echoed, the blow comes from above (kind 3) and costs stamina.
  ticks(21);
  attack(ann, dummy, true);
  want = {bytes({11, 0, 255, 0x20 | 3 << 2 | 1, 0x01, 10, 0})};
  EXPECT_EQ(out.take(ann), want);
  EXPECT_EQ(out.take(bob), want);
  EXPECT_EQ(game->player(ann)->ch.st, 90);
}

TEST_F(GameTest, ReportLengthFollowsStrikesMaskAndPushBack) {
  tolvar::Rules r = sure_rules();
  r.player.second_strike = 50;
  r.player.third_strike = 50;
  r.player.knockback = 50;
  r.player.hit_min = r.player.hit_max = 60;
  r.player.damage_min = 1;
  r.player.damage_max = 300;
  r.kinds[0].hp = 60000;
  use_rules(r);
  PlayerId ann = join("ann", 64, 128, 2), bob = join("bob", 320, 32, 2);
  int dummy = place_monster(0, 4, 10);
  out.take(ann), out.take(bob);
  int seen_strikes[4] = {0}, evasions = 0, pushes = 0, soft_delays = 0;
  for (int i = 0; i < 60; i++) {
    // Ann keeps the dummy 32 pixels below her while pushes drive it to the
    // field's last row, beyond which nobody is pushed.
    const tolvar::Monster *m = game->monster_at(2, dummy);
    ASSERT_NE(m, nullptr);
    int before_y = m->y;
    move(ann, m->x, m->y - 32);
    attack(ann, dummy);
    std::vector<Bytes> got = out.take(ann);
    ASSERT_FALSE(got.empty());
    const Bytes &rep = got[0];
    AttackReport a;
    ASSERT_TRUE(attack_report_decode(rep.data(), rep.size(), a));
    ASSERT_GE(a.strikes, 1);
    ASSERT_LE(a.strikes, 3);
    EXPECT_EQ(a.hit_mask & ~((1u << a.strikes) - 1), 0u);
    EXPECT_EQ(rep.size(), 5u + (a.pushback ? 2u : 0u) + 2u * (size_t)popcount(a.hit_mask));
    EXPECT_EQ(out.take(bob), std::vector<Bytes>{rep});
    seen_strikes[a.strikes]++;
    evasions += a.strikes - popcount(a.hit_mask);
    if (a.pushback) {
      pushes++;
      EXPECT_EQ(game->monster_at(2, dummy)->x, a.push_tx * 16);
      EXPECT_EQ(game->monster_at(2, dummy)->y, a.push_ty * 16);
      EXPECT_EQ(a.push_ty * 16, before_y + 16);  // one cell on, away from ann
    }
    // Two or three strikes take longer: the client is told to wait.
    int wait = 350 + 170 * (a.strikes - 1);
    if (a.strikes > 1) {
      ASSERT_EQ(got.size(), 2u);
      EXPECT_EQ(got[1], bytes({12, wait & 255, wait >> 8}));
      soft_delays++;
    } else {
      EXPECT_EQ(got.size(), 1u);
    }
    ticks(42);
  }
  EXPECT_GT(seen_strikes[1], 0);
  EXPECT_GT(seen_strikes[2], 0);
  EXPECT_GT(seen_strikes[3], 0);
  EXPECT_GT(evasions, 0);
  EXPECT_GT(pushes, 0);
  EXPECT_GT(soft_delays, 0);
}

TEST_F(GameTest, NoReportOutOfReachBehindTooSoonOrAtNobody) {
  struct Case {
    const char *what;
    int tx, ty;
    bool reported;
  } cases[] = {
      {"48 pixels in front", 4, 7, true},
      {"64 pixels in front: out of reach", 4, 8, false},
      {"diagonally in front", 6, 6, true},
      {"32 pixels behind", 4, 2, false},
      {"beside, within the facing slack", 5, 3, true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    game = std::make_unique<tolvar::Game>(cfg, world, out, &store);
    out.game = game.get();
    use_rules(sure_rules());
    PlayerId ann = join("ann", 64, 64, 2);
    int dummy = place_monster(0, k.tx, k.ty);
    out.take(ann);
    attack(ann, dummy);
    EXPECT_EQ(of_type(out.take(ann), 11).size(), k.reported ? 1u : 0u);
    game->on_leave(ann);
  }

  game = std::make_unique<tolvar::Game>(cfg, world, out, &store);
  out.game = game.get();
  use_rules(sure_rules());
  PlayerId ann = join("ann", 64, 64, 2);
  int dummy = place_monster(0, 4, 6);
  attack(ann, dummy);
  out.take(ann);
  ticks(15);  // 250 ms: sooner than the client could have asked
  attack(ann, dummy);
  EXPECT_TRUE(out.take(ann).empty());
  ticks(2);  // 283 ms: early by network jitter, within the slack
  attack(ann, dummy);
  EXPECT_EQ(of_type(out.take(ann), 11).size(), 1u);
  // A number nobody has, and the player's own.
  ticks(30);
  attack(ann, 77);
  attack(ann, game->player(ann)->obj);
  EXPECT_TRUE(out.take(ann).empty());
}

TEST_F(GameTest, KilledMonsterDiesRewardsTheKillerIsRemovedAndComesBack) {
  use_rules(sure_rules());
  PlayerId ann = join("ann", 64, 64, 2), bob = join("bob", 320, 160, 2);
  int dummy = place_monster(0, 4, 6, 5);
  out.take(ann), out.take(bob);
  for (int i = 0; i < 3; i++) {
    attack(ann, dummy);
    if (i < 2) ticks(21);
  }
  // The third strike kills it (30 hit points): the report, the death toggle and
  // the experience; the killer is told where it stands.
  Bytes rep = bytes({11, 0, 255, 0x20, 0x01, 10, 0});
  EXPECT_EQ(out.take(ann), (std::vector<Bytes>{rep, rep, rep, bytes({13, 255}),
                                               text("You gain 7 experience (7 of 40).")}));
  EXPECT_EQ(out.take(bob), (std::vector<Bytes>{rep, rep, rep, bytes({13, 255})}));
  EXPECT_EQ(game->player(ann)->ch.experience, 7);
  EXPECT_EQ(game->monster_at(2, dummy), nullptr);
  // Nothing names the dead monster any more: no attack on it, no position.
  ticks(21);
  attack(ann, dummy);
  EXPECT_TRUE(out.take(ann).empty());
  out.take_datagrams(bob);
  ticks(60);
  EXPECT_EQ(seen_at(bob, 255), std::make_pair(-1000, -1000));

  ticks(120);  // three seconds after its death the object is removed
  EXPECT_EQ(out.take(bob), (std::vector<Bytes>{bytes({7, 255})}));
  ticks(120);  // and five seconds after it, it is back, whole
  EXPECT_EQ(out.take(bob), (std::vector<Bytes>{bytes({17, 255, 3, 0, 4, 6, 2})}));
  ASSERT_NE(game->monster_at(2, 255), nullptr);
  EXPECT_EQ(game->monster_at(2, 255)->hp, 30);
}

TEST_F(GameTest, PlayerKilledLiesDeadThenComesBackAtTheRespawnPoint) {
  use_rules(sure_rules());
  tolvar::Character weak;
  weak.map = 2;
  weak.x = weak.y = 64;
  weak.hp = 8;
  PlayerId ann = join("ann", weak), bob = join("bob", 320, 160, 2);
  int biter = place_monster(1, 4, 5);  // right below ann
  out.take(ann), out.take(bob);
  ticks(59);  // it notices her at once, but bites only a second after it came
  EXPECT_TRUE(out.take(ann).empty());
  ticks(1);
  Bytes bite = bytes({11, biter, 0, 0x20, 0x01, 4, 0});
  EXPECT_EQ(out.take(ann), (std::vector<Bytes>{bite, bytes({14, 4, 0, 50, 0})}));
  EXPECT_EQ(out.take(bob), std::vector<Bytes>{bite});
  ticks(59);  // and then once a second
  EXPECT_TRUE(out.take(ann).empty());
  ticks(1);
  EXPECT_EQ(out.take(ann), (std::vector<Bytes>{bite, bytes({14, 0, 0, 50, 0}), bytes({13, 0})}));
  EXPECT_EQ(out.take(bob), (std::vector<Bytes>{bite, bytes({13, 0})}));
  EXPECT_TRUE(game->player(ann)->dead);

  // The dead neither move nor are bitten.
  move(ann, 70, 64);
  ticks(240);
  EXPECT_EQ(game->player(ann)->ch.x, 64);
  EXPECT_TRUE(of_type(out.take(ann), 11).empty());

  ticks(60);  // five seconds: up again, at the field's respawn point with full health
  std::vector<Bytes> got = out.take(ann);
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got[0], bytes({13, 0}));
  EXPECT_EQ(got[1], bytes({6, 0, 2, 0, 1, 1, 0}));
  EXPECT_EQ(of_type(got, 17).size(), 1u);
  EXPECT_EQ(got.back(), bytes({14, 100, 0, 50, 0}));
  std::vector<Bytes> seen = out.take(bob);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], bytes({13, 0}));
  EXPECT_EQ(seen[1], bytes({7, 0}));
  EXPECT_EQ(seen[2][0], 5);
  const tolvar::Player *p = game->player(ann);
  EXPECT_FALSE(p->dead);
  EXPECT_EQ(p->ch.hp, 100);
  EXPECT_EQ(std::make_pair(p->ch.x, p->ch.y), std::make_pair(16, 16));
}

TEST_F(GameTest, LevelUpIsFourBytesForThePlayerAndTwoForTheOthers) {
  tolvar::Rules r = sure_rules();
  r.kinds[0].hp = 10;
  use_rules(r);
  tolvar::Character ch;
  ch.map = 2;
  ch.x = ch.y = 64;
  ch.experience = 35;
  PlayerId ann = join("ann", ch), bob = join("bob", 320, 160, 2);
  int dummy = place_monster(0, 4, 6);
  out.take(ann), out.take(bob);
  attack(ann, dummy);
  // 35 + 7 passes the 40 of level 1: level 2 with 3 stat points, full health at
  // the new maxima (10 hit points and 5 mana more a level), 2 of 120 towards level 3.
  std::vector<Bytes> got = out.take(ann);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[2], bytes({18, 0, 3, 0}));
  EXPECT_EQ(got[3], bytes({15, 110, 0, 55, 0, 110, 0, 55, 0}));
  EXPECT_EQ(got[4], text("You gain 7 experience (2 of 120)."));
  EXPECT_EQ(of_type(out.take(bob), 18), std::vector<Bytes>{bytes({18, 0})});
  EXPECT_EQ(game->player(ann)->ch.level, 2);

  // Enough for two levels at once: one message per level, as the client counts them.
  r.kinds[0].experience = 300;
  game = std::make_unique<tolvar::Game>(cfg, world, out, &store);
  out.game = game.get();
  use_rules(r);
  ann = join("ann", ch);
  dummy = place_monster(0, 4, 6);
  out.take(ann);
  attack(ann, dummy);
  EXPECT_EQ(of_type(out.take(ann), 18), (std::vector<Bytes>{bytes({18, 0, 3, 0}), bytes({18, 0, 6, 0})}));
  EXPECT_EQ(game->player(ann)->ch.level, 3);
  EXPECT_EQ(game->player(ann)->ch.experience, 335 - 40 - 120);
}

TEST_F(GameTest, RegenerationNeedsEnergyAndTime) {
  use_rules(sure_rules());
  tolvar::Character ch;
  ch.hp = 40;
  ch.mp = 10;
  ch.energy = 10;
  PlayerId ann = join("ann", ch);
  out.take(ann);
  request(ann, 22);
  EXPECT_EQ(out.take(ann), (std::vector<Bytes>{bytes({22}), bytes({23, 5})}));
  EXPECT_EQ(game->player(ann)->ch.hp, 100);
  EXPECT_EQ(game->player(ann)->ch.mp, 50);
  request(ann, 22);  // again at once
  EXPECT_EQ(out.take(ann), (std::vector<Bytes>{text("You cannot regenerate again so soon.")}));
  ticks(601);
  request(ann, 22);
  EXPECT_EQ(out.take(ann), (std::vector<Bytes>{bytes({22}), bytes({23, 0})}));
  ticks(601);
  request(ann, 22);
  EXPECT_EQ(out.take(ann),
            (std::vector<Bytes>{text("You have too little energy to regenerate.")}));
  EXPECT_EQ(game->player(ann)->ch.energy, 0);
}

TEST_F(GameTest, PlayersFightEachOtherOnlyWhileBothHavePvpOn) {
  use_rules(sure_rules());
  PlayerId ann = join("ann", 64, 64, 2), bob = join("bob", 64, 96, 2);
  out.take(ann), out.take(bob);
  auto fight = [&] {
    ticks(30);
    attack(ann, game->player(bob)->obj);
    return of_type(out.take(bob), 11).size();
  };
  EXPECT_EQ(fight(), 0u);
  request(ann, 10);
  EXPECT_EQ(out.take(ann), std::vector<Bytes>{bytes({10, 1})});
  EXPECT_TRUE(out.take(bob).empty());
  EXPECT_EQ(fight(), 0u);  // bob has it off
  request(bob, 10);
  EXPECT_EQ(out.take(bob), std::vector<Bytes>{bytes({10, 1})});
  ticks(30);
  attack(ann, game->player(bob)->obj);
  EXPECT_EQ(out.take(bob), (std::vector<Bytes>{bytes({11, 0, 1, 0x20, 0x01, 10, 0}), bytes({14, 90, 0, 50, 0})}));
  out.take(ann);
  request(ann, 10);
  EXPECT_EQ(out.take(ann), std::vector<Bytes>{bytes({10, 0})});
  EXPECT_EQ(fight(), 0u);
}

TEST_F(GameTest, SittingIsShownToEveryoneKeepsThePlayerInPlaceAndRestsFaster) {
  use_rules(sure_rules());
  tolvar::Character ch;
  ch.map = 2;
  ch.x = ch.y = 64;
  ch.hp = 40;
  PlayerId ann = join("ann", ch), bob = join("bob", 320, 160, 2);
  out.take(ann), out.take(bob);
  request(ann, 21);
  EXPECT_EQ(out.take(ann), std::vector<Bytes>{bytes({21, 0, 1})});
  EXPECT_EQ(out.take(bob), std::vector<Bytes>{bytes({21, 0, 1})});
  // A newcomer sees her sitting from the start.
  PlayerId carol = join("carol", 96, 96, 2);
  std::vector<Bytes> got = out.take(carol);
  auto arrival = std::find_if(got.begin(), got.end(), [](const Bytes &m) { return m[0] == 5 && m[2] == 0; });
  ASSERT_NE(arrival, got.end());
  ASSERT_NE(arrival + 1, got.end());
  EXPECT_EQ(*(arrival + 1), bytes({21, 0, 1}));
  out.take(bob);
  move(ann, 66, 64);
  EXPECT_EQ(game->player(ann)->ch.x, 64);
  // Resting heals 6 % of the maxima every two seconds, standing 1 %.
  ticks(121);
  EXPECT_EQ(of_type(out.take(ann), 14), std::vector<Bytes>{bytes({14, 46, 0, 50, 0})});
  request(ann, 21);
  EXPECT_EQ(out.take(bob), std::vector<Bytes>{bytes({21, 0, 0})});
  ticks(120);
  EXPECT_EQ(of_type(out.take(ann), 14), std::vector<Bytes>{bytes({14, 47, 0, 50, 0})});
  move(ann, 66, 64);
  EXPECT_EQ(game->player(ann)->ch.x, 66);
}

TEST_F(GameTest, MonstersNoticeChaseRoundWallsAndGiveUp) {
  tolvar::Rules r = sure_rules();
  r.kinds[1].chase = 4;
  use_rules(r);
  PlayerId ann = join("ann", 160, 80, 2);  // cell (10, 5), left of the wall at (12, 5)
  int biter = place_monster(1, 14, 5);     // four cells off: too far to notice
  ticks(60);
  EXPECT_EQ(game->monster_at(2, biter)->x, 224);
  // Ann steps within three cells, the wall between them: it comes round and bites.
  move(ann, 176, 80);
  ticks(1);
  bool bitten = false;
  for (int i = 0; i < 600 && !bitten; i++) {
    ticks(1);
    const tolvar::Monster *m = game->monster_at(2, biter);
    ASSERT_TRUE(world.map(2).walkable_cell((m->x + 8) / 16, (m->y + 8) / 16)) << m->x << "," << m->y;
    bitten = !of_type(out.take(ann), 11).empty();
  }
  EXPECT_TRUE(bitten);
  // Ann runs off beyond its chase range of four cells; it gives up and stays.
  for (int x = 176; x >= 16; x -= 10) {
    move(ann, x, 80);
    ticks(4);
  }
  ticks(60);
  const tolvar::Monster *m = game->monster_at(2, biter);
  EXPECT_EQ(m->target, 0u);
  int x = m->x, y = m->y;
  ticks(120);
  EXPECT_EQ(std::make_pair(m->x, m->y), std::make_pair(x, y));
}
