// World objects: the Object base class, animators, the owning object list and its passes.
#pragma once
#include <allegro.h>
#include <list>

struct Packet;
class Object;

// A pointer to an Object that does not own it and turns null when the object is
// deleted. Everything that follows another object across ticks holds one of these
// instead of a plain pointer, so a deleted object can never be read through it.
// The object keeps its handles in a list of its own: taking, copying and dropping a
// handle cost a few pointer writes and allocate nothing.
class ObjectRef {
 public:
  ObjectRef() {}
  ObjectRef(Object *o) { _link(o); }  // NOLINT: implicit, so `target = o` reads as a pointer
  ObjectRef(const ObjectRef &r) { _link(r.obj); }
  ObjectRef &operator=(const ObjectRef &r) {
    if (this != &r) {
      _unlink();
      _link(r.obj);
    }
    return *this;
  }
  ObjectRef &operator=(Object *o) {
    if (o != obj) {
      _unlink();
      _link(o);
    }
    return *this;
  }
  ~ObjectRef() { _unlink(); }

  Object *get() const { return obj; }
  Object *operator->() const { return obj; }
  operator Object *() const { return obj; }  // NOLINT: reads like the plain pointer it replaces

 private:
  friend class Object;
  void _link(Object *o);
  void _unlink();
  Object *obj = nullptr;
  ObjectRef *prev = nullptr, *next = nullptr;  // the object's list of its handles
};

// Drives an object from outside; owned by the object it is attached to.
class Animator {
 public:
  bool remove = false;  // the owning object deletes the animator
  virtual ~Animator() {}
  virtual void animate(Object * /*o*/) {}
};

// Keeps its object at a fixed offset from another object.
class AttachAnimator : public Animator {
 public:
  int x, y;          // the target's position as last seen, world pixels
  ObjectRef target;  // followed, not owned; the attachment ends when it is deleted
  bool remove_when_visible;
  AttachAnimator(Object *target, bool remove_when_visible);
  void animate(Object *o) override;
};

// Dooms its object after a delay.
class RemoveAnimator : public Animator {
 public:
  int life;  // ticks left
  explicit RemoveAnimator(int life);
  void animate(Object *o) override;
};

class Object {
 public:
  float speed;        // pixels per tick
  int kill_counter;   // -1 alive; 0 or more: ticks until removal
  int lifetime;       // ticks before dying by itself; -1 never
  int show_delay;     // ticks before first shown
  int direction;      // 0 up, 1 right, 2 down, 3 left
  int x, y;           // world pixels
  int high_offset;    // pixels added to sort_y in the upper pass
  int sort_y;         // depth key
  int evade_counter;  // ticks
  int net_x, net_y;   // last server position, pixels
  bool net_updated;
  int obj_num;        // network number, 0..255
  bool visible;
  bool remove;
  bool targetable;
  bool dead;
  bool sitting;
  bool newmap;        // dormant until the pending map change completes
  int stunlock;       // ticks of knock-back
  std::list<Animator *> animators;  // owned

  Object();
  // Deleting an object nulls every ObjectRef to it and every entry of objects that
  // holds it, so nothing can reach it afterwards.
  virtual ~Object();
  Object(const Object &) = delete;
  Object &operator=(const Object &) = delete;
  virtual void setx(int _x);
  virtual void sety(int _y);
  virtual int getx();
  virtual int gety();
  virtual void think() = 0;
  virtual void draw_upper() {}
  virtual void draw_lower() {}
  virtual void draw_top() {}
  virtual void display_name() {}
  virtual void attack(int /*target*/, Packet * /*attack_data*/) {}
  virtual void combat_hit(int /*target*/, Packet * /*attack_data*/, int /*num*/) {}
  virtual void get_dmg(unsigned int /*dmg*/, int /*delay*/, float /*_vx*/, float /*_vy*/) {}
  virtual void evade(int /*effect_duration*/) {}
  virtual void reload_sprites(unsigned char * /*data*/) {}
  virtual void effect_colorize(int /*color*/, int /*l*/) {}
  virtual BITMAP *get_head() { return nullptr; }
  virtual BITMAP *get_current_sprite() { return nullptr; }

  void run_animators();

 protected:
  void _attack(int target, Packet *attack_data);

 private:
  friend class ObjectRef;
  ObjectRef *_refs = nullptr;  // the handles that point here
};

extern std::list<Object *> object_list;  // every live object, owning; depth order
extern Object *objects[256];             // by network number, not owning
extern bool drawing_upper_layer;         // which key the depth sort uses
// The local player: one object of the list, made by the actors (or the map viewer's
// marker). Lives here so that the map change and the dispatcher can place it.
extern Object *player;

void object_set_player(Object *o);
// The network-number table: empty every entry, or set one (num 0..255, o may be null).
void objects_clear();
void objects_set(int num, Object *o);
// A position the server reports for an object, in pixels.
void object_net_move(Object *o, int x, int y);

void object_list_think();
void object_list_draw_lower();
void object_list_draw_upper();
void object_list_draw_top();
// Every object shows its name (while the play state's name key is held).
void object_list_display_names();
void object_list_cleanup();
// Empties every entry of objects that holds o (o itself lives on).
void object_forget(Object *o);
