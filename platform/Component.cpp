/*
 * Ties a component to the current engine, naming it as owner of its timers and tasks, and keeps
 * its named operations in one map.
 */
#include "platform/Component.h"

#include "platform/Engine.h"
#include "platform/Object.h"

Engine& Component::engine() const { return Engine::current(); }

bool Component::activeInHierarchy() const { return object_ && object_->activeInHierarchy(); }

void Component::after(float seconds, std::function<void()> fn) { engine().addTimer(this, seconds, std::move(fn)); }

void Component::run(Task task) { engine().addTask(this, std::move(task)); }

void Component::op(const std::string& name, std::function<void()> fn) {
  // The wrapper drops the arguments, so both kinds of operation share one type. Registering a name
  // again replaces the earlier operation.
  ops_[name] = [fn = std::move(fn)](const OpArgs&) { fn(); };
}

void Component::opWithArgs(const std::string& name, Op fn) { ops_[name] = std::move(fn); }

const Component::Op* Component::findOp(const std::string& name) const {
  auto it = ops_.find(name);
  return it == ops_.end() ? nullptr : &it->second;
}

std::vector<std::string> Component::opNames() const {
  std::vector<std::string> out;
  for (auto& [k, _] : ops_) out.push_back(k);
  return out;
}
