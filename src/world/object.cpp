// World objects: the Object base class, animators, the owning object list and its passes.
#include "world/object.h"

#include <cstdlib>

#include "core/packet.h"
#include "world/map.h"

std::list<Object *> object_list;
Object *objects[256];
bool drawing_upper_layer = false;
Object *player = nullptr;

// Attack report layout: type, attacker, target, flags, strike mask; then the optional
// knock-back tile and one 16-bit damage value per connected strike.
static const int ATTACK_HEADER = 5;
static const int ATTACK_STRIKE_GAP = 10;  // ticks between the strikes' damage numbers
static const int EVADE_TICKS = 30;
static const int KNOCKBACK_TICKS = 30;

void ObjectRef::_link(Object *o) {
  obj = o;
  if (!o) return;
  prev = nullptr;
  next = o->_refs;
  if (next) next->prev = this;
  o->_refs = this;
}

void ObjectRef::_unlink() {
  if (!obj) return;
  if (prev) prev->next = next;
  else obj->_refs = next;
  if (next) next->prev = prev;
  obj = nullptr;
  prev = next = nullptr;
}

AttachAnimator::AttachAnimator(Object *t, bool rwv) : target(t), remove_when_visible(rwv) {
  x = t ? t->getx() : 0;
  y = t ? t->gety() : 0;
}

void AttachAnimator::animate(Object *o) {
  // The followed object is gone: the follower stays where it is.
  if (!target) {
    remove = true;
    return;
  }
  o->setx(o->getx() + target->getx() - x);
  o->sety(o->gety() + target->gety() - y);
  x = target->getx();
  y = target->gety();
  if (o->show_delay == 0 && remove_when_visible) remove = true;
}

RemoveAnimator::RemoveAnimator(int l) : life(l) {}

void RemoveAnimator::animate(Object *o) {
  life--;
  if (life < 0 && o->kill_counter == -1) o->kill_counter = 300;
}

Object::Object()
    : speed(2.666f), kill_counter(-1), lifetime(-1), show_delay(0), direction(2), x(0), y(0),
      high_offset(0), sort_y(0), evade_counter(0), net_x(-1), net_y(0), net_updated(false),
      obj_num(0), visible(false), remove(false), targetable(false), dead(false), sitting(false),
      newmap(map_change_pending), stunlock(0) {
  object_list.push_back(this);
}

Object::~Object() {
  while (_refs) _refs->_unlink();
  object_forget(this);
  for (Animator *a : animators) delete a;
  animators.clear();
}

void Object::setx(int _x) { x = _x; }
void Object::sety(int _y) {
  y = _y;
  sort_y = _y;
}
int Object::getx() { return x; }
int Object::gety() { return y; }

void Object::run_animators() {
  for (Animator *a : animators) a->animate(this);
  for (auto it = animators.begin(); it != animators.end();) {
    if ((*it)->remove) {
      delete *it;
      it = animators.erase(it);
    } else {
      ++it;
    }
  }
}

void Object::_attack(int target, Packet *attack_data) {
  const unsigned char *m = attack_data->data;
  int avail = attack_data->length > 0 ? attack_data->length : 0;
  Object *t = (target >= 0 && target < 256) ? objects[target] : nullptr;

  float vx = (rand() % 200) / 100.0f - 1.0f;
  float vy = (rand() % 100) / -50.0f - 3.0f;

  // A report cut short by the sender is decoded only as far as its bytes go and
  // consumes no more than it has.
  int msg_len = avail;
  if (avail >= ATTACK_HEADER) {
    int hit_count = m[3] >> 5;
    bool pushback = (m[3] & 0x10) != 0;
    int mask = m[4];
    int pos = ATTACK_HEADER;
    if (pushback) {
      // The two tile bytes belong to the report even while a map change is pending.
      if (t && pos + 2 <= avail && !map_change_pending) {
        t->net_x = m[5] * 16;
        t->net_y = m[6] * 16;
        t->stunlock = KNOCKBACK_TICKS;
      }
      pos += 2;
    }
    int connected_hits = 0;
    for (int i = 0; i < hit_count && t; i++) {
      if (mask & (1 << i)) {
        int at = pos + 2 * connected_hits;
        if (at + 2 > avail) break;
        unsigned int dmg = m[at] | (m[at + 1] << 8);
        connected_hits++;
        t->get_dmg(dmg, i * ATTACK_STRIKE_GAP, vx, vy);
      } else {
        t->evade(EVADE_TICKS);
      }
      combat_hit(target, attack_data, i);
    }
    for (int i = 0; i < hit_count; i++)
      if (mask & (1 << i)) pos += 2;
    if (pos < msg_len) msg_len = pos;
  }
  attack_data->data += msg_len;
  attack_data->length -= msg_len;
}

void object_list_think() {
  // Objects appended during the walk are reached by the same walk.
  for (auto it = object_list.begin(); it != object_list.end(); ++it) {
    Object *o = *it;
    if (o->newmap) continue;
    o->run_animators();
    o->think();
  }
  for (auto it = object_list.begin(); it != object_list.end();) {
    if ((*it)->remove) {
      delete *it;
      it = object_list.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {
// Stable merge sort of the list nodes: equal keys keep their older order.
bool _object_sorter(const Object *a, const Object *b) {
  if (drawing_upper_layer) return a->sort_y + a->high_offset < b->sort_y + b->high_offset;
  return a->sort_y < b->sort_y;
}
}  // namespace

void object_list_draw_lower() {
  drawing_upper_layer = false;
  object_list.sort(_object_sorter);
  for (Object *o : object_list)
    if (!o->newmap) o->draw_lower();
}

void object_list_draw_upper() {
  drawing_upper_layer = true;
  object_list.sort(_object_sorter);
  for (Object *o : object_list)
    if (!o->newmap) o->draw_upper();
}

void object_list_draw_top() {
  for (Object *o : object_list)
    if (!o->newmap) o->draw_top();
}

void object_list_display_names() {
  for (Object *o : object_list)
    if (!o->newmap) o->display_name();
}

void object_forget(Object *o) {
  // A creator may have filed an object under a number other than its obj_num.
  for (Object *&slot : objects)
    if (slot == o) slot = nullptr;
}

void object_list_cleanup() {
  for (Object *o : object_list) delete o;
  object_list.clear();
  player = nullptr;  // the local player was one of them
}

void object_set_player(Object *o) { player = o; }

void objects_clear() {
  for (Object *&o : objects) o = nullptr;
}

void objects_set(int num, Object *o) {
  if (num >= 0 && num < 256) objects[num] = o;
}

void object_net_move(Object *o, int x, int y) {
  o->net_x = x;
  o->net_y = y;
  o->net_updated = true;
}
