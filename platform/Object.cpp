/*
 * Keeps the scene tree: creating children, switching them on and off, marking them destroyed, and
 * finding them by name or path. An object counts as active when neither it nor an ancestor is
 * switched off or being destroyed, and components get their enable and disable hooks when that
 * combined state changes. Positions are worked out on demand by multiplying matrices up the parent
 * chain, so nothing is cached.
 */
#include "platform/Object.h"

#include <cassert>

#include "platform/Engine.h"

Object::Object(std::string n) : name(std::move(n)) {}
Object::~Object() = default;

Object& Object::addChild(std::string childName) { return addChildAt(std::move(childName), children_.size()); }

Object& Object::addChildAt(std::string childName, size_t index) {
  auto child = std::make_unique<Object>(std::move(childName));
  child->parent_ = this;
  Object& ref = *child;
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + long(index), std::move(child));
  return ref;
}

// awake() runs before the first onEnable(), and under an inactive object onEnable() waits until
// the object becomes active.
void Object::attach(Component* c) {
  assert(Engine::exists() && "components need an Engine: create one before building objects");
  c->object_ = this;
  Engine::current().registerComponent(c);
  c->awake();
  if (activeInHierarchy()) c->onEnable();
}

bool Object::activeInHierarchy() const {
  for (const Object* p = this; p; p = p->parent_)
    if (!p->active_ || p->destroying_) return false;
  return true;
}

void Object::notifyActive(bool nowActive) {
  // The children to notify are those active before the hooks run: a hook that switches a
  // child on reaches it through setActive itself, and must not notify it twice.
  std::vector<Object*> reached;
  for (auto& ch : children_)
    if (ch->active_ && !ch->destroying_) reached.push_back(ch.get());
  for (auto& c : components_) {
    if (!nowActive) ++c->disables_;
    nowActive ? c->onEnable() : c->onDisable();
  }
  // Checked again, since a hook above may have switched a child off or destroyed it.
  for (Object* ch : reached)
    if (ch->active_ && !ch->destroying_) ch->notifyActive(nowActive);
}

void Object::setActive(bool active) {
  if (active == active_) return;
  const bool before = activeInHierarchy();
  active_ = active;
  const bool after = activeInHierarchy();
  // Under an inactive parent the flag changes but no hook runs.
  if (before != after) notifyActive(after);
}

void Object::destroy() {
  if (destroying_) return;
  // Must come before the marking: a marked object counts as inactive, so its onDisable hooks would
  // be skipped.
  if (activeInHierarchy()) notifyActive(false);
  std::function<void(Object&)> mark = [&](Object& o) {
    o.destroying_ = true;
    for (auto& ch : o.children_) mark(*ch);
  };
  mark(*this);
}

// A point is scaled first, then turned, then moved.
Mat4 Object::localMatrix() const { return Mat4::translate(position) * Mat4::euler(euler) * Mat4::scale(scale); }

Mat4 Object::worldMatrix() const {
  Mat4 m = localMatrix();
  for (const Object* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
  return m;
}

bool Object::worldToLocal(Vec2 world, Vec2& local) const {
  float inv[6];
  // When the object is edge-on, `local` is left untouched.
  if (!worldMatrix().invert2d(inv)) return false;
  local = {inv[0] * world.x + inv[1] * world.y + inv[4], inv[2] * world.x + inv[3] * world.y + inv[5]};
  return true;
}

Vec2 Object::worldPoint(Vec2 local) const {
  Vec3 w = worldMatrix().apply({local.x, local.y, 0});
  return {w.x, w.y};
}

// With pivot (0, 0) and size 100 x 40 the local centre is (50, 20).
Vec2 Object::worldCentre() const { return worldPoint({(0.5f - pivot.x) * size.x, (0.5f - pivot.y) * size.y}); }

bool Object::isWithin(const Object* ancestor) const {
  for (const Object* o = this; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

void Object::setWorldPosition(Vec2 world, float localZ) {
  Vec2 local = world;
  // If the parent cannot be inverted, `local` keeps the world coordinates.
  if (parent_) parent_->worldToLocal(world, local);
  position = {local.x, local.y, localZ};
}

Object* Object::child(const std::string& childName) const {
  for (auto& c : children_)
    if (c->name == childName && !c->destroying_) return c.get();
  return nullptr;
}

// Each step goes through child(), so objects being destroyed are passed over and a missing step
// gives null.
Object* Object::findPath(const std::string& p) const {
  const Object* cur = this;
  size_t start = 0;
  while (cur && start <= p.size()) {
    size_t slash = p.find('/', start);
    const std::string part = p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    cur = cur->child(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Object*>(cur);
}

Object* Object::findDeep(const std::string& objectName) {
  if (name == objectName && !destroying_) return this;
  for (auto& c : children_)
    if (Object* f = c->findDeep(objectName)) return f;
  return nullptr;
}

// Leaves out the topmost object: b under a under the root gives "a/b", the form findPath() takes
// when called on the root. The root itself gives its own name.
std::string Object::path() const {
  std::string p = name;
  for (const Object* o = parent_; o && o->parent_; o = o->parent_) p.insert(0, 1, '/').insert(0, o->name);
  return p;
}
