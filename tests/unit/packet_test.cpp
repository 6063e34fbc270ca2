// The stream dispatcher, the packet log and the position datagram handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/main.h"
#include "net/network.h"
#include "net/packet_handling.h"
#include "test_support.h"
#include "world/map.h"
#include "world/object.h"
#include "world/palette.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Dummy : Object {
  void think() override {}
};

// Every message the dispatcher hands on, through the handlers the modules above the
// network register.
std::vector<Bytes> observed;
void _observe(const unsigned char *m, int size) { observed.emplace_back(m, m + size); }

void _fill(Packet &p, const Bytes &b) {
  memcpy(p._data, b.data(), b.size());
  p.orig_length = (int)b.size();
  p.data = p._data;
  p.length = p.orig_length;
}

// Handles a whole chunk the way the network loop does; returns the tail kept.
int _run(Packet &p, const Bytes &b) {
  _fill(p, b);
  return handle_tcp_chunk(&p);
}

class Dispatcher : public ::testing::Test {
 protected:
  TempDir dir;
  Packet p;
  void SetUp() override {
    game_state = GAME_PLAY;
    for (int t = 0; t < 256; t++) packet_set_handler(t, _observe);
    observed.clear();
  }
  void TearDown() override {
    for (int t = 0; t < 256; t++) packet_set_handler(t, nullptr);
    packet_reset();
    for (Object *&o : objects) o = nullptr;
    object_list_cleanup();
    player = nullptr;
  }
  std::string log() { return dir.exists("packetlog.txt") ? dir.read("packetlog.txt") : ""; }
};

TEST_F(Dispatcher, PacketLogLineMarksTheReadPosition) {
  _fill(p, {0, 7, 3});
  p.data = p._data + 1;
  save_packet(&p);
  p.data = p._data;
  save_packet(&p);
  packet_reset();
  EXPECT_EQ(log(), "0.#7.3.\n#0.7.3.\n");
}

TEST_F(Dispatcher, UnacceptedTypeWarnsLogsAndDropsTheRest) {
  struct Case {
    GAME_STATE state;
    Bytes chunk;
    unsigned type;
    int length;
  };
  const std::vector<Case> cases = {
      {GAME_PLAY, {0, 20, 1, 2, 0}, 20, 4},
      {GAME_PLAY, {32}, 32, 1},
      {GAME_LOGIN, {3, 1, 0}, 3, 3},
      {GAME_EDIT, {24, 5, 0}, 24, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    captured_messages.clear();
    game_state = c.state;
    EXPECT_EQ(_run(p, c.chunk), 0);
    EXPECT_EQ(p.length, 0);
    ASSERT_EQ(captured_messages.size(), 1u);
    EXPECT_EQ(captured_messages[0],
              "Warning: unrecognized packet type received (possibly you are using an outdated client, please "
              "update)\n Packet type: " +
                  std::to_string(c.type) + " Length: " + std::to_string(c.length));
  }
  EXPECT_EQ(observed, (std::vector<Bytes>{{0}}));  // the ping before type 20 was handled
  packet_reset();
  EXPECT_EQ(log().substr(0, 14), "0.#20.1.2.0.\n#");
}

// A message about an absent object (or a hotkey slot above 15) is taken off whole,
// logged and skipped; the time-of-day message after it is still handled.
TEST_F(Dispatcher, AbsentObjectMessagesAreSkippedAndTheChunkGoesOn) {
  objects[1] = new Dummy;
  const std::vector<Bytes> cases = {
      {11, 9, 1, 0x30, 0x01, 2, 2, 5, 0},  // attacker absent, knock-back and one hit
      {11, 1, 9, 0x20, 0x00},              // target absent
      {13, 9},
      {18, 9},
      {19, 9, 1, 2, 3, 4},
      {21, 9, 1},
      {31, 9, 1, 0},
      {35, 9, 4, 4},
      {33, 16, 0},
  };
  for (const Bytes &c : cases) {
    SCOPED_TRACE((int)c[0]);
    dir.write("packetlog.txt", "");
    captured_messages.clear();
    palette_set_time(0);
    Bytes chunk = c;
    chunk.push_back(24);
    chunk.push_back(99);
    EXPECT_EQ(_run(p, chunk), 0);
    EXPECT_EQ(current_time, 99);
    EXPECT_TRUE(captured_messages.empty());
    // The skipped message alone, with where it stood in the read.
    std::string expected = "@0: ";
    for (unsigned char b : c) expected += std::to_string(b) + ".";
    packet_reset();  // closes the log
    EXPECT_EQ(log(), expected + "\n");
  }
}

// A hostile or broken server cannot fill the disk through the log: each skipped
// message logs only itself, and the log stops at its cap.
TEST_F(Dispatcher, SkippedMessagesLogThemselvesAndTheLogStopsAtItsCap) {
  Bytes chunk;
  for (int i = 0; i < 2500; i++) chunk.insert(chunk.end(), {13, 200});
  EXPECT_EQ(_run(p, chunk), 0);
  packet_reset();
  std::string first = log();
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 2500);
  EXPECT_EQ(first.substr(0, 14), "@0: 13.200.\n@2");
  EXPECT_LT(first.size(), 2500u * 20);

  for (int read = 0; read < 40; read++) _run(p, chunk);
  packet_reset();
  std::string full = log();
  EXPECT_LE((long)full.size(), PACKET_LOG_CAP);
  EXPECT_GT((long)full.size(), PACKET_LOG_CAP - 100);
  EXPECT_EQ(full.back(), '\n');  // whole lines only
  EXPECT_TRUE(captured_messages.empty());
}

TEST_F(Dispatcher, FiveHundredAndOnePingRepliesAreAllHandled) {
  Bytes pings(501, 0);
  EXPECT_EQ(_run(p, pings), 0);
  EXPECT_EQ(observed.size(), 501u);
  EXPECT_TRUE(captured_messages.empty());
}

TEST_F(Dispatcher, ManyReadsOfOneMessageEachNeverLookLikeALoop) {
  // A quiet game: the ping reply and the time of day arrive one per read.
  for (int read = 0; read < 1200; read++) ASSERT_EQ(_run(p, {0}), 0) << "read " << read;
  EXPECT_EQ(observed.size(), 1200u);
  EXPECT_TRUE(captured_messages.empty());
}

TEST_F(Dispatcher, CutMessageIsKeptAsTheTail) {
  EXPECT_EQ(_run(p, {24, 5, 14, 1, 2}), 3);
  EXPECT_EQ(Bytes(p._data, p._data + 3), (Bytes{14, 1, 2}));
  EXPECT_EQ(observed.size(), 1u);
  EXPECT_TRUE(captured_messages.empty());
}

TEST_F(Dispatcher, ObjectMessagesChangeTheNamedObject) {
  Object *o = new Dummy;
  objects[5] = o;
  EXPECT_EQ(_run(p, {13, 5, 21, 5, 1, 7, 6, 7, 200}), 0);  // 7 for object 200 changes nothing
  EXPECT_TRUE(o->dead);
  EXPECT_TRUE(o->sitting);
  EXPECT_EQ(_run(p, {13, 5, 21, 5, 0, 7, 5}), 0);
  EXPECT_FALSE(o->dead);
  EXPECT_FALSE(o->sitting);
  EXPECT_EQ(objects[5], nullptr);
  EXPECT_EQ(o->kill_counter, 300);
}

TEST_F(Dispatcher, LevelUpIsFourBytesOnlyForTheLocalPlayer) {
  Object *me = new Dummy, *other = new Dummy;
  me->obj_num = 2;
  objects[2] = me;
  objects[3] = other;
  player = me;
  EXPECT_EQ(_run(p, {18, 3, 18, 2, 9, 0, 24, 1}), 0);
  EXPECT_EQ(observed, (std::vector<Bytes>{{18, 3}, {18, 2, 9, 0}, {24, 1}}));

  // Without a player object the number from the map change is the local one.
  player = nullptr;
  next_charnum = 3;
  observed.clear();
  EXPECT_EQ(_run(p, {18, 3, 9, 0, 18, 2, 24, 1}), 0);
  EXPECT_EQ(observed, (std::vector<Bytes>{{18, 3, 9, 0}, {18, 2}, {24, 1}}));
}

TEST_F(Dispatcher, MapChangeStoresTheNextMapAndPausesTheNetwork) {
  map_loaded = true;
  network_disabled = false;
  // Map 300 at tile (4, 5) as object 7, flags 1, then a message in the same chunk.
  _run(p, {6, 7, 0x2C, 0x01, 4, 5, 1, 24, 3});
  EXPECT_EQ(next_charnum, 7u);
  EXPECT_EQ(next_map, 300u);
  EXPECT_EQ(next_x, 64u);
  EXPECT_EQ(next_y, 80u);
  EXPECT_EQ(next_map_flags, 1u);
  EXPECT_TRUE(network_disabled);
  EXPECT_EQ(current_time, 3);
  network_disabled = false;
  map_loaded = false;
}

class Datagram : public Dispatcher {
 protected:
  Object *me = nullptr, *other = nullptr;
  void SetUp() override {
    Dispatcher::SetUp();
    map_num = 0x0102;
    me = new Dummy;
    other = new Dummy;
    objects[1] = me;
    objects[2] = other;
    player = me;
  }
  void feed(const Bytes &b) {
    _fill(p, b);
    handle_udp_packet(&p);
  }
};

TEST_F(Datagram, PositionEntriesApplyOnlyToTheCurrentMap) {
  struct Case {
    const char *name;
    Bytes dgram;
    bool me_moved, other_moved;
  };
  const std::vector<Case> cases = {
      {"other map", {4, 0x03, 0x01, 1, 2, 2, 0x11}, false, false},
      {"header only", {4, 0x02, 0x01}, false, false},
      {"one entry", {4, 0x02, 0x01, 1, 2, 3, 0x4A}, true, false},
      {"two entries", {4, 0x02, 0x01, 1, 2, 3, 0x4A, 2, 2, 3, 0x4A}, true, true},
      {"trailing bytes", {4, 0x02, 0x01, 2, 2, 3, 0x4A, 1, 2, 3}, false, true},
      {"absent object", {4, 0x02, 0x01, 77, 2, 3, 0x4A}, false, false},
      {"not a position", {5, 0x02, 0x01, 1, 2, 3, 0x4A}, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    me->net_updated = other->net_updated = false;
    feed(c.dgram);
    EXPECT_EQ(me->net_updated, c.me_moved);
    EXPECT_EQ(other->net_updated, c.other_moved);
  }
  EXPECT_EQ(me->net_x, 2 * 16 + 0xA - 8);
  EXPECT_EQ(me->net_y, 3 * 16 + 4 - 8);
}

TEST_F(Datagram, KnockBackKeepsOthersButNotTheLocalPlayer) {
  me->stunlock = other->stunlock = 20;
  feed({4, 0x02, 0x01, 1, 5, 5, 0, 2, 5, 5, 0});
  EXPECT_TRUE(me->net_updated);
  EXPECT_FALSE(other->net_updated);
}

TEST_F(Datagram, IgnoredOutsideThePlayState) {
  game_state = GAME_LOGIN;
  feed({4, 0x02, 0x01, 1, 5, 5, 0});
  EXPECT_FALSE(me->net_updated);
}

}  // namespace
