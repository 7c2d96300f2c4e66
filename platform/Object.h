#pragma once
// A scene object: a name, an active flag, a transform, a size in UI units, components and
// ordered children. The parent owns its children; children draw after (above) their parent
// and their earlier siblings.
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Math.h"

class Object : public Lifetime {
 public:
  explicit Object(std::string name);
  ~Object();

  std::string name;
  Vec3 position;           // local, in the parent's units
  Vec3 scale{1, 1, 1};     // local
  Vec3 euler;              // local Euler angles in degrees (z, then x, then y)
  Vec2 size{100, 100};     // the rectangle the object's graphics fill, in its own units
  Vec2 pivot{0.5f, 0.5f};  // where the position sits inside the rectangle

  Object& addChild(std::string childName);
  // Makes a new child at the end of the list, or at `index`.
  Object& addChildAt(std::string childName, size_t index);
  Object* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Object>>& children() const { return children_; }

  template <class T, class... A>
  T& add(A&&... args);
  template <class T>
  T* get() const;
  template <class T>
  std::vector<T*> getAll() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  void setActive(bool active);
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  // Marks the object and its subtree for removal at the end of the frame. From now on it is
  // neither drawn nor hit, its timers do not fire and its tasks end.
  void destroy();
  bool destroying() const { return destroying_; }

  Mat4 localMatrix() const;
  Mat4 worldMatrix() const;
  // Converts a point in UI units of the canvas to this object's local plane.
  bool worldToLocal(Vec2 world, Vec2& local) const;
  Vec2 worldPoint(Vec2 local) const;
  // True when a point in the object's own units lies inside its rectangle.
  bool containsLocal(Vec2 p) const {
    const float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
    return p.x >= x0 && p.x <= x0 + size.x && p.y >= y0 && p.y <= y0 + size.y;
  }
  // The centre of the object's rectangle, in world units.
  Vec2 worldCentre() const;
  // True when this object is `ancestor` or lies below it.
  bool isWithin(const Object* ancestor) const;
  // Sets the local position so that the object's origin lands on a world point.
  void setWorldPosition(Vec2 world, float localZ = 0);

  // Direct child by name, or descendant by a path "a/b/c" (each step a direct child).
  Object* child(const std::string& childName) const;
  Object* findPath(const std::string& path) const;
  // First descendant (depth-first, self included) with this name.
  Object* findDeep(const std::string& objectName);
  std::string path() const;

  Handle<Object> handle() { return handleOf(this); }

 private:
  friend class Engine;
  void attach(Component* c);
  void notifyActive(bool nowActive);

  Object* parent_ = nullptr;
  bool active_ = true;
  bool destroying_ = false;
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

// Shows or hides the object behind a handle, when it is still there.
inline void show(const Handle<Object>& o, bool on) {
  if (o) o->setActive(on);
}

template <class T, class... A>
T& Object::add(A&&... args) {
  auto c = std::make_unique<T>(std::forward<A>(args)...);
  T& ref = *c;
  components_.push_back(std::move(c));
  attach(&ref);
  return ref;
}

template <class T>
T* Object::get() const {
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Object::getAll() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}
