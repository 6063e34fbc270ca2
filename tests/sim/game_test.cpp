// The game's rules driven directly: joining, leaving, chat, moves, portals, time of day and saving.
#include "game_fixture.h"

#include "log.h"

using namespace simtest;

TEST_F(GameTest, JoinSendsRecordMapChangeAndTimeAndBothSidesSeeTheArrival) {
  PlayerId ann = join("ann");
  std::vector<Bytes> got = out.messages[ann];
  ASSERT_EQ(got.size(), 4u);
  // Code, level 1, palettes/head/headgear/body 0, hp 100/100, mp 50/50, st 100,
  // tile (2, 2), speed 10, energy 100, no stat points, six stats of 5, hotkeys ready.
  EXPECT_EQ(got[0], bytes({1, 0x01, 0x00, 0xDE, 0xC0, 1, 0, 0, 0, 0, 0, 100, 0, 100, 0, 50, 0, 50, 0, 100, 0, 0,
                           2, 2, 10, 100, 0, 0, 5, 0, 5, 0, 5, 0, 5, 0, 5, 0, 5, 0, 0, 0}));
  EXPECT_EQ(got[1], bytes({6, 0, 0, 0, 2, 2, 0}));
  EXPECT_EQ(got[2], bytes({24, 128}));
  EXPECT_EQ(got[3], with_text(bytes({2, 28}), "Level 1, experience 0 of 40."));
  out.take(ann);

  PlayerId bob = join("bob", 48, 32);
  // Both stand a cell apart: tile (2, 2) and (3, 2), fine 8 on both axes.
  EXPECT_EQ(out.take(bob), (std::vector<Bytes>{bytes({1, 0x02, 0x00, 0xDE, 0xC0, 1, 0, 0, 0, 0, 0, 100, 0, 100, 0,
                                                      50, 0, 50, 0, 100, 0, 0, 3, 2, 10, 100, 0, 0, 5, 0, 5, 0, 5,
                                                      0, 5, 0, 5, 0, 5, 0, 0, 0}),
                                               bytes({6, 1, 0, 0, 3, 2, 0}),
                                               with_text(bytes({5, 14, 0, 0, 0, 0, 0, 10, 0, 0, 2, 2, 0x88}), "ann"),
                                               with_text(bytes({2, 28}), "Level 1, experience 0 of 40.")}));
  EXPECT_EQ(out.take(ann),
            (std::vector<Bytes>{with_text(bytes({5, 14, 1, 0, 0, 0, 0, 10, 0, 0, 3, 2, 0x88}), "bob")}));
  EXPECT_TRUE(game->online("BOB"));
  EXPECT_FALSE(game->online("carol"));
}

TEST_F(GameTest, ChatGoesToTheMapOrToEveryoneButNeverBackToTheSpeaker) {
  PlayerId ann = join("ann"), bob = join("bob");
  PlayerId far = join("carol", 32, 32, 1);
  out.take(ann), out.take(bob), out.take(far);
  auto chat = [&](PlayerId who, const std::string &text) {
    game->on_chat(who, (const uint8_t *)text.data(), text.size());
  };
  chat(ann, "hi bob");
  EXPECT_EQ(out.take(bob), (std::vector<Bytes>{with_text(bytes({3, 0, 6}), "hi bob")}));
  EXPECT_TRUE(out.take(far).empty());
  chat(ann, "#hello all");
  EXPECT_EQ(out.take(bob), (std::vector<Bytes>{with_text(bytes({2, 14}), "ann: hello all")}));
  EXPECT_EQ(out.take(far), (std::vector<Bytes>{with_text(bytes({2, 14}), "ann: hello all")}));
  EXPECT_TRUE(out.take(ann).empty());
}

TEST_F(GameTest, LeavingTellsTheMapAndSavesTheCharacter) {
  PlayerId ann = join("ann"), bob = join("bob");
  out.take(bob);
  game->on_leave(ann);
  EXPECT_EQ(out.take(bob), (std::vector<Bytes>{bytes({7, 0})}));
  ASSERT_EQ(store.saves.size(), 1u);
  EXPECT_EQ(store.saves[0].first, 101);
  EXPECT_FALSE(game->playing(ann));
  // The freed object number goes to the next arrival.
  PlayerId carol = join("carol");
  EXPECT_EQ(game->player(carol)->obj, 0);
  game->on_leave(ann);  // twice, or unknown: nothing happens
  EXPECT_EQ(store.saves.size(), 1u);
}

TEST_F(GameTest, MovesGoOutTwelveTimesASecondAndImpossibleOnesAreRefused) {
  PlayerId ann = join("ann"), bob = join("bob");
  ticks(60);
  out.take_datagrams(bob);
  move(ann, 34, 32);
  ticks(4);
  EXPECT_TRUE(out.take_datagrams(bob).empty());
  ticks(1);  // every fifth tick
  EXPECT_EQ(seen_at(bob, 0), std::make_pair(34, 32));
  // Nothing moves: nothing goes out until the refresh at the full second.
  ticks(54);
  EXPECT_TRUE(out.take_datagrams(bob).empty());
  ticks(1);
  EXPECT_EQ(out.take_datagrams(bob).size(), 1u);

  struct Case {
    const char *what;
    int x, y;
  } cases[] = {
      {"onto a wall cell", 48, 48},
      {"below the last row", 32, 88},
      {"faster than the character's speed", 224, 32},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    move(ann, k.x, k.y);
    ticks(5);
    EXPECT_EQ(seen_at(bob, 0), std::make_pair(34, 32));
  }
  // A legal step still goes through afterwards, to everyone on the map.
  move(ann, 38, 32);
  ticks(5);
  EXPECT_EQ(seen_at(bob, 0), std::make_pair(38, 32));
  // Down beside the wall, then across it: the cell in between blocks.
  ticks(60);
  move(ann, 32, 64);
  ticks(60);
  move(ann, 64, 64);
  ticks(5);
  EXPECT_EQ(seen_at(bob, 0), std::make_pair(32, 64));
}

TEST_F(GameTest, ChatToOthersIsLimitedPerSpeaker) {
  cfg.chat_burst = 3;
  cfg.chat_per_second = 1;
  game = std::make_unique<tolvar::Game>(cfg, world, out, &store);
  out.game = game.get();
  PlayerId ann = join("ann"), bob = join("bob"), carol = join("carol");
  out.take(ann), out.take(bob), out.take(carol);
  auto chat = [&](PlayerId who, const std::string &text) {
    game->on_chat(who, (const uint8_t *)text.data(), text.size());
  };
  for (int i = 0; i < 6; i++) chat(ann, "spam " + std::to_string(i));
  chat(carol, "hello");  // another speaker has a share of her own
  std::vector<Bytes> got = out.take(bob);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[2], with_text(bytes({3, 0, 6}), "spam 2"));
  EXPECT_EQ(got[3], with_text(bytes({3, 2, 5}), "hello"));
  // The speaker hears once that lines were held back.
  EXPECT_EQ(out.take(ann), (std::vector<Bytes>{with_text(bytes({2, 57}),
                                                         "You are chatting too fast; some lines were not passed on."),
                                               with_text(bytes({3, 2, 5}), "hello")}));
  ticks(60);  // a second later, one more line goes through
  chat(ann, "later");
  chat(ann, "too soon");
  EXPECT_EQ(out.take(bob), (std::vector<Bytes>{with_text(bytes({3, 0, 5}), "later")}));
}

TEST_F(GameTest, ChatBytesOutsidePrintableAsciiAreEscapedInTheLog) {
  tolvar::log_set_level(tolvar::LogLevel::Debug);
  PlayerId ann = join("ann");
  testing::internal::CaptureStderr();
  const uint8_t line[] = {'c', 'a', 'f', 0xC3, 0xA9, '\\', '!'};
  game->on_chat(ann, line, sizeof line);
  std::string log = testing::internal::GetCapturedStderr();
  tolvar::log_set_level(tolvar::LogLevel::Warn);
  EXPECT_NE(log.find("chat ann: caf\\xc3\\xa9\\\\!\n"), std::string::npos) << log;
}

TEST_F(GameTest, SteppingOntoAPortalChangesMapAndIgnoresPositionsFromTheOldOne) {
  PlayerId ann = join("ann"), bob = join("bob");
  ticks(60);
  out.take(ann), out.take(bob);
  // Standing next to the portal does nothing; stepping onto it does.
  move(ann, 64, 32);
  EXPECT_TRUE(out.take(ann).empty());
  ticks(30);
  move(ann, 80, 32);
  EXPECT_EQ(out.take(ann), (std::vector<Bytes>{bytes({6, 0, 1, 0, 3, 3, 1})}));
  EXPECT_EQ(out.take(bob), (std::vector<Bytes>{bytes({7, 0})}));
  EXPECT_EQ(game->player(ann)->ch.map, 1);
  ASSERT_FALSE(store.saves.empty());
  EXPECT_EQ(store.saves.back().second.map, 1);
  // A position sent before the client's fade-out ended belongs to the old map.
  move(ann, 56, 40);
  EXPECT_EQ(game->player(ann)->ch.x, 48);
  ticks(19);  // 300 ms
  move(ann, 56, 40);
  EXPECT_EQ(game->player(ann)->ch.x, 56);
}

TEST_F(GameTest, CharacterOnABlockedCellOrOffTheMapStartsOver) {
  for (auto pos : {std::make_pair(48, 48), std::make_pair(32, 4000), std::make_pair(-100, 0)}) {
    PlayerId id = join("ann", pos.first, pos.second);
    const tolvar::Player *p = game->player(id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ch.x, 32);
    EXPECT_EQ(p->ch.y, 32);
    game->on_leave(id);
  }
}

TEST_F(GameTest, TimeOfDayAdvancesAndEveryoneIsSavedOnSchedule) {
  cfg.day_length = 256;  // one step of the clock a second
  cfg.autosave = 2;
  game = std::make_unique<tolvar::Game>(cfg, world, out, &store);
  out.game = game.get();
  PlayerId ann = join("ann");
  out.messages[ann].clear();
  ticks(60);
  EXPECT_EQ(out.messages[ann].back(), bytes({24, 129}));
  EXPECT_TRUE(store.saves.empty());
  ticks(60);
  EXPECT_EQ(out.messages[ann].back(), bytes({24, 130}));
  EXPECT_EQ(store.saves.size(), 1u);
}

TEST_F(GameTest, RaisingAStatSpendsItsCostKeepsItAndSaysWhatItKept) {
  PlayerId ann = join("ann");
  tolvar::Player &p = const_cast<tolvar::Player &>(*game->player(ann));
  p.ch.free_statpoints = 5;
  p.ch.stats[0] = 9;
  out.take(ann);
  auto raise = [&](int stat) {
    uint8_t msg[2] = {20, (uint8_t)stat};
    game->on_request(ann, msg, 2);
  };
  auto text = [](const std::string &s) { return with_text(bytes({2, (int)s.size()}), s); };
  // 9 -> 10 costs 1, then 2 a point from 10 on.
  raise(0);
  raise(0);
  EXPECT_EQ(p.ch.stats[0], 11);
  EXPECT_EQ(p.ch.free_statpoints, 2);
  raise(0);
  EXPECT_EQ(p.ch.stats[0], 12);
  EXPECT_EQ(p.ch.free_statpoints, 0);
  raise(5);
  EXPECT_EQ(p.ch.stats[5], 5);
  EXPECT_EQ(out.take(ann), (std::vector<Bytes>{text("Strength is now 10; 4 free points left."),
                                               text("Strength is now 11; 2 free points left."),
                                               text("Strength is now 12; 0 free points left."),
                                               text("Will stays at 5: raising it costs 1 free point, you have 0.")}));
  // Every raise is saved at once, so a crash loses none of it.
  ASSERT_EQ(store.saves.size(), 3u);
  EXPECT_EQ(store.saves.back().second.stats[0], 12);
  EXPECT_EQ(store.saves.back().second.free_statpoints, 0);

  // A stat index out of range or a short request changes nothing and says nothing.
  uint8_t bad[2] = {20, 6};
  game->on_request(ann, bad, 2);
  game->on_request(ann, bad, 1);
  EXPECT_TRUE(out.take(ann).empty());
}
