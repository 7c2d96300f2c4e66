#pragma once
// A component lives on one object and gets the engine's life cycle: awake when created,
// start once before its first update while active, update each frame, onEnable/onDisable when
// its object's visibility in the hierarchy changes, onDestroy before it is deleted.
//
// Timers (after) and tasks (run) belong to the component that started them: a timer never
// fires after its owner is destroyed, and a task ends without finishing when its owner is
// hidden or destroyed.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Handle.h"

class Object;
class Engine;
class Renderer;
class Task;

using OpArgs = std::vector<std::string>;

class Component : public Lifetime {
 public:
  virtual ~Component() = default;

  Object& object() const { return *object_; }
  Engine& engine() const;
  // The class name used by automation scripts ("go_Main", "obj_selectPanel").
  virtual const char* typeName() const { return "Component"; }

  virtual void awake() {}
  virtual void start() {}
  virtual void update(float dt) {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // Drawable components draw themselves here, in the object's world transform.
  virtual void render(Renderer& r) {}
  // True for components that take pointer hits (images, shapes with raycastTarget).
  virtual bool hitTest(float localX, float localY) const { return false; }
  virtual bool isRaycastTarget() const { return false; }
  // True when the object's rectangle clips its children (scroll lists).
  virtual bool clipsChildren() const { return false; }
  // True while the component changes what is drawn by itself, frame after frame (a spinner, a
  // scroll coasting to a stop). While no active component animates and nothing else is
  // pending, a window draws nothing and waits for input.
  virtual bool animating() const { return false; }

  bool activeInHierarchy() const;
  bool started() const { return started_; }

  void after(float seconds, std::function<void()> fn);
  void run(Task task);

  // Named operations: what buttons bind to and what `call TYPE.OP` in a script reaches.
  using Op = std::function<void(const OpArgs&)>;
  void op(const std::string& name, std::function<void()> fn);
  void opWithArgs(const std::string& name, Op fn);
  // Names member functions as operations, from a table {{"onSave", &T::onSave}, ...}.
  template <class T, size_t N>
  void memberOps(T* self, const std::pair<const char*, void (T::*)()> (&table)[N]) {
    for (const auto& entry : table) {
      void (T::*fn)() = entry.second;
      op(entry.first, [self, fn] { (self->*fn)(); });
    }
  }
  const Op* findOp(const std::string& name) const;
  std::vector<std::string> opNames() const;

  template <class T>
  Handle<T> handleAs() {
    return handleOf(static_cast<T*>(this));
  }

 private:
  friend class Object;
  friend class Engine;
  Object* object_ = nullptr;
  bool started_ = false;
  size_t engineIndex_ = SIZE_MAX;
  uint64_t disables_ = 0;  // times hidden; a task started before the last hide must end
  std::map<std::string, Op> ops_;
};
