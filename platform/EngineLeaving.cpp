// The engine's work before the app may end (Engine.h: whenLeaving).
#include "platform/Engine.h"

void Engine::whenLeaving(Component* owner, std::function<void()> fn) {
  if (owner && fn) leaving_.emplace_back(owner->handleAs<Component>(), std::move(fn));
}

void Engine::leaving() {
  std::erase_if(leaving_, [](const auto& l) { return !l.first; });
  // A copy: the work may add more for the next time.
  const auto now = leaving_;
  for (const auto& [owner, fn] : now)
    if (owner) fn();
}
